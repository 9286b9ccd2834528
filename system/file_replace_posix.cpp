#include "file_replace.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>
#include <vector>

#include "cleanup_registry.h"
#include "console_device.h"
#include "directory_listing_posix.h"
#include "file_status_posix.h"
#include "native_handle_posix.h"
#include "run_failure.h"
#include "system_failure.h"
#include "test_hook.h"
#include "user_database_posix.h"

namespace FileReplace {
namespace {

constexpr std::int64_t kMaxDigestSize = std::int64_t{16} << 20;  // larger files: identity, size and time only
constexpr time_t kStaleSeconds = 60 * 60;
constexpr int kNameAttempts = 100;
constexpr const char* kAccessAcl = "system.posix_acl_access";

// --- pending temporaries, removed by the signal handlers -----------------

constexpr int kSlotCount = 16;

// Plain data in static storage: all the handler touches.
struct PendingTemporary {
  volatile sig_atomic_t in_use;
  int directory_fd;
  char name[NAME_MAX + 1];
};
PendingTemporary pending[kSlotCount];
int pending_count = 0;
int cleanup_slot = -1;  // RemovePending's, in the cleanup registry while any is pending

// A terminating signal's cleanup. Async-signal-safe: unlinkat only.
void RemovePending() {
  for (PendingTemporary& slot : pending) {
    if (slot.in_use) unlinkat(slot.directory_fd, slot.name, 0);
  }
}

// With the cleanup signals blocked. -1 when every slot is taken: that
// temporary is then left to the next run's cleanup.
int Register(int directory_fd, const std::string& name) {
  for (int i = 0; i < kSlotCount; ++i) {
    PendingTemporary& slot = pending[i];
    if (slot.in_use) continue;
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    slot.directory_fd = directory_fd;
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
// randomness to give yet, mixed from the clock.
std::string NewTemporaryName(const std::string& name) {
  static unsigned counter = 0;
  unsigned char bytes[6];
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t mixed = static_cast<std::uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15ull ^ ++counter;
    for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(mixed >>= 8);
  }
  return TemporaryName(name, getpid(), bytes);
}

bool ProcessExists(long pid) {
  if (pid <= 0 || pid > INT_MAX) return false;
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Temporaries of `name` that a killed run left: its process is gone, or
// the temporary is older than an hour (a pid may have been reused since).
// A read of the directory that fails raises RunFailure.
void RemoveStaleTemporaries(int directory_fd, const std::string& name) {
  const time_t now = time(nullptr);
  UniqueHandle directory(openat(directory_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  DirectoryListing::ForEachName(std::move(directory), [&](std::string_view entry) {
    const long pid = PidOfTemporary(name, entry);
    if (pid < 0) return;
    const std::string temporary(entry);
    struct stat status {};
    if (fstatat(directory_fd, temporary.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)) {
      return;
    }
    if (now - status.st_mtime > kStaleSeconds || (pid > 0 && !ProcessExists(pid))) {
      unlinkat(directory_fd, temporary.c_str(), 0);
    }
  });
}

// A create or rename in the target's directory that the system refused,
// with the directory's own name in the reason.
[[noreturn]] void RaiseRefusedInDirectory(int error, const Target& target) {
  const std::string directory =
      SystemFailure::DirectoryPath(target.directory.handle, SystemFailure::DirectoryOf(target.path));
  SystemFailure::RaiseForOpen(error, target.path, true, directory);
}

// .NAME.PID.XXXXXX, created exclusively and registered for the signal
// handlers in one step.
void CreateTemporary(Replacement& replacement) {
  const Target& target = replacement.target;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = NewTemporaryName(target.name);
    const CleanupRegistry::HeldBack held;
    int fd = openat(Fd(target.directory), candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    S_IRUSR | S_IWUSR);
    if (fd >= 0) {
      replacement.file = UniqueHandle(fd);
      replacement.slot = Register(Fd(target.directory), candidate);
      replacement.temporary = std::move(candidate);
      return;
    }
    if (errno != EEXIST) RaiseRefusedInDirectory(errno, target);
  }
  RaiseFailure(FailureCode::kTooManyFiles);
}

[[noreturn]] void Fail(Replacement& replacement, FailureCode code, std::string_view detail = {}) {
  Discard(replacement);
  RaiseFailure(code, detail);
}

// --- what the replacement keeps -------------------------------------------

mode_t CreationMode() {
  mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// Where the old file's extended attributes are read: its descriptor, or,
// when it can't be opened for reading, its name under the directory's
// descriptor in /proc (without following a link).
struct AttributeSource {
  int fd;
  std::string path;
};

ssize_t ListNames(const AttributeSource& source, char* names, std::size_t size) {
  return source.fd >= 0 ? flistxattr(source.fd, names, size) : llistxattr(source.path.c_str(), names, size);
}

ssize_t GetValue(const AttributeSource& source, const char* name, void* value, std::size_t size) {
  return source.fd >= 0 ? fgetxattr(source.fd, name, value, size) : lgetxattr(source.path.c_str(), name, value, size);
}

// Queries the size, then reads; again when the value grew in between.
template <typename Read>
bool ReadSized(std::vector<char>& bytes, Read read) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    ssize_t size = read(nullptr, 0);
    if (size < 0) return false;
    bytes.resize(static_cast<std::size_t>(size));
    ssize_t got = read(bytes.data(), bytes.size());
    if (got >= 0) {
      bytes.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;
  }
  return false;
}

// Every extended attribute that can be set goes along; the access ACL must,
// or the replacement is refused. One that the temporary inherited from the
// directory's default ACL goes when the old file had none.
void CopyExtendedAttributes(Replacement& replacement, int old_fd) {
  const AttributeSource source{old_fd, old_fd >= 0
                                           ? std::string()
                                           : "/proc/self/fd/" + std::to_string(Fd(replacement.target.directory)) + "/" +
                                                 replacement.target.name};
  std::vector<char> names;
  bool had_acl = false;
  if (ReadSized(names, [&](char* data, std::size_t size) { return ListNames(source, data, size); })) {
    std::vector<char> value;
    for (std::size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
      const char* name = names.data() + at;
      const bool is_acl = std::strcmp(name, kAccessAcl) == 0;
      had_acl = had_acl || is_acl;
      bool copied =
          ReadSized(value, [&](char* data, std::size_t size) { return GetValue(source, name, data, size); }) &&
          fsetxattr(Fd(replacement.file), name, value.data(), value.size(), 0) == 0;
      if (!copied && is_acl) Fail(replacement, FailureCode::kPathFileAccess, FailureDetail::kAccessListNotKept);
    }
  }
  if (!had_acl) fremovexattr(Fd(replacement.file), kAccessAcl);
}

// Whether a file of this user's may get `group`: root's may, and so may a
// member's. (KeepOwnership's fchown has the last word.)
bool MayGiveGroup(gid_t group) {
  if (geteuid() == 0 || getegid() == group) return true;
  const int count = getgroups(0, nullptr);
  std::vector<gid_t> groups(static_cast<std::size_t>(count > 0 ? count : 0));
  if (count <= 0 || getgroups(count, groups.data()) != count) return false;
  return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// Owner and group when allowed (root), else the group alone; when neither
// can be kept and the group has access, the file would change hands: no.
void KeepOwnership(Replacement& replacement, const FileStatus& old) {
  const int fd = Fd(replacement.file);
  const auto owner = static_cast<uid_t>(old.owner);
  const auto group = static_cast<gid_t>(old.group);
  if (fchown(fd, owner, group) == 0 || fchown(fd, static_cast<uid_t>(-1), group) == 0) return;
  if ((old.permissions & S_IRWXG) != 0) Fail(replacement, FailureCode::kPathFileAccess, FailureDetail::kGroupNotKept);
}

// What `old_fd` and `old` (the old file, or the model) have, in this order:
// attributes while the temporary is still the caller's own, then the owner
// (which may give it away), then the mode (which an owner change may have
// cut, and which sets an ACL's mask to what it was).
void KeepAttributes(Replacement& replacement, int old_fd, const FileStatus& old) {
  CopyExtendedAttributes(replacement, old_fd);
  KeepOwnership(replacement, old);
  if (fchmod(Fd(replacement.file), static_cast<mode_t>(old.permissions)) != 0) {
    Fail(replacement, SystemFailure::ForTransfer(errno, true));
  }
}

// --- another user's file --------------------------------------------------

// The fix for a file of `owner`'s that this run, `runs`, may not write, in
// a directory of `holder`'s: the board stays its user's, who is the
// directory's owner, or in a directory of root's the file's owner (else the
// run's own). Giving the file to whoever runs the tool now would shut the
// board's user out.
std::string FixForAnotherUsersFile(uid_t owner, uid_t runs, uid_t holder) {
  const uid_t board = holder != 0 ? holder : owner != 0 ? owner : runs;
  const std::string user = UserDatabase::NameOfUser(board);
  const std::string run_as = "run " + std::string(ConsoleDevice::ProgramName()) + " as " + user;
  if (runs == board) return "chown it to " + user;
  if (owner == board) return run_as;
  return "chown it to " + user + " and " + run_as;
}

// The refusal names both users and that fix.
[[noreturn]] void RaiseAnotherUsersFile(const Target& target) {
  const auto owner = static_cast<uid_t>(target.status.owner);
  const uid_t runs = geteuid();
  struct stat directory {};
  const uid_t holder = fstat(Fd(target.directory), &directory) == 0 ? directory.st_uid : 0;
  throw Failure(FailureCode::kPathFileAccess, FailureDetail::kAnotherUsersFile,
                UserDatabase::NameOfUser(owner) + " owns it and " + UserDatabase::NameOfUser(runs) +
                    ", who runs this, can't write it: " + FixForAnotherUsersFile(owner, runs, holder));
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

// FNV-1a over every byte; false when the file can't be read to its end.
bool DigestOf(int fd, std::uint64_t& digest) {
  digest = kEmptyDigest;
  char buffer[16384];
  off_t offset = 0;
  for (;;) {
    ssize_t count = pread(fd, buffer, sizeof buffer, offset);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    if (count == 0) return true;
    digest = ExtendDigest(digest, buffer, static_cast<std::size_t>(count));
    offset += count;
  }
}

// --- names ----------------------------------------------------------------

void SyncDirectory(int directory_fd) {
  int fd = openat(directory_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);  // best effort: the rename is done either way
  close(fd);
}

}  // namespace

FileSnapshot SnapshotOf(NativeHandle file) {
  struct stat found {};
  if (fstat(Fd(file), &found) != 0) RaiseFailure(SystemFailure::ForTransfer(errno, false));
  const FileStatus status = StatusFrom(found);
  FileSnapshot snapshot = FromStatus(status);
  if (status.kind == FileKind::kPlain && status.size <= kMaxDigestSize)
    snapshot.digest_known = DigestOf(Fd(file), snapshot.digest);
  return snapshot;
}

bool SameFile(const FileSnapshot& snapshot, const FileStatus& status) {
  return snapshot.exists && snapshot.device == status.device && snapshot.file_number == status.file_number;
}

bool StillInPlace(const Target& target, const FileSnapshot& expected) {
  struct stat found {};
  if (fstatat(Fd(target.directory), target.name.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0) {
    return !expected.exists && errno == ENOENT;
  }
  const FileStatus now = StatusFrom(found);
  if (!SameFile(expected, now) || now.size != expected.size) return false;
  if (!expected.digest_known) return now.modified_ns == expected.modified_ns;
  UniqueHandle file(
      openat(Fd(target.directory), target.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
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
  if ((status.permissions & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    RaiseFailure(FailureCode::kPermissionDenied, FailureDetail::kReadOnly);
  }
  if (faccessat(Fd(target.directory), target.name.c_str(), W_OK, AT_EACCESS) != 0) {
    // Such as a file root left in a board directory, once root's run takes
    // the board user's identity, or the board user's file in another's run.
    if (errno == EACCES && status.owner != geteuid()) RaiseAnotherUsersFile(target);
    SystemFailure::RaiseForOpen(errno, target.path, true, target.path);
  }
  if ((status.permissions & S_IRWXG) != 0 && !MayGiveGroup(static_cast<gid_t>(status.group))) {
    RaiseFailure(FailureCode::kPathFileAccess, FailureDetail::kGroupNotKept);
  }
}

void CheckDirectoryWritable(const Target& target) {
  if (faccessat(Fd(target.directory), ".", W_OK | X_OK, AT_EACCESS) != 0) RaiseRefusedInDirectory(errno, target);
}

Replacement Begin(Target target, NativeHandle model_file) {
  CheckReplaceable(target);
  Replacement replacement;
  replacement.target = std::move(target);
  const Target& place = replacement.target;
  UniqueHandle old;
  if (place.exists) {
    const FileStatus& status = place.status;
    old = UniqueHandle(
        openat(Fd(place.directory), place.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    replacement.expected = old ? SnapshotOf(old.handle) : FromStatus(status);
    if (!SameFile(replacement.expected, status)) {
      RaiseFailure(FailureCode::kPermissionDenied, FailureDetail::kChangedMeanwhile);
    }
  }
  RemoveStaleTemporaries(Fd(place.directory), place.name);
  CreateTemporary(replacement);
  try {
    struct stat model {};
    if (model_file != kNoHandle) {
      if (fstat(Fd(model_file), &model) != 0) Fail(replacement, SystemFailure::ForTransfer(errno, true));
      KeepAttributes(replacement, Fd(model_file), StatusFrom(model));
      replacement.modelled = true;
    } else if (place.exists) {
      KeepAttributes(replacement, Fd(old), place.status);
    } else if (fchmod(Fd(replacement.file), CreationMode()) != 0) {
      Fail(replacement, SystemFailure::ForTransfer(errno, true));
    }
  } catch (...) {
    Discard(replacement);
    throw;
  }
  return replacement;
}

void Commit(Replacement& replacement) {
  if (fsync(Fd(replacement.file)) != 0) Fail(replacement, SystemFailure::ForTransfer(errno, true));
  const int fd = Fd(replacement.file.Release());
  if (close(fd) != 0) Fail(replacement, SystemFailure::ForTransfer(errno, true));
  TestHook::StopAt("before-rename", replacement.target.name);
  const Target& target = replacement.target;
  {
    const CleanupRegistry::HeldBack held;
    if (!StillInPlace(target, replacement.expected)) {
      Fail(replacement, FailureCode::kPermissionDenied, FailureDetail::kChangedMeanwhile);
    }
    if (renameat(Fd(target.directory), replacement.temporary.c_str(), Fd(target.directory), target.name.c_str()) != 0) {
      const int error = errno;
      Discard(replacement);
      RaiseRefusedInDirectory(error, target);
    }
    Unregister(replacement.slot);
    replacement.slot = -1;
    replacement.temporary.clear();
  }
  SyncDirectory(Fd(target.directory));
}

void SweepStaleTemporaries(const Target& target) { RemoveStaleTemporaries(Fd(target.directory), target.name); }

void Discard(Replacement& replacement) {
  if (replacement.temporary.empty() && !replacement.file && replacement.slot < 0) return;
  const CleanupRegistry::HeldBack held;
  replacement.file.Reset();
  if (!replacement.temporary.empty()) unlinkat(Fd(replacement.target.directory), replacement.temporary.c_str(), 0);
  replacement.temporary.clear();
  Unregister(replacement.slot);
  replacement.slot = -1;
}

}  // namespace FileReplace
