/*
 * Gives closed standard descriptors a /dev/null, turns two process-ending signals into plain write
 * errors, and writes text whole to descriptor 1.
 */
#include "standard_streams.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace StandardStreams {

bool OpenClosedOnes() {
  for (int fd = 0; fd <= 2; ++fd) {
    // Only EBADF means closed; an open descriptor is left as it is.
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is this one, the lower ones being open by now.
    int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened < 0) return false;
    if (opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
  return true;
}

void KeepFailedWritesFromEndingTheRun() {
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
}

bool WriteOut(std::string_view text) {
  while (!text.empty()) {
    ssize_t written = write(1, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    // Seen only while SIGPIPE is ignored; by default the signal ends the process first.
    if (written < 0 && errno == EPIPE) return true;
    if (written <= 0) return false;
    // After a short write, say 4 of 11 bytes, the next turn sends the other 7.
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace StandardStreams
