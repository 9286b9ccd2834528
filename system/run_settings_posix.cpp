#include "run_settings.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace {

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::string CurrentDirectory() {
  // Sized by the system, so that no path is too long for it.
  const std::unique_ptr<char, decltype(&std::free)> path(getcwd(nullptr, 0), &std::free);
  if (!path || path.get()[0] != '/') return {};
  return path.get();
}

}  // namespace

RunSettings ReadRunSettings() {
  RunSettings settings;
  settings.charset = Variable("XFRATE_CHARSET");
  settings.lock_wait = Variable("XFRATE_LOCK_WAIT");
  std::string name = "XFRATE_DRIVE_?";
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    name.back() = drive;
    settings.drive_roots[static_cast<std::size_t>(drive - 'A')] = Variable(name.c_str()).value_or("");
  }
  settings.current_directory = CurrentDirectory();
  return settings;
}
