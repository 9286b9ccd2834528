#include "file_access.h"

#include <windows.h>

#include <algorithm>

#include "dos_path_win32.h"
#include "file_status_win32.h"
#include "native_handle_win32.h"
#include "run_failure.h"
#include "run_place_win32.h"
#include "system_failure.h"

namespace FileAccess {
namespace {

// ReadFile and WriteFile take a DWORD count.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

int LastError() { return static_cast<int>(GetLastError()); }

}  // namespace

// Windows keeps other programs out by the sharing a handle allows. A shared
// read allows all: the host may append to the log, rename or delete it
// while it is read. A plain read keeps writers out while it lasts, as DOS's
// deny-write did, but lets the file be renamed or deleted, so that the
// run's own replacement of a file it has open goes through.
OpenFile OpenForReading(const PathWalk::Target& place, Sharing sharing) {
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_DELETE | (sharing == Sharing::kShared ? FILE_SHARE_WRITE : 0);
  const std::wstring path = DosPath::EntryPath(Win32Handle(place.directory), place.name);
  UniqueHandle file = OwnHandle(
      CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) {
    const int error = LastError();
    // The directory is there: it was found. A directory can't be opened
    // so, which Windows says as a denied access.
    RaiseFailure(static_cast<DWORD>(error) == ERROR_FILE_NOT_FOUND ? FailureCode::kFileNotFound
                                                                   : SystemFailure::ForOpen(error, place.path, false));
  }
  // Only plain files: a device (CON, NUL, COM1) or a pipe would block or
  // never end.
  FileStatus status;
  if (!StatusOf(Win32Handle(file), status) || status.kind != FileKind::kPlain) {
    RaiseFailure(FailureCode::kPathFileAccess);
  }
  return {std::move(file), status};
}

std::ptrdiff_t Read(NativeHandle file, char* into, std::size_t count) {
  DWORD got = 0;
  if (ReadFile(Win32Handle(file), into, static_cast<DWORD>(std::min(count, kMaxTransfer)), &got, nullptr)) return got;
  const DWORD error = GetLastError();
  if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return 0;
  return -static_cast<std::ptrdiff_t>(error);
}

void WriteAll(NativeHandle file, const char* bytes, std::size_t count) {
  while (count > 0) {
    DWORD written = 0;
    const BOOL done =
        WriteFile(Win32Handle(file), bytes, static_cast<DWORD>(std::min(count, kMaxTransfer)), &written, nullptr);
    if (!done || written == 0) RaiseFailure(SystemFailure::ForTransfer(done ? 0 : LastError(), true));
    bytes += written;
    count -= written;
  }
}

// Sparse files are rare on the NTFS drives boards live on: the copy writes
// every byte, holes as zeros.
void CopyData(NativeHandle from, NativeHandle to, char* buffer, std::size_t block_size) {
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(Win32Handle(from), start, nullptr, FILE_BEGIN)) {
    RaiseFailure(SystemFailure::ForTransfer(LastError(), false));
  }
  for (;;) {
    const std::ptrdiff_t count = Read(from, buffer, block_size);
    if (count < 0) RaiseFailure(SystemFailure::ForTransfer(static_cast<int>(-count), false));
    if (count == 0) return;  // at its end, also when it shrank meanwhile
    WriteAll(to, buffer, static_cast<std::size_t>(count));
  }
}

bool IsPlainFile(const RunPlace& where, const std::string& path) {
  UniqueHandle file = OwnHandle(CreateFileW(NameFrom(where, DosPath::WideName(path)).c_str(), 0,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  FileStatus status;
  return file && StatusOf(Win32Handle(file), status) && status.kind == FileKind::kPlain;
}

}  // namespace FileAccess
