#include "run_settings.h"

#include <windows.h>

#include <string_view>

#include "dos_path_win32.h"
#include "wide_text_win32.h"

namespace {

// Asks with a buffer that grows to what Windows says it needs: `get` takes a
// size in characters and returns the length, or the size needed with its
// terminator when the buffer was too small, or 0.
template <typename Get>
std::optional<std::wstring> AskGrowing(Get get) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = get(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::nullopt;
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(length);
  }
}

std::optional<std::string> Variable(const wchar_t* name) {
  // A variable set empty reads as length 0 too; only a missing one leaves
  // ERROR_ENVVAR_NOT_FOUND.
  SetLastError(ERROR_SUCCESS);
  auto value = AskGrowing([name](wchar_t* into, DWORD size) { return GetEnvironmentVariableW(name, into, size); });
  if (!value) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  return WideText::ToUtf8(*value);
}

// The directory as the file system names it, junctions and links resolved;
// as Windows gave it when that can't be had.
std::wstring ResolvedDirectory(const std::wstring& directory) {
  HANDLE handle = CreateFileW(directory.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return directory;
  auto resolved = AskGrowing([handle](wchar_t* into, DWORD size) {
    return GetFinalPathNameByHandleW(handle, into, size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  });
  CloseHandle(handle);
  return resolved ? DosPath::WithoutLongPathPrefix(*resolved) : directory;
}

std::string CurrentDirectory() {
  auto directory = AskGrowing([](wchar_t* into, DWORD size) { return GetCurrentDirectoryW(size, into); });
  if (!directory) return {};
  return WideText::ToUtf8(ResolvedDirectory(*directory));
}

}  // namespace

RunSettings ReadRunSettings() {
  RunSettings settings;
  settings.charset = Variable(L"XFRATE_CHARSET");
  settings.lock_wait = Variable(L"XFRATE_LOCK_WAIT");
  std::wstring name = L"XFRATE_DRIVE_?";
  for (wchar_t drive = L'A'; drive <= L'Z'; ++drive) {
    name.back() = drive;
    settings.drive_roots[static_cast<std::size_t>(drive - L'A')] = Variable(name.c_str()).value_or("");
  }
  settings.current_directory = CurrentDirectory();
  return settings;
}
