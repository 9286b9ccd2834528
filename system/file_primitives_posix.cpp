#include "file_primitives.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>
#include <vector>

#include "console_device.h"
#include "directory_listing_posix.h"
#include "file_status_posix.h"
#include "native_handle_posix.h"
#include "run_failure.h"
#include "system_failure.h"
#include "user_database_posix.h"

namespace FilePrimitives {
namespace {

constexpr const char* kAccessAcl = "system.posix_acl_access";

static_assert(NAME_MAX + 1 <= kPreparedNameBytes, "a prepared removal must hold any entry's name");

int OpenDirectoryItself(NativeHandle directory) {
  // The walk's descriptor only finds (O_PATH); listing and syncing need
  // the directory open.
  return openat(Fd(directory), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

Placing Renamed(NativeHandle directory, const std::string& temporary, const std::string& name) {
  if (renameat(Fd(directory), temporary.c_str(), Fd(directory), name.c_str()) == 0) return {};
  return {Placed::kRefused, errno};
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
void CopyExtendedAttributes(int temporary, const AttributeSource& source) {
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
          fsetxattr(temporary, name, value.data(), value.size(), 0) == 0;
      if (!copied && is_acl) RaiseFailure(FailureCode::kPathFileAccess, FailureDetail::kAccessListNotKept);
    }
  }
  if (!had_acl) fremovexattr(temporary, kAccessAcl);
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
void KeepOwnership(int temporary, const FileStatus& old) {
  const auto owner = static_cast<uid_t>(old.owner);
  const auto group = static_cast<gid_t>(old.group);
  if (fchown(temporary, owner, group) == 0 || fchown(temporary, static_cast<uid_t>(-1), group) == 0) return;
  if ((old.permissions & S_IRWXG) != 0) RaiseFailure(FailureCode::kPathFileAccess, FailureDetail::kGroupNotKept);
}

// What `source` and `old` (the old file, or the model) have, in this order:
// attributes while the temporary is still the caller's own, then the owner
// (which may give it away), then the mode (which an owner change may have
// cut, and which sets an ACL's mask to what it was).
void KeepAttributes(int temporary, const AttributeSource& source, const FileStatus& old) {
  CopyExtendedAttributes(temporary, source);
  KeepOwnership(temporary, old);
  if (fchmod(temporary, static_cast<mode_t>(old.permissions)) != 0) {
    RaiseFailure(SystemFailure::ForTransfer(errno, true));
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
[[noreturn]] void RaiseAnotherUsersFile(const PathWalk::Target& target) {
  const auto owner = static_cast<uid_t>(target.status.owner);
  const uid_t runs = geteuid();
  struct stat directory {};
  const uid_t holder = fstat(Fd(target.directory), &directory) == 0 ? directory.st_uid : 0;
  throw Failure(FailureCode::kPathFileAccess, FailureDetail::kAnotherUsersFile,
                UserDatabase::NameOfUser(owner) + " owns it and " + UserDatabase::NameOfUser(runs) +
                    ", who runs this, can't write it: " + FixForAnotherUsersFile(owner, runs, holder));
}

}  // namespace

// --- entries of a directory ------------------------------------------------

UniqueHandle OpenEntryForReading(NativeHandle directory, const std::string& name) {
  return UniqueHandle(openat(Fd(directory), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

Lookup StatusOfEntry(NativeHandle directory, const std::string& name, FileStatus& status) {
  struct stat found {};
  if (fstatat(Fd(directory), name.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? Lookup::kMissing : Lookup::kUnknown;
  }
  status = StatusFrom(found);
  return Lookup::kFound;
}

Created CreateExclusively(NativeHandle directory, const std::string& name) {
  Created created;
  created.file = UniqueHandle(
      openat(Fd(directory), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
  if (!created.file) {
    created.name_taken = errno == EEXIST;
    created.error = errno;
  }
  return created;
}

void RemoveEntry(NativeHandle directory, const std::string& name) noexcept { unlinkat(Fd(directory), name.c_str(), 0); }

std::vector<Entry> EntriesStartingWith(NativeHandle directory, std::string_view prefix) {
  std::vector<Entry> entries;
  DirectoryListing::ForEachName(UniqueHandle(OpenDirectoryItself(directory)), [&](std::string_view name) {
    if (!name.starts_with(prefix)) return;
    Entry entry{.name = std::string(name)};
    struct stat status {};
    if (fstatat(Fd(directory), entry.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return;
    const FileStatus found = StatusFrom(status);
    entry.kind = found.kind;
    entry.modified_ns = found.modified_ns;
    entries.push_back(std::move(entry));
  });
  return entries;
}

Placing ReplaceOld(NativeHandle directory, const std::string& temporary, const std::string& name,
                   const std::string& /*backup*/) {
  return Renamed(directory, temporary, name);
}

Placing MoveInPlace(NativeHandle directory, const std::string& temporary, const std::string& name, bool /*over_old*/) {
  return Renamed(directory, temporary, name);
}

void SyncDirectory(NativeHandle directory) {
  const int fd = OpenDirectoryItself(directory);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

std::string ShownDirectory(const PathWalk::Target& target) {
  return SystemFailure::DirectoryPath(target.directory.handle, SystemFailure::DirectoryOf(target.path));
}

// --- an open file -----------------------------------------------------------

int SyncFile(NativeHandle file) { return fsync(Fd(file)) == 0 ? 0 : errno; }

int CloseFile(UniqueHandle& file) { return close(Fd(file.Release())) == 0 ? 0 : errno; }

int StatusOfFile(NativeHandle file, FileStatus& status) {
  struct stat found {};
  if (fstat(Fd(file), &found) != 0) return errno;
  status = StatusFrom(found);
  return 0;
}

std::ptrdiff_t ReadAt(NativeHandle file, std::int64_t offset, char* into, std::size_t count) {
  for (;;) {
    const ssize_t got = pread(Fd(file), into, count, static_cast<off_t>(offset));
    if (got >= 0) return got;
    if (errno != EINTR) return -errno;
  }
}

// --- what the replacement keeps and who may replace -------------------------

void CheckMayReplace(const PathWalk::Target& target) {
  const FileStatus& status = target.status;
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

void CheckDirectoryWritable(const PathWalk::Target& target) {
  if (faccessat(Fd(target.directory), ".", W_OK | X_OK, AT_EACCESS) != 0) {
    const int error = errno;
    SystemFailure::RaiseForOpen(error, target.path, true, ShownDirectory(target));
  }
}

void KeepOldFilesAttributes(NativeHandle temporary, const PathWalk::Target& target, NativeHandle old_file) {
  const AttributeSource source{Fd(old_file),
                               old_file != kNoHandle
                                   ? std::string()
                                   : "/proc/self/fd/" + std::to_string(Fd(target.directory)) + "/" + target.name};
  KeepAttributes(Fd(temporary), source, target.status);
}

void TakeModelsAttributes(NativeHandle temporary, NativeHandle model) {
  struct stat status {};
  if (fstat(Fd(model), &status) != 0) RaiseFailure(SystemFailure::ForTransfer(errno, true));
  KeepAttributes(Fd(temporary), AttributeSource{Fd(model), {}}, StatusFrom(status));
}

void GiveNewFilesAttributes(NativeHandle temporary) {
  if (fchmod(Fd(temporary), CreationMode()) != 0) RaiseFailure(SystemFailure::ForTransfer(errno, true));
}

// --- the process --------------------------------------------------------------

long CurrentProcessId() { return static_cast<long>(getpid()); }

bool ProcessExists(long pid) {
  if (pid <= 0 || pid > INT_MAX) return false;
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool FillRandom(unsigned char* bytes, std::size_t count) {
  return getrandom(bytes, count, GRND_NONBLOCK) == static_cast<ssize_t>(count);
}

// --- removal by a terminating signal's handler ---------------------------------

bool PrepareRemoval(NativeHandle directory, const std::string& name, PreparedRemoval& removal) {
  if (name.size() >= sizeof removal.name) return false;
  removal.directory = directory;
  std::memcpy(removal.name, name.c_str(), name.size() + 1);
  return true;
}

void RemovePrepared(const PreparedRemoval& removal) noexcept {
  unlinkat(Fd(removal.directory), reinterpret_cast<const char*>(removal.name), 0);
}

}  // namespace FilePrimitives
