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

struct HeldLock {
  DirectoryLock::Directory directory;
  std::string name;        // as the caller gave it
  PathWalk::Target place;  // where it was found
};
HeldLock held;

// Digits only (no sign, blank or unit), capped at a day; none for anything
// else, the empty value too.
std::optional<long> WholeSeconds(std::string_view value) {
  if (value.empty()) return std::nullopt;
  long seconds = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    seconds = seconds * 10 + (c - '0');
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

bool Acquire(const RunPlace& where, std::string_view name, const std::optional<std::string>& wait_setting,
             void (*on_wait)(int seconds), int quiet_seconds) {
  PathWalk::Target place = PathWalk::Find(where, name);
  const std::string& path = place.path;
  DirectoryLock::Directory directory = DirectoryLock::Open(place);
  if (held.directory.handle && held.directory.device == directory.device &&
      held.directory.file_number == directory.file_number) {
    held.name = name;
    held.place = std::move(place);
    return true;
  }
  Release();

  const int bound = WaitSeconds(wait_setting);  // a setting it can't use is said at every run, not only when it waits
  DirectoryLock::Attempt attempt = DirectoryLock::TryTake(directory, path);
  if (attempt == DirectoryLock::Attempt::kBusy) {
    if (bound == 0) return false;
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::seconds(bound);
    const auto say_at = start + std::chrono::seconds(quiet_seconds);
    bool said = false;
    TestHook::StopAt("lock-busy");
    while (attempt == DirectoryLock::Attempt::kBusy) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) return false;
      if (!said && now >= say_at) {
        said = true;
        on_wait(bound);
      }
      std::this_thread::sleep_for(kRetryPause);
      attempt = DirectoryLock::TryTake(directory, path);
    }
  }
  held = {std::move(directory), std::string(name), std::move(place)};
  return true;
}

const PathWalk::Target* PlaceOf(std::string_view name) {
  return held.directory.handle && held.name == name ? &held.place : nullptr;
}

void Release() { held = {}; }

}  // namespace FileLock
