#include "run_place.h"

#include <windows.h>

#include <filesystem>
#include <string>

#include "dos_path_win32.h"
#include "native_handle_win32.h"
#include "run_place_win32.h"
#include "wide_text_win32.h"

namespace {

// Asking for no access, so that the handle takes no part in any program's
// sharing: it is there to ask the directory's name.
RunPlace Open(const std::wstring& path, const DriveRoots& drive_roots) {
  RunPlace place;
  place.directory = OwnHandle(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!place.directory) place.open_error = static_cast<int>(GetLastError());
  place.path = WideText::ToUtf8(path);
  place.drive_roots = drive_roots;
  return place;
}

}  // namespace

RunPlace CurrentPlace(const DriveRoots& drive_roots) {
  const auto directory =
      WideText::AskGrowing([](wchar_t* into, DWORD size) { return GetCurrentDirectoryW(size, into); });
  return Open(directory.value_or(std::wstring()), drive_roots);
}

RunPlace PlaceAt(const std::string& path, const DriveRoots& drive_roots) {
  return Open(WideText::FromUtf8(path), drive_roots);
}

// std::filesystem joins names by Windows' own rules of drives and roots.
std::wstring NameFrom(const RunPlace& where, const std::wstring& name) {
  if (where.path.empty()) return name;
  return (std::filesystem::path(WideText::FromUtf8(where.path)) / name).wstring();
}

std::string ResolvedPath(const RunPlace& where) {
  if (!where.directory) return where.path;
  const auto resolved = WideText::AskGrowing([&where](wchar_t* into, DWORD size) {
    return GetFinalPathNameByHandleW(Win32Handle(where.directory), into, size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  });
  return resolved ? WideText::ToUtf8(DosPath::WithoutLongPathPrefix(*resolved)) : where.path;
}
