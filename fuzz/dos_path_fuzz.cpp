// Arbitrary names through the DOS-style name mapping, as they come from a
// hand-edited configuration file: drive letters, backslashes, case-blind
// lookups in a small scratch tree. The mapping must not crash, and a name
// that maps gives a name without backslashes; the walk that the opens use
// must find the same file as the mapping, where the mapping finds one (the
// tree has no links).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dos_path.h"
#include "fuzz_support.h"
#include "path_walk.h"
#include "run_place.h"

using FuzzSupport::Check;

namespace {

std::string drive_root;

void RemoveDrive() {
  for (const char* name : {"/Pcb/Caller1", "/Pcb/CALLER2"}) unlink((drive_root + name).c_str());
  rmdir((drive_root + "/Pcb").c_str());
  rmdir(drive_root.c_str());
}

// $TMPDIR/xfrate-fuzz-drive-<pid>/Pcb/{Caller1,CALLER2}, mapped as drive C,
// and the run's directory, so that names without a drive lead there too.
RunPlace PrepareDrive() {
  const char* tmp = std::getenv("TMPDIR");
  std::string& root = drive_root;
  root = std::string(tmp && *tmp ? tmp : "/tmp") + "/xfrate-fuzz-drive-" + std::to_string(getpid());
  mkdir(root.c_str(), 0700);
  mkdir((root + "/Pcb").c_str(), 0700);
  for (const char* name : {"/Pcb/Caller1", "/Pcb/CALLER2"}) {
    FILE* file = std::fopen((root + name).c_str(), "w");
    if (file) std::fclose(file);
  }
  DriveRoots roots;
  roots['C' - 'A'] = root;
  std::atexit(RemoveDrive);
  return PlaceAt(root, roots);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const RunPlace drive = PrepareDrive();
  std::string_view name(reinterpret_cast<const char*>(data), size);
  std::string local;
  try {
    local = DosPath::MapToLocal(drive, name);
    Check(local.find('\\') == std::string::npos, "a backslash survived the mapping");
  } catch (const RunFailure&) {
  }
  struct stat mapped {};
  const int at = static_cast<int>(drive.directory.handle);
  if (local.empty() || fstatat(at, local.c_str(), &mapped, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(mapped.st_mode)) {
    return 0;
  }
  try {
    const PathWalk::Target found = PathWalk::Find(drive, name);
    Check(found.exists && found.status.file_number == mapped.st_ino && found.status.device == mapped.st_dev,
          "the walk found another file than the mapping");
  } catch (const RunFailure&) {
    Check(false, "the walk refused a name that the mapping found");
  }
  return 0;
}
