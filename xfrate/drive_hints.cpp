/*
 * Runs the protocol path and then the log slots through one check, whose 26 flags keep a drive to
 * a single warning, at its first unreachable path.
 */
#include "drive_hints.h"

#include <array>
#include <string>

#include "dos_path.h"
#include "warning.h"

void WarnAboutUnmappedDrives(const RunPlace& where, const RunState& state) {
  std::array<bool, 26> hinted{};
  auto check = [&hinted, &where](std::string_view name) {
    const char drive = DosPath::DriveOf(name);
    if (drive == 0) return;
    // A is index 0 and Z is 25, so the letter must be upper case.
    bool& done = hinted[static_cast<std::size_t>(drive - 'A')];
    if (done || DosPath::DriveIsReachable(where.drive_roots, drive)) return;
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
