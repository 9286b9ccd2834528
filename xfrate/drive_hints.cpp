#include "drive_hints.h"

#include <array>
#include <string>

#include "dos_path.h"
#include "run_failure.h"
#include "warning.h"

namespace {

// The upper-case drive letter of `name`, or 0 when it names none.
char DriveOf(std::string_view name) {
  if (name.size() < 2 || name[1] != ':') return 0;
  const char letter = name[0];
  if (letter >= 'a' && letter <= 'z') return static_cast<char>(letter - 'a' + 'A');
  if (letter >= 'A' && letter <= 'Z') return letter;
  return 0;
}

bool DriveIsUnmapped(std::string_view name) {
  try {
    DosPath::MapToLocal(name);
    return false;
  } catch (const RunFailure& failure) {
    return failure.message == FailureMessage::kPathNotFound;
  }
}

}  // namespace

void WarnAboutUnmappedDrives(const RunState& state) {
  std::array<bool, 26> hinted{};
  auto check = [&hinted](std::string_view name) {
    const char drive = DriveOf(name);
    if (drive == 0) return;
    bool& done = hinted[static_cast<std::size_t>(drive - 'A')];
    if (done || !DriveIsUnmapped(name)) return;
    done = true;
    std::string text(name);
    text += " can't be read: drive ";
    text += drive;
    text += ": is not mapped; set ";
    text += DosPath::DriveVariable(drive);
    text += " to the directory that stands for it";
    Warn(text);
  };
  check(state.protocol_file_path);
  for (const std::string& path : state.log_slots) check(path);
}
