/*
 * Gathers the environment variables, the locale's character set and the current directory into one
 * RunSettings, without judging the values.
 */
#include "run_settings.h"

#include <cstdlib>

#include "console_device.h"

namespace {

std::optional<std::string> Variable(const char* name) {
  // Unset and set empty stay apart here: nullopt against an empty string.
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

RunSettings ReadRunSettings() {
  RunSettings settings;
  settings.charset = Variable("XFRATE_CHARSET");
  settings.lock_wait = Variable("XFRATE_LOCK_WAIT");
  settings.source_date_epoch = Variable("SOURCE_DATE_EPOCH");
  settings.utf8_locale = ConsoleDevice::LocaleUsesUtf8();
  DriveRoots drive_roots;
  std::string name = "XFRATE_DRIVE_?";
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    name.back() = drive;
    // For drives the two cases merge into an empty root; XFRATE_DRIVE_C fills element 2.
    drive_roots[static_cast<std::size_t>(drive - 'A')] = Variable(name.c_str()).value_or("");
  }
  settings.place = CurrentPlace(drive_roots);
  // getcwd's name, as the place has it.
  settings.current_directory = settings.place.path;
  return settings;
}
