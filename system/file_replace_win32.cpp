#include "file_replace.h"

#include <windows.h>

#include <cstring>
#include <random>
#include <string_view>
#include <vector>

#include "cleanup_registry.h"
#include "dos_path_win32.h"
#include "file_status_win32.h"
#include "native_handle_win32.h"
#include "run_failure.h"
#include "system_failure.h"
#include "test_hook.h"

// The replacement in Windows' terms. The temporary, in the target's
// directory, is flushed (FlushFileBuffers) and put in place by ReplaceFileW,
// which gives it the old file's security, attributes and streams; a new
// file, or a copy that takes a model's access, is moved in place with
// MoveFileExW and write-through. ReplaceFileW is asked to keep the old file
// under a second temporary name until the new one is in place, so that
// whatever step of it fails, the old file is put back under its name;
// that name is removed once the new file stands.
//
// What is kept of a model: its access list (DACL). A file with the
// read-only attribute is refused, as DOS refuses it. A target that another
// program holds open is tried again, every quarter second, for as long as
// the replacement's held_wait_ms.

namespace FileReplace {
namespace {

constexpr std::int64_t kMaxDigestSize = std::int64_t{16} << 20;  // larger files: identity, size and time only
constexpr std::int64_t kStaleNanoseconds = std::int64_t{60} * 60 * 1000000000;
constexpr int kNameAttempts = 100;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

int LastError() { return static_cast<int>(GetLastError()); }

// --- pending temporaries, removed by the cleanup registry ------------------

constexpr int kSlotCount = 16;
constexpr std::size_t kMaxPendingPath = 1024;

// Plain data in static storage: all the cleanup touches.
struct PendingTemporary {
  volatile LONG in_use;
  wchar_t path[kMaxPendingPath];
};
PendingTemporary pending[kSlotCount];
int pending_count = 0;
int cleanup_slot = -1;  // RemovePending's, in the cleanup registry while any is pending

// The temporaries are open with FILE_SHARE_DELETE, so that a deletion here
// takes them away when the process's handles close.
void RemovePending() {
  for (PendingTemporary& slot : pending) {
    if (slot.in_use) DeleteFileW(slot.path);
  }
}

// -1 when every slot is taken or the path too long: that temporary is then
// left to the next run's cleanup.
int Register(const std::wstring& path) {
  if (path.size() >= kMaxPendingPath) return -1;
  for (int i = 0; i < kSlotCount; ++i) {
    PendingTemporary& slot = pending[i];
    if (slot.in_use) continue;
    std::memcpy(slot.path, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
    slot.in_use = 1;
    if (pending_count++ == 0) cleanup_slot = CleanupRegistry::Add(RemovePending);
    return i;
  }
  return -1;
}

void Unregister(int slot) {
  if (slot < 0) return;
  pending[slot].in_use = 0;
  if (--pending_count == 0) {
    CleanupRegistry::Remove(cleanup_slot);
    cleanup_slot = -1;
  }
}

// --- temporaries ----------------------------------------------------------

// A new temporary's name for `name`: random, or, when the system has no
// randomness to give, mixed from the clock.
std::string NewTemporaryName(const std::string& name) {
  static unsigned counter = 0;
  unsigned char bytes[6];
  try {
    std::random_device random;
    for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(random());
  } catch (...) {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    std::uint64_t mixed = static_cast<std::uint64_t>(now.QuadPart) * 0x9E3779B97F4A7C15ull ^ ++counter;
    for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(mixed >>= 8);
  }
  return TemporaryName(name, static_cast<long>(GetCurrentProcessId()), bytes);
}

bool ProcessExists(long pid) {
  if (pid <= 0) return false;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  CloseHandle(process);
  return running;
}

std::int64_t NowNanoseconds() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return NanosecondsSince1970(now);
}

// Temporaries of `name` that a killed run left: its process is gone, or
// the temporary is older than an hour (a pid may have been reused since).
void RemoveStaleTemporaries(HANDLE directory, const std::string& name) {
  std::wstring folder = DosPath::FinalPath(directory);
  if (folder.empty()) return;
  if (folder.back() != L'\\') folder += L'\\';
  const std::wstring pattern = folder + L"." + DosPath::WideName(name) + L".*";
  WIN32_FIND_DATAW entry{};
  HANDLE listing = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
  if (listing == INVALID_HANDLE_VALUE) return;
  const std::int64_t now = NowNanoseconds();
  do {
    std::string entry_name;
    if (!DosPath::ExactName(entry.cFileName, entry_name)) continue;
    const long pid = PidOfTemporary(name, entry_name);
    if (pid < 0 || (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) continue;
    if (now - NanosecondsSince1970(entry.ftLastWriteTime) > kStaleNanoseconds || (pid > 0 && !ProcessExists(pid))) {
      DeleteFileW((folder + entry.cFileName).c_str());
    }
  } while (FindNextFileW(listing, &entry));
  FindClose(listing);
}

// A create or rename in the target's directory that Windows refused, with
// the directory's own name in the reason.
[[noreturn]] void RaiseRefusedInDirectory(int error, const Target& target) {
  const std::size_t slash = target.path.find_last_of("\\/");
  const std::string written = slash == std::string::npos ? "." : target.path.substr(0, slash);
  SystemFailure::RaiseForOpen(error, target.path, true, SystemFailure::DirectoryPath(target.directory.handle, written));
}

// .NAME.PID.XXXXXX, created exclusively and registered for the cleanup in
// one step.
void CreateTemporary(Replacement& replacement) {
  const Target& target = replacement.target;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = NewTemporaryName(target.name);
    const std::wstring path = DosPath::EntryPath(Win32Handle(target.directory), candidate);
    const CleanupRegistry::HeldBack held;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE | READ_CONTROL | WRITE_DAC, FILE_SHARE_DELETE, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      replacement.file = OwnHandle(file);
      replacement.slot = Register(path);
      replacement.temporary = std::move(candidate);
      return;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
      RaiseRefusedInDirectory(static_cast<int>(error), target);
  }
  RaiseFailure(FailureCode::kTooManyFiles);
}

[[noreturn]] void Fail(Replacement& replacement, FailureCode code, std::string_view detail = {}) {
  Discard(replacement);
  RaiseFailure(code, detail);
}

// The model's access list on the temporary, which then keeps it in place
// of the old file's.
void TakeModelsAccess(Replacement& replacement, HANDLE model) {
  std::vector<unsigned char> descriptor(512);
  DWORD needed = 0;
  while (!GetKernelObjectSecurity(model, DACL_SECURITY_INFORMATION, descriptor.data(),
                                  static_cast<DWORD>(descriptor.size()), &needed)) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= descriptor.size()) {
      Fail(replacement, FailureCode::kPathFileAccess, FailureDetail::kAccessListNotKept);
    }
    descriptor.resize(needed);
  }
  if (!SetKernelObjectSecurity(Win32Handle(replacement.file), DACL_SECURITY_INFORMATION, descriptor.data())) {
    Fail(replacement, FailureCode::kPathFileAccess, FailureDetail::kAccessListNotKept);
  }
  replacement.modelled = true;
}

// The old file's hidden, system and archive attributes on the temporary.
// ReplaceFileW gives them too, but not every implementation of it does.
void KeepAttributes(Replacement& replacement, HANDLE old) {
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(old, &info) || (info.dwFileAttributes & kKept) == 0) return;
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = info.dwFileAttributes & kKept;
  if (!SetFileInformationByHandle(Win32Handle(replacement.file), FileBasicInfo, &basic, sizeof basic)) {
    Fail(replacement, SystemFailure::ForTransfer(LastError(), true));
  }
}

// --- identity and content -------------------------------------------------

FileSnapshot FromStatus(const FileStatus& status) {
  FileSnapshot snapshot;
  snapshot.exists = true;
  snapshot.device = status.device;
  snapshot.file_number = status.file_number;
  snapshot.size = status.size;
  snapshot.modified_ns = status.modified_ns;
  snapshot.links = status.links;
  return snapshot;
}

// FNV-1a over every byte from the start; false when the file can't be read
// to its end. The handle's position is put back.
bool DigestOf(HANDLE file, std::uint64_t& digest) {
  LARGE_INTEGER position{};
  const LARGE_INTEGER zero{};
  if (!SetFilePointerEx(file, zero, &position, FILE_CURRENT) || !SetFilePointerEx(file, zero, nullptr, FILE_BEGIN)) {
    return false;
  }
  digest = kEmptyDigest;
  char buffer[16384];
  bool complete = false;
  for (;;) {
    DWORD count = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &count, nullptr)) break;
    if (count == 0) {
      complete = true;
      break;
    }
    digest = ExtendDigest(digest, buffer, count);
  }
  SetFilePointerEx(file, position, nullptr, FILE_BEGIN);
  return complete;
}

UniqueHandle OpenTarget(const Target& target, DWORD access) {
  const std::wstring path = DosPath::EntryPath(Win32Handle(target.directory), target.name);
  return OwnHandle(CreateFileW(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// --- putting it in place --------------------------------------------------

// ReplaceFileW with the old file kept as `backup` meanwhile; on a failure
// the old file is back under its name. 0 or the error.
DWORD ReplaceKeepingOld(const std::wstring& target, const std::wstring& temporary, const std::wstring& backup) {
  if (ReplaceFileW(target.c_str(), temporary.c_str(), backup.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                   nullptr)) {
    DeleteFileW(backup.c_str());  // else swept as stale by a later run
    return 0;
  }
  const DWORD error = GetLastError();
  // The old file was moved to the backup name and the new one could not
  // take its place: put the old one back.
  if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) MoveFileExW(backup.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
  return error;
}

// Another program has the file open without letting it be deleted (or
// renamed over), or locks a part of it: it may let go.
bool HeldByAnotherProgram(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

constexpr DWORD kHeldRetryMs = 250;

// 0 or the error; ERROR_ALREADY_EXISTS when a file took the place of none.
DWORD PutInPlace(Replacement& replacement) {
  const Target& target = replacement.target;
  const HANDLE directory = Win32Handle(target.directory);
  const std::wstring destination = DosPath::EntryPath(directory, target.name);
  const std::wstring temporary = DosPath::EntryPath(directory, replacement.temporary);
  if (replacement.expected.exists && !replacement.modelled) {
    return ReplaceKeepingOld(destination, temporary, DosPath::EntryPath(directory, NewTemporaryName(target.name)));
  }
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replacement.expected.exists ? MOVEFILE_REPLACE_EXISTING : 0);
  if (MoveFileExW(temporary.c_str(), destination.c_str(), flags)) return 0;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_EXISTS ? ERROR_ALREADY_EXISTS : error;
}

}  // namespace

FileSnapshot SnapshotOf(NativeHandle file) {
  FileStatus status;
  if (!StatusOf(Win32Handle(file), status)) RaiseFailure(SystemFailure::ForTransfer(LastError(), false));
  FileSnapshot snapshot = FromStatus(status);
  if (status.kind == FileKind::kPlain && status.size <= kMaxDigestSize)
    snapshot.digest_known = DigestOf(Win32Handle(file), snapshot.digest);
  return snapshot;
}

bool SameFile(const FileSnapshot& snapshot, const FileStatus& status) {
  return snapshot.exists && snapshot.device == status.device && snapshot.file_number == status.file_number;
}

bool StillInPlace(const Target& target, const FileSnapshot& expected) {
  UniqueHandle file = OpenTarget(target, GENERIC_READ);
  if (!file) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return !expected.exists;
    file = OpenTarget(target, 0);  // there, but not readable
    FileStatus status;
    return file && expected.exists && !expected.digest_known && StatusOf(Win32Handle(file), status) &&
           SameFile(expected, status) && status.size == expected.size && status.modified_ns == expected.modified_ns;
  }
  const FileSnapshot current = SnapshotOf(file.handle);
  if (!expected.exists || current.device != expected.device || current.file_number != expected.file_number ||
      current.size != expected.size) {
    return false;
  }
  if (!expected.digest_known) return current.modified_ns == expected.modified_ns;
  return current.digest_known && current.digest == expected.digest;
}

void CheckReplaceable(const Target& target) {
  if (!target.exists) return;
  const FileStatus& status = target.status;
  // A directory or a device is never replaced by a file.
  if (status.kind != FileKind::kPlain) RaiseFailure(FailureCode::kPathFileAccess);
  if ((status.permissions & 0222) == 0) RaiseFailure(FailureCode::kPermissionDenied, FailureDetail::kReadOnly);
  // Replacing takes the right to delete the old file; asking for no data
  // access keeps the run's own reading handles out of the way. Another
  // program that holds the file open is in the way only while it does: the
  // replacement itself says so when it still is.
  if (!OpenTarget(target, DELETE | FILE_READ_ATTRIBUTES)) {
    const int error = LastError();
    if (error != ERROR_SHARING_VIOLATION) SystemFailure::RaiseForOpen(error, target.path, true, target.path);
  }
}

void CheckDirectoryWritable(const Target& /*target*/) {}

Replacement Begin(Target target, NativeHandle model) {
  CheckReplaceable(target);
  Replacement replacement;
  replacement.target = std::move(target);
  const Target& place = replacement.target;
  UniqueHandle old;
  if (place.exists) {
    old = OpenTarget(place, GENERIC_READ);
    replacement.expected = old ? SnapshotOf(old.handle) : FromStatus(place.status);
    if (!SameFile(replacement.expected, place.status)) {
      RaiseFailure(FailureCode::kPermissionDenied, FailureDetail::kChangedMeanwhile);
    }
  }
  RemoveStaleTemporaries(Win32Handle(place.directory), place.name);
  CreateTemporary(replacement);
  if (model != kNoHandle) {
    TakeModelsAccess(replacement, Win32Handle(model));
  } else if (old) {
    KeepAttributes(replacement, Win32Handle(old));
  }
  return replacement;
}

void Commit(Replacement& replacement) {
  if (!FlushFileBuffers(Win32Handle(replacement.file)))
    Fail(replacement, SystemFailure::ForTransfer(LastError(), true));
  if (!CloseHandle(Win32Handle(replacement.file.Release()))) {
    Fail(replacement, SystemFailure::ForTransfer(LastError(), true));
  }
  TestHook::StopAt("before-rename", replacement.target.name);
  const Target& target = replacement.target;
  // The waits between tries are outside the blocked signals, so that
  // Ctrl+C ends a run that waits.
  for (int waited_ms = 0;; waited_ms += static_cast<int>(kHeldRetryMs)) {
    {
      const CleanupRegistry::HeldBack held;
      if (!StillInPlace(target, replacement.expected)) {
        Fail(replacement, FailureCode::kPermissionDenied, FailureDetail::kChangedMeanwhile);
      }
      const DWORD error = PutInPlace(replacement);
      if (error == 0) break;
      if (error == ERROR_ALREADY_EXISTS)
        Fail(replacement, FailureCode::kPermissionDenied, FailureDetail::kChangedMeanwhile);
      if (!HeldByAnotherProgram(error) || waited_ms >= replacement.held_wait_ms) {
        Discard(replacement);
        RaiseRefusedInDirectory(static_cast<int>(error), target);
      }
    }
    Sleep(kHeldRetryMs);
  }
  Unregister(replacement.slot);
  replacement.slot = -1;
  replacement.temporary.clear();
}

void SweepStaleTemporaries(const Target& target) { RemoveStaleTemporaries(Win32Handle(target.directory), target.name); }

void Discard(Replacement& replacement) {
  if (replacement.temporary.empty() && !replacement.file && replacement.slot < 0) return;
  const CleanupRegistry::HeldBack held;
  replacement.file.Reset();
  if (!replacement.temporary.empty()) {
    DeleteFileW(DosPath::EntryPath(Win32Handle(replacement.target.directory), replacement.temporary).c_str());
  }
  replacement.temporary.clear();
  Unregister(replacement.slot);
  replacement.slot = -1;
}

}  // namespace FileReplace
