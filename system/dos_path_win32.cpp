#include "dos_path_win32.h"

#include <algorithm>
#include <cctype>

#include "dos_path.h"
#include "run_failure.h"
#include "wide_text_win32.h"

namespace DosPath {
namespace {

constexpr UINT kBoardCodePage = 437;

void CheckName(std::string_view name) {
  if (name.empty()) RaiseFailure(FailureCode::kBadFileNameOrNumber);
  if (name.find('\0') != std::string_view::npos) RaiseFailure(FailureCode::kBadFileName);
}

}  // namespace

std::wstring WideName(std::string_view cp437) {
  if (cp437.empty()) return {};
  const int length = static_cast<int>(cp437.size());
  const int size = MultiByteToWideChar(kBoardCodePage, 0, cp437.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(kBoardCodePage, 0, cp437.data(), length, wide.data(), size);
  return wide;
}

namespace {

std::string NarrowName(std::wstring_view wide, BOOL* lossy) {
  if (wide.empty()) return {};
  const int length = static_cast<int>(wide.size());
  const int size =
      WideCharToMultiByte(kBoardCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), length, nullptr, 0, nullptr, nullptr);
  std::string cp437(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(kBoardCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), length, cp437.data(), size, "?", lossy);
  return cp437;
}

}  // namespace

std::string ShownName(std::wstring_view wide) { return NarrowName(wide, nullptr); }

bool ExactName(std::wstring_view wide, std::string& cp437) {
  BOOL lossy = FALSE;
  cp437 = NarrowName(wide, &lossy);
  return !lossy;
}

// A drive letter that Windows has now: a disk, a network share or a SUBST,
// whether or not a disk is in it.
bool DriveIsReachable(const DriveRoots& drive_roots, char drive) {
  if (DriveIsMapped(drive_roots, drive)) return true;
  const int letter = std::toupper(static_cast<unsigned char>(drive));
  if (letter < 'A' || letter > 'Z') return false;
  return (GetLogicalDrives() & (DWORD{1} << (letter - 'A'))) != 0;
}

std::wstring WideLocalName(const DriveRoots& drive_roots, std::string_view name) {
  CheckName(name);
  const char drive = DriveOf(name);
  if (drive == 0 || !DriveIsMapped(drive_roots, drive)) return WideName(name);
  // The settings hold the environment's text in UTF-8; the rest is the board's.
  std::wstring local = WideText::FromUtf8(DriveRoot(drive_roots, drive));
  name.remove_prefix(2);
  if (!name.empty() && name.front() != '\\' && name.front() != '/') local += L'\\';
  return local + WideName(name);
}

// Windows looks the name up itself, from the directory, when it is opened.
std::string MapToLocal(const RunPlace& where, std::string_view name) {
  return ShownName(WideLocalName(where.drive_roots, name));
}

namespace {

std::wstring FinalPathAs(HANDLE handle, DWORD volume_name) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = static_cast<DWORD>(path.size());
    const DWORD length = GetFinalPathNameByHandleW(handle, path.data(), size, FILE_NAME_NORMALIZED | volume_name);
    if (length == 0) return {};
    path.resize(length);
    if (length < size) return path;
  }
}

}  // namespace

// A volume without a drive letter (mounted in a folder only) has its
// GUID name.
std::wstring FinalPath(HANDLE handle) {
  std::wstring path = FinalPathAs(handle, VOLUME_NAME_DOS);
  return path.empty() ? FinalPathAs(handle, VOLUME_NAME_GUID) : path;
}

std::wstring WithoutLongPathPrefix(std::wstring path) {
  constexpr std::wstring_view kUnc = L"\\\\?\\UNC\\";
  constexpr std::wstring_view kLong = L"\\\\?\\";
  if (path.starts_with(kUnc)) return L"\\\\" + path.substr(kUnc.size());
  if (path.starts_with(kLong)) return path.substr(kLong.size());
  return path;
}

std::wstring EntryPath(HANDLE directory, std::string_view name) {
  std::wstring path = FinalPath(directory);
  if (path.empty()) return path;
  if (path.back() != L'\\') path += L'\\';
  return path + WideName(name);
}

}  // namespace DosPath
