// Preloaded into a tool under test (LD_PRELOAD), makes read() on one file
// behave as a failing disk or a host still writing would, at the moment the
// reader's offset reaches a given one:
//   XFRATE_TEST_READ_FAULT=OFFSET:PATH  every read from OFFSET on fails with
//     EIO, the way a failing disk cuts a file short;
//   XFRATE_TEST_READ_GROW=OFFSET:PATH:SOURCE  the bytes of SOURCE are
//     appended to the file, once, just before the first read from OFFSET on,
//     the way the host appends to a log that is being read.
// PATH is as the kernel names the open file (no symbolic links). A read that
// would cross OFFSET stops at it, so that the next one starts there.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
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

// The offset in `variable` ("OFFSET:PATH[:...]") when `fd` is PATH's file,
// else -1; `rest` gets what follows PATH.
off_t OffsetFor(const char* variable, int fd, std::string* rest = nullptr) {
  const char* setting = std::getenv(variable);
  if (setting == nullptr) return -1;
  char* after = nullptr;
  const long long offset = std::strtoll(setting, &after, 10);
  if (*after != ':') return -1;
  std::string path = after + 1;
  if (rest != nullptr) {
    const std::size_t colon = path.find(':');
    *rest = colon == std::string::npos ? std::string() : path.substr(colon + 1);
    if (colon != std::string::npos) path.resize(colon);
  }
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[PATH_MAX];
  const ssize_t length = readlink(link, target, sizeof target - 1);
  if (length <= 0) return -1;
  target[length] = '\0';
  return path == target ? static_cast<off_t>(offset) : -1;
}

// Appends the bytes of `source` to the file named by `fd`'s link.
void AppendFrom(int fd, const std::string& source) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const int from = open(source.c_str(), O_RDONLY);
  const int to = open(link, O_WRONLY | O_APPEND);
  char buffer[65536];
  for (ssize_t count; from >= 0 && to >= 0 && (count = RealRead()(from, buffer, sizeof buffer)) > 0;) {
    if (write(to, buffer, static_cast<size_t>(count)) != count) break;
  }
  if (from >= 0) close(from);
  if (to >= 0) close(to);
}

// Shortens a read from `at` that would cross `offset`.
size_t UpTo(off_t offset, off_t at, size_t count) {
  return at < offset && static_cast<size_t>(offset - at) < count ? static_cast<size_t>(offset - at) : count;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
  const off_t fault = OffsetFor("XFRATE_TEST_READ_FAULT", fd);
  std::string source;
  const off_t grow = OffsetFor("XFRATE_TEST_READ_GROW", fd, &source);
  if (fault >= 0 || grow >= 0) {
    const off_t at = lseek(fd, 0, SEEK_CUR);
    if (fault >= 0) {
      if (at >= fault) {
        errno = EIO;
        return -1;
      }
      count = UpTo(fault, at, count);
    }
    if (grow >= 0) {
      static bool grown = false;
      if (at >= grow && !grown) {
        grown = true;
        AppendFrom(fd, source);
      }
      count = UpTo(grow, at, count);
    }
  }
  return RealRead()(fd, buffer, count);
}
