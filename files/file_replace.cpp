#include "file_replace.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "cleanup_registry.h"
#include "file_primitives.h"
#include "run_failure.h"
#include "system_failure.h"
#include "test_hook.h"

namespace FileReplace {
namespace {

constexpr std::int64_t kMaxDigestSize = std::int64_t{16} << 20;  // larger files: identity, size and time only
constexpr std::int64_t kStaleNanoseconds = std::int64_t{60} * 60 * 1000000000;
constexpr int kNameAttempts = 100;
constexpr int kHeldRetryMs = 250;
constexpr std::string_view kSuffixLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool IsSuffix(std::string_view text) {
  if (text.size() != 6) return false;
  for (char c : text) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// --- pending temporaries, removed by the signal handlers -----------------

constexpr int kSlotCount = 16;

// Plain data in static storage: all the handler touches. A slot's removal
// is written before it is marked in use.
struct PendingTemporary {
  std::atomic<bool> in_use;
  FilePrimitives::PreparedRemoval removal;
};
static_assert(std::atomic<bool>::is_always_lock_free, "the handler must never wait for a lock");
PendingTemporary pending[kSlotCount];
int pending_count = 0;
int cleanup_slot = -1;  // RemovePending's, in the cleanup registry while any is pending

// A terminating signal's cleanup: the system's removal only.
void RemovePending() {
  for (const PendingTemporary& slot : pending) {
    if (slot.in_use.load()) FilePrimitives::RemovePrepared(slot.removal);
  }
}

// With the terminating events held back. -1 when every slot is taken (or the
// name can't be prepared): that temporary is then left to the next run's
// cleanup.
int Register(NativeHandle directory, const std::string& name) {
  for (int i = 0; i < kSlotCount; ++i) {
    PendingTemporary& slot = pending[i];
    if (slot.in_use.load()) continue;
    if (!FilePrimitives::PrepareRemoval(directory, name, slot.removal)) return -1;
    slot.in_use.store(true);
    if (pending_count++ == 0) cleanup_slot = CleanupRegistry::Add(RemovePending);
    return i;
  }
  return -1;
}

void Unregister(int slot) {
  if (slot < 0) return;
  pending[slot].in_use.store(false);
  if (--pending_count == 0) {
    CleanupRegistry::Remove(cleanup_slot);
    cleanup_slot = -1;
  }
}

// --- temporaries ----------------------------------------------------------

// A new temporary's name for `name`: random, or, when the system has no
// randomness to give yet, mixed from the clock.
std::string NewTemporaryName(const std::string& name) {
  static unsigned counter = 0;
  unsigned char bytes[6];
  if (!FilePrimitives::FillRandom(bytes, sizeof bytes)) {
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::uint64_t mixed = now * 0x9E3779B97F4A7C15ull ^ ++counter;
    for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(mixed >>= 8);
  }
  return TemporaryName(name, FilePrimitives::CurrentProcessId(), bytes);
}

std::int64_t NowNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Temporaries of `name` that a killed run left: its process is gone, or
// the temporary is older than an hour (a pid may have been reused since).
void RemoveStaleTemporaries(NativeHandle directory, const std::string& name) {
  const std::int64_t now = NowNanoseconds();
  for (const FilePrimitives::Entry& entry : FilePrimitives::EntriesStartingWith(directory, "." + name + ".")) {
    const long pid = PidOfTemporary(name, entry.name);
    if (pid < 0 || entry.kind != FileKind::kPlain) continue;
    if (now - entry.modified_ns > kStaleNanoseconds || (pid > 0 && !FilePrimitives::ProcessExists(pid))) {
      FilePrimitives::RemoveEntry(directory, entry.name);
    }
  }
}

// A create or rename in the target's directory that the system refused,
// with the directory's own name in the reason.
[[noreturn]] void RaiseRefusedInDirectory(int error, const Target& target) {
  SystemFailure::RaiseForOpen(error, target.path, true, FilePrimitives::ShownDirectory(target));
}

// .NAME.PID.XXXXXX, created exclusively and registered for the signal
// handlers in one step.
void CreateTemporary(Replacement& replacement) {
  const Target& target = replacement.target;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = NewTemporaryName(target.name);
    const CleanupRegistry::HeldBack held;
    FilePrimitives::Created created = FilePrimitives::CreateExclusively(target.directory.handle, candidate);
    if (created.file) {
      replacement.file = std::move(created.file);
      replacement.slot = Register(target.directory.handle, candidate);
      replacement.temporary = std::move(candidate);
      return;
    }
    if (!created.name_taken) RaiseRefusedInDirectory(created.error, target);
  }
  RaiseFailure(FailureCode::kTooManyFiles);
}

// Gives the temporary what it has to keep: of the model when there is one,
// else of the old file (open on `old` where it could be), else a new file's.
void KeepAttributes(Replacement& replacement, NativeHandle model, const UniqueHandle& old) {
  const NativeHandle temporary = replacement.file.handle;
  if (model != kNoHandle) {
    FilePrimitives::TakeModelsAttributes(temporary, model);
    replacement.modelled = true;
  } else if (replacement.target.exists) {
    FilePrimitives::KeepOldFilesAttributes(temporary, replacement.target, old.handle);
  } else {
    FilePrimitives::GiveNewFilesAttributes(temporary);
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
// to its end.
bool DigestOf(NativeHandle file, std::uint64_t& digest) {
  digest = kEmptyDigest;
  char buffer[16384];
  std::int64_t offset = 0;
  for (;;) {
    const std::ptrdiff_t count = FilePrimitives::ReadAt(file, offset, buffer, sizeof buffer);
    if (count < 0) return false;
    if (count == 0) return true;
    digest = ExtendDigest(digest, buffer, static_cast<std::size_t>(count));
    offset += count;
  }
}

// --- putting it in place --------------------------------------------------

// In the old file's place, which gives the new one what it has (Windows),
// or, for a file new to its place or one that took a model's access, moved
// there.
FilePrimitives::Placing PutInPlace(const Replacement& replacement) {
  const Target& target = replacement.target;
  if (replacement.expected.exists && !replacement.modelled) {
    return FilePrimitives::ReplaceOld(target.directory.handle, replacement.temporary, target.name,
                                      NewTemporaryName(target.name));
  }
  return FilePrimitives::MoveInPlace(target.directory.handle, replacement.temporary, target.name,
                                     replacement.expected.exists);
}

// Commit's steps; a failure leaves the temporary to Commit's discard.
void SyncCheckAndRename(Replacement& replacement) {
  if (const int error = FilePrimitives::SyncFile(replacement.file.handle); error != 0) {
    RaiseFailure(SystemFailure::ForTransfer(error, true));
  }
  if (const int error = FilePrimitives::CloseFile(replacement.file); error != 0) {
    RaiseFailure(SystemFailure::ForTransfer(error, true));
  }
  TestHook::StopAt("before-rename", replacement.target.name);
  const Target& target = replacement.target;
  // The waits between tries are outside the hold, so that a terminating
  // event (Ctrl+C) ends a run that waits.
  for (int waited_ms = 0;; waited_ms += kHeldRetryMs) {
    {
      const CleanupRegistry::HeldBack held;
      if (!StillInPlace(target, replacement.expected)) {
        RaiseFailure(FailureCode::kPermissionDenied, FailureDetail::kChangedMeanwhile);
      }
      const FilePrimitives::Placing placing = PutInPlace(replacement);
      if (placing.outcome == FilePrimitives::Placed::kDone) {
        Unregister(replacement.slot);
        replacement.slot = -1;
        replacement.temporary.clear();
        break;
      }
      if (placing.outcome == FilePrimitives::Placed::kPlaceTaken) {
        RaiseFailure(FailureCode::kPermissionDenied, FailureDetail::kChangedMeanwhile);
      }
      if (placing.outcome != FilePrimitives::Placed::kHeld || waited_ms >= replacement.held_wait_ms) {
        RaiseRefusedInDirectory(placing.error, target);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kHeldRetryMs));
  }
  FilePrimitives::SyncDirectory(target.directory.handle);
}

}  // namespace

Replacement::Replacement(Replacement&& other) noexcept
    : target(std::move(other.target)),
      file(std::move(other.file)),
      expected(other.expected),
      held_wait_ms(other.held_wait_ms),
      temporary(std::exchange(other.temporary, std::string())),
      slot(std::exchange(other.slot, -1)),
      modelled(other.modelled) {}

Replacement& Replacement::operator=(Replacement&& other) noexcept {
  if (this != &other) {
    Discard(*this);
    target = std::move(other.target);
    file = std::move(other.file);
    expected = other.expected;
    held_wait_ms = other.held_wait_ms;
    temporary = std::exchange(other.temporary, std::string());
    slot = std::exchange(other.slot, -1);
    modelled = other.modelled;
  }
  return *this;
}

Replacement::~Replacement() { Discard(*this); }

std::string TemporaryName(std::string_view name, long pid, const unsigned char (&random)[6]) {
  std::string temporary = ".";
  temporary.append(name).append(".").append(std::to_string(pid)).append(".");
  for (unsigned char byte : random) temporary += kSuffixLetters[byte % kSuffixLetters.size()];
  return temporary;
}

long PidOfTemporary(std::string_view name, std::string_view entry) {
  // ".NAME." then "PID.XXXXXX", or "XXXXXX" in the older form.
  if (entry.size() <= name.size() + 2 || entry[0] != '.' || entry.substr(1, name.size()) != name ||
      entry[name.size() + 1] != '.') {
    return -1;
  }
  const std::string_view rest = entry.substr(name.size() + 2);
  if (IsSuffix(rest)) return 0;
  std::size_t dot = rest.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot > 10 || !IsSuffix(rest.substr(dot + 1))) return -1;
  // Pids fit in 31 bits on both systems (and in a long, which is 32 bits on
  // Windows).
  constexpr long kMaxPid = 2147483647;
  long pid = 0;
  for (char c : rest.substr(0, dot)) {
    if (c < '0' || c > '9' || pid > (kMaxPid - (c - '0')) / 10) return -1;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

FileSnapshot SnapshotOf(NativeHandle file) {
  FileStatus status;
  if (const int error = FilePrimitives::StatusOfFile(file, status); error != 0) {
    RaiseFailure(SystemFailure::ForTransfer(error, false));
  }
  FileSnapshot snapshot = FromStatus(status);
  if (status.kind == FileKind::kPlain && status.size <= kMaxDigestSize) {
    snapshot.digest_known = DigestOf(file, snapshot.digest);
  }
  return snapshot;
}

bool SameFile(const FileSnapshot& snapshot, const FileStatus& status) {
  return snapshot.exists && snapshot.device == status.device && snapshot.file_number == status.file_number;
}

// By its status first, which is all there is to compare for a file whose
// bytes were not known; then by its bytes, read anew.
bool StillInPlace(const Target& target, const FileSnapshot& expected) {
  FileStatus now;
  switch (FilePrimitives::StatusOfEntry(target.directory.handle, target.name, now)) {
    case FilePrimitives::Lookup::kMissing:
      return !expected.exists;
    case FilePrimitives::Lookup::kUnknown:
      return false;
    case FilePrimitives::Lookup::kFound:
      break;
  }
  if (!SameFile(expected, now) || now.size != expected.size) return false;
  if (!expected.digest_known) return now.modified_ns == expected.modified_ns;
  const UniqueHandle file = FilePrimitives::OpenEntryForReading(target.directory.handle, target.name);
  if (!file) return false;
  const FileSnapshot current = SnapshotOf(file.handle);
  return current.device == expected.device && current.file_number == expected.file_number &&
         current.size == expected.size && current.digest_known && current.digest == expected.digest;
}

void CheckReplaceable(const Target& target) {
  if (!target.exists) return;
  const FileStatus& status = target.status;
  // A directory, a device or a FIFO is never replaced by a file.
  if (status.kind != FileKind::kPlain) RaiseFailure(FailureCode::kPathFileAccess);
  if ((status.permissions & 0222) == 0) RaiseFailure(FailureCode::kPermissionDenied, FailureDetail::kReadOnly);
  FilePrimitives::CheckMayReplace(target);
}

void CheckDirectoryWritable(const Target& target) { FilePrimitives::CheckDirectoryWritable(target); }

Replacement Begin(Target target, NativeHandle model) {
  CheckReplaceable(target);
  Replacement replacement;
  replacement.target = std::move(target);
  const Target& place = replacement.target;
  UniqueHandle old;
  if (place.exists) {
    old = FilePrimitives::OpenEntryForReading(place.directory.handle, place.name);
    replacement.expected = old ? SnapshotOf(old.handle) : FromStatus(place.status);
    if (!SameFile(replacement.expected, place.status)) {
      RaiseFailure(FailureCode::kPermissionDenied, FailureDetail::kChangedMeanwhile);
    }
  }
  RemoveStaleTemporaries(place.directory.handle, place.name);
  CreateTemporary(replacement);
  // A failure from here on discards the temporary with `replacement`.
  KeepAttributes(replacement, model, old);
  return replacement;
}

void Commit(Replacement& replacement) {
  try {
    SyncCheckAndRename(replacement);
  } catch (...) {
    Discard(replacement);
    throw;
  }
}

void SweepStaleTemporaries(const Target& target) { RemoveStaleTemporaries(target.directory.handle, target.name); }

void Discard(Replacement& replacement) noexcept {
  if (replacement.temporary.empty() && !replacement.file && replacement.slot < 0) return;
  const CleanupRegistry::HeldBack held;
  replacement.file.Reset();
  if (!replacement.temporary.empty())
    FilePrimitives::RemoveEntry(replacement.target.directory.handle, replacement.temporary);
  replacement.temporary.clear();
  Unregister(replacement.slot);
  replacement.slot = -1;
}

}  // namespace FileReplace
