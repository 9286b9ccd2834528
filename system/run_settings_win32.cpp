#include "run_settings.h"

#include <windows.h>

#include "console_device.h"
#include "run_place_win32.h"
#include "wide_text_win32.h"

namespace {

std::optional<std::string> Variable(const wchar_t* name) {
  // A variable set empty reads as length 0 too; only a missing one leaves
  // ERROR_ENVVAR_NOT_FOUND.
  SetLastError(ERROR_SUCCESS);
  auto value =
      WideText::AskGrowing([name](wchar_t* into, DWORD size) { return GetEnvironmentVariableW(name, into, size); });
  if (!value) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  return WideText::ToUtf8(*value);
}

}  // namespace

RunSettings ReadRunSettings() {
  RunSettings settings;
  settings.charset = Variable(L"XFRATE_CHARSET");
  settings.lock_wait = Variable(L"XFRATE_LOCK_WAIT");
  settings.source_date_epoch = Variable(L"SOURCE_DATE_EPOCH");
  settings.utf8_locale = ConsoleDevice::LocaleUsesUtf8();
  DriveRoots drive_roots;
  std::wstring name = L"XFRATE_DRIVE_?";
  for (wchar_t drive = L'A'; drive <= L'Z'; ++drive) {
    name.back() = drive;
    drive_roots[static_cast<std::size_t>(drive - L'A')] = Variable(name.c_str()).value_or("");
  }
  settings.place = CurrentPlace(drive_roots);
  // The directory as the file system names it, junctions and links
  // resolved; as Windows gave it when that can't be had.
  settings.current_directory = ResolvedPath(settings.place);
  return settings;
}
