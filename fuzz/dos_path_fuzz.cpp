// Arbitrary names through the DOS-style name mapping, as they come from a
// hand-edited configuration file: drive letters, backslashes, case-blind
// lookups in a small scratch tree. The mapping must not crash, and a name
// that maps gives a name without backslashes.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dos_path.h"
#include "fuzz_support.h"

using FuzzSupport::Check;

namespace {

std::string drive_root;

void RemoveDrive() {
  for (const char* name : {"/Pcb/Caller1", "/Pcb/CALLER2"}) unlink((drive_root + name).c_str());
  rmdir((drive_root + "/Pcb").c_str());
  rmdir(drive_root.c_str());
}

// $TMPDIR/xfrate-fuzz-drive-<pid>/Pcb/{Caller1,CALLER2}, mapped as drive C.
void PrepareDrive() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  const char* tmp = std::getenv("TMPDIR");
  std::string& root = drive_root;
  root = std::string(tmp && *tmp ? tmp : "/tmp") + "/xfrate-fuzz-drive-" + std::to_string(getpid());
  mkdir(root.c_str(), 0700);
  mkdir((root + "/Pcb").c_str(), 0700);
  for (const char* name : {"/Pcb/Caller1", "/Pcb/CALLER2"}) {
    FILE* file = std::fopen((root + name).c_str(), "w");
    if (file) std::fclose(file);
  }
  setenv("XFRATE_DRIVE_C", root.c_str(), 1);
  std::atexit(RemoveDrive);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  PrepareDrive();
  std::string_view name(reinterpret_cast<const char*>(data), size);
  try {
    std::string local = DosPath::MapToLocal(name);
    Check(local.find('\\') == std::string::npos, "a backslash survived the mapping");
  } catch (const RunFailure&) {
  }
  return 0;
}
