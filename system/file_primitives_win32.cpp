#include "file_primitives.h"

#include <windows.h>

#include <cstring>
#include <random>
#include <string_view>
#include <vector>

#include "dos_path_win32.h"
#include "file_status_win32.h"
#include "native_handle_win32.h"
#include "run_failure.h"
#include "system_failure.h"

// The replacement in Windows' terms. The temporary, in the target's
// directory, is flushed (FlushFileBuffers) and put in place by ReplaceFileW,
// which gives it the old file's security, attributes and streams; a new
// file, or a copy that takes a model's access, is moved in place with
// MoveFileExW and write-through. ReplaceFileW is asked to keep the old file
// under a second temporary name until the new one is in place, so that
// whatever step of it fails, the old file is put back under its name;
// that name is removed once the new file stands.
//
// What is kept of a model: its access list (DACL).

namespace FilePrimitives {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr std::size_t kMaxPreparedPath = kPreparedNameBytes / sizeof(wchar_t);

int LastError() { return static_cast<int>(GetLastError()); }

UniqueHandle OpenEntry(NativeHandle directory, const std::string& name, DWORD access) {
  const std::wstring path = DosPath::EntryPath(Win32Handle(directory), name);
  return OwnHandle(CreateFileW(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// Another program has the file open without letting it be deleted (or
// renamed over), or locks a part of it: it may let go.
bool HeldByAnotherProgram(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

// A directory search, closed on every way out.
struct Search {
  HANDLE handle;
  explicit Search(HANDLE opened) : handle(opened) {}
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;
  ~Search() {
    if (handle != INVALID_HANDLE_VALUE) FindClose(handle);
  }
};

Placing Failed(DWORD error, bool place_taken) {
  if (place_taken) return {Placed::kPlaceTaken, static_cast<int>(error)};
  return {HeldByAnotherProgram(error) ? Placed::kHeld : Placed::kRefused, static_cast<int>(error)};
}

}  // namespace

// --- entries of a directory ------------------------------------------------

UniqueHandle OpenEntryForReading(NativeHandle directory, const std::string& name) {
  return OpenEntry(directory, name, GENERIC_READ);
}

// Asking for no data access: another program's handle is never in the way.
Lookup StatusOfEntry(NativeHandle directory, const std::string& name, FileStatus& status) {
  const UniqueHandle file = OpenEntry(directory, name, 0);
  if (!file) return GetLastError() == ERROR_FILE_NOT_FOUND ? Lookup::kMissing : Lookup::kUnknown;
  return StatusOf(Win32Handle(file), status) ? Lookup::kFound : Lookup::kUnknown;
}

// Open with FILE_SHARE_DELETE, so that a deletion while it is open (a
// signal's cleanup) takes it away once the process's handles close.
Created CreateExclusively(NativeHandle directory, const std::string& name) {
  Created created;
  const std::wstring path = DosPath::EntryPath(Win32Handle(directory), name);
  created.file = OwnHandle(CreateFileW(path.c_str(), GENERIC_WRITE | READ_CONTROL | WRITE_DAC, FILE_SHARE_DELETE,
                                       nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!created.file) {
    const DWORD error = GetLastError();
    created.name_taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
    created.error = static_cast<int>(error);
  }
  return created;
}

void RemoveEntry(NativeHandle directory, const std::string& name) noexcept {
  try {
    DeleteFileW(DosPath::EntryPath(Win32Handle(directory), name).c_str());
  } catch (...) {
    // No memory for its path: left for a later run's sweep.
  }
}

std::vector<Entry> EntriesStartingWith(NativeHandle directory, std::string_view prefix) {
  std::vector<Entry> entries;
  std::wstring folder = DosPath::FinalPath(Win32Handle(directory));
  if (folder.empty()) return entries;
  if (folder.back() != L'\\') folder += L'\\';
  const std::wstring pattern = folder + DosPath::WideName(prefix) + L"*";
  WIN32_FIND_DATAW found{};
  const Search listing(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0));
  if (listing.handle == INVALID_HANDLE_VALUE) return entries;
  do {
    Entry entry;
    if (!DosPath::ExactName(found.cFileName, entry.name)) continue;
    entry.kind = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? FileKind::kLink
                 : (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0   ? FileKind::kDirectory
                                                                              : FileKind::kPlain;
    entry.modified_ns = NanosecondsSince1970(found.ftLastWriteTime);
    entries.push_back(std::move(entry));
  } while (FindNextFileW(listing.handle, &found));
  // The end of the list, or a read that failed: a failure, never the end.
  if (const int error = LastError(); error != ERROR_NO_MORE_FILES) {
    throw Failure(SystemFailure::ForTransfer(error, false), {}, SystemFailure::Reason(error));
  }
  return entries;
}

Placing ReplaceOld(NativeHandle directory, const std::string& temporary, const std::string& name,
                   const std::string& backup) {
  const HANDLE folder = Win32Handle(directory);
  const std::wstring target = DosPath::EntryPath(folder, name);
  const std::wstring backup_path = DosPath::EntryPath(folder, backup);
  if (ReplaceFileW(target.c_str(), DosPath::EntryPath(folder, temporary).c_str(), backup_path.c_str(),
                   REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    DeleteFileW(backup_path.c_str());  // else swept as stale by a later run
    return {};
  }
  const DWORD error = GetLastError();
  // The old file was moved to the backup name and the new one could not
  // take its place: put the old one back.
  if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
    MoveFileExW(backup_path.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
  }
  return Failed(error, error == ERROR_ALREADY_EXISTS);
}

Placing MoveInPlace(NativeHandle directory, const std::string& temporary, const std::string& name, bool over_old) {
  const HANDLE folder = Win32Handle(directory);
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (over_old ? MOVEFILE_REPLACE_EXISTING : 0);
  if (MoveFileExW(DosPath::EntryPath(folder, temporary).c_str(), DosPath::EntryPath(folder, name).c_str(), flags)) {
    return {};
  }
  const DWORD error = GetLastError();
  return Failed(error, error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS);
}

// The moves are written through.
void SyncDirectory(NativeHandle /*directory*/) {}

std::string ShownDirectory(const PathWalk::Target& target) {
  const std::size_t slash = target.path.find_last_of("\\/");
  const std::string written = slash == std::string::npos ? "." : target.path.substr(0, slash);
  return SystemFailure::DirectoryPath(target.directory.handle, written);
}

// --- an open file -----------------------------------------------------------

int SyncFile(NativeHandle file) { return FlushFileBuffers(Win32Handle(file)) ? 0 : LastError(); }

int CloseFile(UniqueHandle& file) { return CloseHandle(Win32Handle(file.Release())) ? 0 : LastError(); }

int StatusOfFile(NativeHandle file, FileStatus& status) {
  return StatusOf(Win32Handle(file), status) ? 0 : LastError();
}

// A read at an offset moves a synchronous handle's position: it is put back.
std::ptrdiff_t ReadAt(NativeHandle file, std::int64_t offset, char* into, std::size_t count) {
  const HANDLE handle = Win32Handle(file);
  LARGE_INTEGER position{};
  const LARGE_INTEGER zero{};
  if (!SetFilePointerEx(handle, zero, &position, FILE_CURRENT)) return -LastError();
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset));
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  DWORD got = 0;
  const DWORD asked = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
  const bool read = ReadFile(handle, into, asked, &got, &at) || GetLastError() == ERROR_HANDLE_EOF;
  const int error = LastError();
  SetFilePointerEx(handle, position, nullptr, FILE_BEGIN);
  return read ? static_cast<std::ptrdiff_t>(got) : -error;
}

// --- what the replacement keeps and who may replace -------------------------

// Replacing takes the right to delete the old file; asking for no data
// access keeps the run's own reading handles out of the way. Another
// program that holds the file open is in the way only while it does: the
// replacement itself says so when it still is.
void CheckMayReplace(const PathWalk::Target& target) {
  if (!OpenEntry(target.directory.handle, target.name, DELETE | FILE_READ_ATTRIBUTES)) {
    const int error = LastError();
    if (error != ERROR_SHARING_VIOLATION) SystemFailure::RaiseForOpen(error, target.path, true, target.path);
  }
}

void CheckDirectoryWritable(const PathWalk::Target& /*target*/) {}

// The old file's hidden, system and archive attributes on the temporary.
// ReplaceFileW gives them too, but not every implementation of it does.
void KeepOldFilesAttributes(NativeHandle temporary, const PathWalk::Target& /*target*/, NativeHandle old_file) {
  if (old_file == kNoHandle) return;
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(Win32Handle(old_file), &info) || (info.dwFileAttributes & kKept) == 0) return;
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = info.dwFileAttributes & kKept;
  if (!SetFileInformationByHandle(Win32Handle(temporary), FileBasicInfo, &basic, sizeof basic)) {
    RaiseFailure(SystemFailure::ForTransfer(LastError(), true));
  }
}

// The model's access list on the temporary, which then keeps it in place
// of the old file's.
void TakeModelsAttributes(NativeHandle temporary, NativeHandle model) {
  std::vector<unsigned char> descriptor(512);
  DWORD needed = 0;
  while (!GetKernelObjectSecurity(Win32Handle(model), DACL_SECURITY_INFORMATION, descriptor.data(),
                                  static_cast<DWORD>(descriptor.size()), &needed)) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= descriptor.size()) {
      RaiseFailure(FailureCode::kPathFileAccess, FailureDetail::kAccessListNotKept);
    }
    descriptor.resize(needed);
  }
  if (!SetKernelObjectSecurity(Win32Handle(temporary), DACL_SECURITY_INFORMATION, descriptor.data())) {
    RaiseFailure(FailureCode::kPathFileAccess, FailureDetail::kAccessListNotKept);
  }
}

// The directory's inherited access list has the last word.
void GiveNewFilesAttributes(NativeHandle /*temporary*/) {}

// --- the process --------------------------------------------------------------

long CurrentProcessId() { return static_cast<long>(GetCurrentProcessId()); }

bool ProcessExists(long pid) {
  if (pid <= 0) return false;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  CloseHandle(process);
  return running;
}

bool FillRandom(unsigned char* bytes, std::size_t count) {
  try {
    std::random_device random;
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(random());
    return true;
  } catch (...) {
    return false;
  }
}

// --- removal by a terminating signal's handler ---------------------------------

bool PrepareRemoval(NativeHandle directory, const std::string& name, PreparedRemoval& removal) {
  const std::wstring path = DosPath::EntryPath(Win32Handle(directory), name);
  if (path.empty() || path.size() >= kMaxPreparedPath) return false;
  removal.directory = directory;
  std::memcpy(removal.name, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
  return true;
}

// The cleanup runs on a thread of the console's control handler, while the
// temporary may still be open: it goes once the process's handles close.
void RemovePrepared(const PreparedRemoval& removal) noexcept {
  DeleteFileW(reinterpret_cast<const wchar_t*>(removal.name));
}

}  // namespace FilePrimitives
