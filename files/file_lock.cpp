/*
 * Takes a lock for a named file by way of its directory, and waits a bounded time while it is
 * busy. Acquire finds the place, opens the directory and tries once, then tries again after short
 * pauses until it succeeds or the time from WaitSeconds is up. A lock still busy then is an empty
 * result, not a failure.
 */
#include "file_lock.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "console_output.h"
#include "directory_lock.h"
#include "path_walk.h"
#include "test_hook.h"

namespace FileLock {
namespace {

constexpr std::chrono::milliseconds kRetryPause{50};
constexpr long kMaxWaitSeconds = 24L * 60 * 60;

// Digits only (no sign, blank or unit), capped at a day; none for anything
// else, the empty value too.
std::optional<long> WholeSeconds(std::string_view value) {
  if (value.empty()) return std::nullopt;
  long seconds = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    seconds = seconds * 10 + (c - '0');
    // Capped after each digit, so the value before the next cap is at most 864009 and can't
    // overflow, however long the text.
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
  // Acquire asks at each call, but the warning is given once in a process.
  static bool warned = false;
  if (!warned) {
    warned = true;
    ConsoleOutput::WriteErrorLine(ConsoleOutput::SettingWarning(
        kWaitVariable, value, "is not a whole number of seconds", std::to_string(kDefaultWaitSeconds)));
  }
  return kDefaultWaitSeconds;
}

// `on_wait` is called at most once, after `quiet_seconds` of waiting, and must not be null if the
// wait can last that long.
std::optional<Lock> Acquire(const RunPlace& where, std::string_view name,
                            const std::optional<std::string>& wait_setting, void (*on_wait)(int seconds),
                            int quiet_seconds) {
  PathWalk::Target place = PathWalk::Find(where, name);
  const std::string& path = place.path;
  DirectoryLock::Directory directory = DirectoryLock::Open(place);
  const int bound = WaitSeconds(wait_setting);  // a setting it can't use is said at every run, not only when it waits
  DirectoryLock::Attempt attempt = DirectoryLock::TryTake(directory, path);
  if (attempt == DirectoryLock::Attempt::kBusy) {
    if (bound == 0) return std::nullopt;
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::seconds(bound);
    const auto say_at = start + std::chrono::seconds(quiet_seconds);
    bool said = false;
    TestHook::StopAt("lock-busy");
    while (attempt == DirectoryLock::Attempt::kBusy) {
      const auto now = std::chrono::steady_clock::now();
      // Tested after a try, so one made just past the deadline still counts. It also comes before
      // the notice: with a bound of 5 and 10 quiet seconds, nothing is said.
      if (now >= deadline) return std::nullopt;
      if (!said && now >= say_at) {
        said = true;
        on_wait(bound);
      }
      std::this_thread::sleep_for(kRetryPause);
      attempt = DirectoryLock::TryTake(directory, path);
    }
  }
  return Lock{std::move(directory), std::move(place)};
}

}  // namespace FileLock
