// Preloaded into a tool under test (LD_PRELOAD), makes read() fail with EIO
// on one file once its offset reaches a given one, the way a failing disk
// cuts a file short. XFRATE_TEST_READ_FAULT is "OFFSET:PATH", PATH as the
// kernel names the open file (no symbolic links). A read that would cross
// the offset stops at it.
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using ReadFunction = ssize_t (*)(int, void*, size_t);

// Where the fault starts for `fd`, or -1 when `fd` is not the file.
off_t FaultOffset(int fd) {
  const char* fault = std::getenv("XFRATE_TEST_READ_FAULT");
  if (fault == nullptr) return -1;
  char* path = nullptr;
  const long long offset = std::strtoll(fault, &path, 10);
  if (*path != ':') return -1;
  ++path;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[PATH_MAX];
  const ssize_t length = readlink(link, target, sizeof target - 1);
  if (length <= 0) return -1;
  target[length] = '\0';
  return std::strcmp(target, path) == 0 ? static_cast<off_t>(offset) : -1;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
  static const auto real = reinterpret_cast<ReadFunction>(dlsym(RTLD_NEXT, "read"));
  const off_t fault = FaultOffset(fd);
  if (fault >= 0) {
    const off_t at = lseek(fd, 0, SEEK_CUR);
    if (at >= fault) {
      errno = EIO;
      return -1;
    }
    if (static_cast<size_t>(fault - at) < count) count = static_cast<size_t>(fault - at);
  }
  return real(fd, buffer, count);
}
