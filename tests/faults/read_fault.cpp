// Preloaded into a tool under test (LD_PRELOAD), makes read() on one file
// behave as a failing disk would, at the moment the reader's offset reaches
// a given one:
//   XFRATE_TEST_READ_FAULT=OFFSET:PATH  every read from OFFSET on fails with
//     EIO, the way a failing disk cuts a file short.
// PATH is as the kernel names the open file (no symbolic links). A read that
// would cross OFFSET stops at it, so that the next one starts there. The
// reader's own tests inject faults through its byte source; this is for
// the one end-to-end check of a real read error.
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using ReadFunction = ssize_t (*)(int, void*, size_t);

ReadFunction RealRead() {
  static const auto real = reinterpret_cast<ReadFunction>(dlsym(RTLD_NEXT, "read"));
  return real;
}

// The offset in XFRATE_TEST_READ_FAULT ("OFFSET:PATH") when `fd` is PATH's
// file, else -1.
off_t FaultOffsetFor(int fd) {
  const char* setting = std::getenv("XFRATE_TEST_READ_FAULT");
  if (setting == nullptr) return -1;
  char* after = nullptr;
  const long long offset = std::strtoll(setting, &after, 10);
  if (*after != ':') return -1;
  const std::string path = after + 1;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[PATH_MAX];
  const ssize_t length = readlink(link, target, sizeof target - 1);
  if (length <= 0) return -1;
  target[length] = '\0';
  return path == target ? static_cast<off_t>(offset) : -1;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
  if (const off_t fault = FaultOffsetFor(fd); fault >= 0) {
    const off_t at = lseek(fd, 0, SEEK_CUR);
    if (at >= fault) {
      errno = EIO;
      return -1;
    }
    // Shortened so that the next read starts at the fault.
    if (static_cast<size_t>(fault - at) < count) count = static_cast<size_t>(fault - at);
  }
  return RealRead()(fd, buffer, count);
}
