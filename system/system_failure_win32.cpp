/*
 * Translates Windows error codes into the same failure codes as the POSIX implementation and
 * supplies the texts that go with them. ForOpen and ForTransfer are separate tables, since a
 * code's meaning depends on the operation. Names and messages come from Windows as wide text and
 * pass through DosPath::ShownName on their way out.
 */
#include "system_failure.h"

#include <windows.h>

#include <string>

#include "dos_path_win32.h"
#include "native_handle_win32.h"
#include "run_failure.h"

namespace SystemFailure {

// Windows tells a missing file from a missing directory by the code itself.
FailureCode ForOpen(int error, const std::string& /*path*/, bool writing) {
  // The shared interface carries the code as an int; the ERROR_ constants are compared as DWORD,
  // the type GetLastError returns.
  switch (static_cast<DWORD>(error)) {
    case ERROR_FILE_NOT_FOUND:
      return FailureCode::kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
    case ERROR_CANT_RESOLVE_FILENAME:
      return FailureCode::kPathNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
      return FailureCode::kPathFileAccess;
    // Another program has the file open or locked: DOS's sharing refusal.
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
      return FailureCode::kPermissionDenied;
    case ERROR_TOO_MANY_OPEN_FILES:
      return FailureCode::kTooManyFiles;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      // Creating a file on a full disk is kTooManyFiles, as ENOSPC is on POSIX; kDiskFull is kept
      // for ForTransfer.
      return writing ? FailureCode::kTooManyFiles : FailureCode::kDeviceIo;
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
      return FailureCode::kBadFileName;
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_NO_MEDIA_IN_DRIVE:
    case ERROR_UNRECOGNIZED_MEDIA:
      return FailureCode::kDiskNotReady;
    // A bad checksum or sector while opening is kDeviceIo; the same two codes while reading or
    // writing an open file are kDiskMedia.
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
      return FailureCode::kDeviceIo;
    default:
      // A code not listed is judged by the operation alone: refused access when writing, a missing
      // file when reading.
      return writing ? FailureCode::kPathFileAccess : FailureCode::kFileNotFound;
  }
}

FailureCode ForTransfer(int error, bool writing) {
  switch (static_cast<DWORD>(error)) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
      return FailureCode::kDiskFull;
    case ERROR_WRITE_PROTECT:
    case ERROR_LOCK_VIOLATION:
      return FailureCode::kPermissionDenied;
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_HANDLE:
      return FailureCode::kPathFileAccess;
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_NO_MEDIA_IN_DRIVE:
      return FailureCode::kDiskNotReady;
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_FILE_CORRUPT:
    case ERROR_DISK_CORRUPT:
      return FailureCode::kDiskMedia;
    default:
      // Error 0 has no case above, so a write that stored nothing arrives here and becomes
      // kDiskFull.
      return writing && error == 0 ? FailureCode::kDiskFull : FailureCode::kDeviceIo;
  }
}

bool IsAccessRefused(int error) { return static_cast<DWORD>(error) == ERROR_ACCESS_DENIED; }

// A run is the account's that started it; the account is not named.
std::string RefusedTo(bool writing, const std::string& object) {
  return (writing ? "this user can't write " : "this user can't read ") + object;
}

std::string DirectoryPath(NativeHandle directory, const std::string& fallback) {
  const std::wstring path = DosPath::FinalPath(Win32Handle(directory));
  // An empty path means that the handle's name could not be had.
  if (path.empty()) return fallback;
  // The prefix goes first, so that `\\?\C:\PCB` is shown as `C:\PCB`.
  return DosPath::ShownName(DosPath::WithoutLongPathPrefix(path));
}

// Windows' own sentence, without its full stop and line end, as the POSIX
// texts come: "Access is denied".
std::string Reason(int error) {
  wchar_t* text = nullptr;
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes Windows allocate the text and store its address through
  // the pointer argument, hence the cast of `&text`. Inserts are ignored because no arguments are
  // passed for placeholders such as %1. On failure the length is 0 and `text` stays null.
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, static_cast<DWORD>(error), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                     reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring sentence(text != nullptr ? text : L"", length);
  // The buffer is the caller's to free, and LocalFree accepts null. The sentence was copied before
  // this.
  LocalFree(text);
  // "Access is denied.\r\n" loses its line feed, carriage return and full stop in three turns.
  while (!sentence.empty() &&
         (sentence.back() == L'\r' || sentence.back() == L'\n' || sentence.back() == L' ' || sentence.back() == L'.')) {
    sentence.pop_back();
  }
  // A code without a system text is still reported, by its number.
  if (sentence.empty()) return "Windows error " + std::to_string(error);
  return DosPath::ShownName(sentence);
}

}  // namespace SystemFailure
