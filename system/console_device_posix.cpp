/*
 * Answers the console layer's questions straight from POSIX descriptors and keeps no state between
 * calls. Failed writes and closes come back as errno values, which ReaderWentAway can then
 * classify.
 */
#include "console_device.h"

#include <errno.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "native_handle_posix.h"

namespace ConsoleDevice {

NativeHandle StandardOutput() { return STDOUT_FILENO; }
NativeHandle StandardError() { return STDERR_FILENO; }

int WriteAll(NativeHandle handle, const char* bytes, std::size_t size) {
  const int fd = Fd(handle);
  while (size > 0) {
    ssize_t written = write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd ready = {fd, POLLOUT, 0};
        // Sleeps without a time limit until the descriptor is ready; a failed poll's own errno is
        // what gets returned.
        if (poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
      }
      return errno;
    }
    // Without this, a write that takes nothing would loop forever.
    if (written == 0) return EIO;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

void UseTextCharset(bool) {}

// EPIPE is seen only where SIGPIPE is ignored, blocked or handled; its default action ends the
// process first.
bool ReaderWentAway(int error) { return error == EPIPE; }

bool IsTerminal(NativeHandle handle) { return isatty(Fd(handle)) == 1; }

bool ShowsColour(NativeHandle handle) { return IsTerminal(handle); }

bool SameFile(NativeHandle a, NativeHandle b) {
  struct stat first {};
  struct stat second {};
  // Inode numbers are unique only within one device, so both must match.
  return fstat(Fd(a), &first) == 0 && fstat(Fd(b), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// An interrupted close counts as done: on Linux the descriptor is already released.
int Close(NativeHandle handle) { return close(Fd(handle)) != 0 && errno != EINTR ? errno : 0; }

bool LocaleUsesUtf8() {
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return false;
  const char* codeset = nl_langinfo_l(CODESET, locale);
  const bool utf8 = strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0;
  // Freed only after the comparison, since codeset may point into the locale.
  freelocale(locale);
  return utf8;
}

const char* ProgramName() { return program_invocation_short_name; }

}  // namespace ConsoleDevice
