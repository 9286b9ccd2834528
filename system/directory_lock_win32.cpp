#include "directory_lock.h"

#include <windows.h>

#include "dos_path_win32.h"
#include "file_status_win32.h"
#include "native_handle_win32.h"
#include "run_failure.h"
#include "system_failure.h"

// Windows locks byte ranges of files, not directories: the lock is the
// first byte of XFRATE.LCK, a file of no content beside the history that
// the first run creates and every run leaves in place (removing it would
// let a waiting run lock a file that a third one no longer sees). Opened
// for reading only, so that a read-only one still serves.

namespace DirectoryLock {
namespace {

constexpr const char* kLockFileName = "XFRATE.LCK";

// Errors by which a file system says it has no byte-range locks.
bool LocksUnsupported(DWORD error) { return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION; }

}  // namespace

Directory Open(const PathWalk::Target& place) {
  Directory directory;
  FileStatus status;
  if (StatusOf(Win32Handle(place.directory), status)) {
    directory.device = status.device;
    directory.file_number = status.file_number;
  }
  const std::wstring path = DosPath::EntryPath(Win32Handle(place.directory), kLockFileName);
  directory.handle =
      OwnHandle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!directory.handle) RaiseFailure(SystemFailure::ForOpen(static_cast<int>(GetLastError()), place.path, true));
  return directory;
}

Attempt TryTake(const Directory& directory, const std::string& path) {
  OVERLAPPED first_byte{};
  if (LockFileEx(Win32Handle(directory.handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                 &first_byte)) {
    return Attempt::kTaken;
  }
  const DWORD error = GetLastError();
  if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return Attempt::kBusy;
  if (!LocksUnsupported(error)) RaiseFailure(SystemFailure::ForOpen(static_cast<int>(error), path, true));
  return Attempt::kTaken;
}

}  // namespace DirectoryLock
