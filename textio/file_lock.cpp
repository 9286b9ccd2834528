#include "file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>

#include "console_output.h"
#include "path_walk.h"
#include "run_failure.h"
#include "system_failure.h"
#include "test_hook.h"
#include "unique_fd.h"

namespace FileLock {
namespace {

constexpr long kRetryMilliseconds = 50;
constexpr long kMaxWaitSeconds = 24L * 60 * 60;

struct HeldLock {
  UniqueFd fd;
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;        // as the caller gave it
  PathWalk::Target place;  // where it was found
};
HeldLock held;

// Errors by which a file system says it has no directory locks.
bool LocksUnsupported(int error) { return error == EBADF || error == ENOLCK || error == EINVAL || error == EOPNOTSUPP; }

void Pause() {
  timespec pause{0, kRetryMilliseconds * 1000 * 1000};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

// LOCK_EX without blocking, across interruptions: 0, or the errno.
int TryLock(int fd) {
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// Digits only (no sign, blank or unit), capped at a day; none for anything
// else, the empty value too.
std::optional<long> WholeSeconds(std::string_view value) {
  if (value.empty()) return std::nullopt;
  long seconds = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    seconds = seconds * 10 + (c - '0');
    // Capping after each digit keeps the next step at 864009 or less, so a value of any length
    // can't overflow.
    if (seconds > kMaxWaitSeconds) seconds = kMaxWaitSeconds;
  }
  return seconds;
}

}  // namespace

int WaitSeconds(const std::optional<std::string>& setting) {
  if (!setting) return kDefaultWaitSeconds;
  const std::string& value = *setting;
  const std::optional<long> seconds = WholeSeconds(value);
  if (seconds) return static_cast<int>(*seconds);
  static bool warned = false;
  if (!warned) {
    warned = true;
    ConsoleOutput::WriteErrorLine(ConsoleOutput::SettingWarning(
        kWaitVariable, value, "is not a whole number of seconds", std::to_string(kDefaultWaitSeconds)));
  }
  return kDefaultWaitSeconds;
}

bool Acquire(std::string_view name, const std::optional<std::string>& wait_setting, void (*on_wait)(int seconds),
             int quiet_seconds) {
  PathWalk::Target place = PathWalk::Find(name);
  const std::string& path = place.path;
  // The place's descriptor only finds; a lock needs the directory open.
  UniqueFd fd(openat(place.directory.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) RaiseFailure(SystemFailure::ForOpen(errno, path, true));
  struct stat status {};
  fstat(fd.fd, &status);
  if (held.fd && held.device == status.st_dev && held.inode == status.st_ino) {
    held.name = name;
    held.place = std::move(place);
    return true;
  }
  Release();

  const int bound = WaitSeconds(wait_setting);  // a setting it can't use is said at every run, not only when it waits
  int error = TryLock(fd.fd);
  if (error == EWOULDBLOCK) {
    if (bound == 0) return false;
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::seconds(bound);
    const auto say_at = start + std::chrono::seconds(quiet_seconds);
    bool said = false;
    TestHook::StopAt("lock-busy");
    while (error == EWOULDBLOCK) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) return false;
      if (!said && now >= say_at) {
        said = true;
        on_wait(bound);
      }
      Pause();
      error = TryLock(fd.fd);
    }
  }
  if (error != 0 && !LocksUnsupported(error)) RaiseFailure(SystemFailure::ForOpen(error, path, true));
  held = {std::move(fd), status.st_dev, status.st_ino, std::string(name), std::move(place)};
  return true;
}

const PathWalk::Target* PlaceOf(std::string_view name) { return held.fd && held.name == name ? &held.place : nullptr; }

void Release() { held = {}; }

}  // namespace FileLock
