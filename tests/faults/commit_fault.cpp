// Preloaded into a program under test (LD_PRELOAD), makes one step of
// putting a file in place fail as a failing disk would:
//   XFRATE_TEST_COMMIT_FAULT=fsync     every fsync() fails with EIO
//   XFRATE_TEST_COMMIT_FAULT=renameat  every renameat() fails with EIO
// The safe replacement can't be made to meet these failures otherwise: a
// full disk stops the writing long before, and nothing short of a broken
// disk refuses a rename within one directory.
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

bool Fails(const char* call) {
  const char* setting = std::getenv("XFRATE_TEST_COMMIT_FAULT");
  return setting != nullptr && std::strcmp(setting, call) == 0;
}

template <typename Function>
Function Real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
  static const auto real = Real<int (*)(int)>("fsync");
  if (!Fails("fsync")) return real(fd);
  errno = EIO;
  return -1;
}

extern "C" int renameat(int old_directory, const char* old_name, int new_directory, const char* new_name) {
  static const auto real = Real<int (*)(int, const char*, int, const char*)>("renameat");
  if (!Fails("renameat")) return real(old_directory, old_name, new_directory, new_name);
  errno = EIO;
  return -1;
}
