#include "file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "access_list_posix.h"
#include "file_status_posix.h"
#include "native_handle_posix.h"
#include "run_failure.h"
#include "system_failure.h"
#include "user_database_posix.h"

namespace FileAccess {
namespace {

// The file-system types whose files the kernel makes up when they are read
// (statfs's f_type, as the kernel numbers them).
constexpr std::uint32_t kProcSuperMagic = 0x9fa0;
constexpr std::uint32_t kSysfsMagic = 0x62656572;
constexpr std::uint32_t kDebugfsMagic = 0x64626720;
constexpr std::uint32_t kTracefsMagic = 0x74726163;
constexpr std::uint32_t kSecurityfsMagic = 0x73636673;
constexpr std::uint32_t kCgroupSuperMagic = 0x27e0eb;
constexpr std::uint32_t kCgroup2SuperMagic = 0x63677270;
constexpr std::uint32_t kConfigfsMagic = 0x62656570;
constexpr std::uint32_t kBpfFsMagic = 0xcafe4a11;
constexpr std::uint32_t kPstorefsMagic = 0x6165676c;
constexpr std::uint32_t kEfivarfsMagic = 0xde5e81e4;

// Pseudo-files of the kernel: regular in their mode, but made up when read,
// such as /proc/self/environ, which a process may read of itself whatever
// its user, or a cgroup's memory.stat. Only these few types are refused:
// boards live on every other one (tmpfs, overlay, NFS, CIFS, FUSE, 9p,
// virtiofs).
bool IsKernelFile(int fd) {
  struct statfs system {};
  if (fstatfs(fd, &system) != 0) return true;
  switch (static_cast<std::uint32_t>(system.f_type)) {
    case kProcSuperMagic:
    case kSysfsMagic:
    case kDebugfsMagic:
    case kTracefsMagic:
    case kSecurityfsMagic:
    case kCgroupSuperMagic:
    case kCgroup2SuperMagic:
    case kConfigfsMagic:
    case kBpfFsMagic:
    case kPstorefsMagic:
    case kEfivarfsMagic:
      return true;
    default:
      return false;
  }
}

// Whether `writer` may read a file of `access`: a user with its groups
// where the user database has them.
bool WriterMayRead(const AccessList::Access& access, const AccessList::Principal& writer) {
  if (writer.kind == AccessList::Principal::Kind::kUser) {
    const UserDatabase::UserLookup user = UserDatabase::LookUpUser(static_cast<uid_t>(writer.id));
    if (user.outcome == UserDatabase::Outcome::kFound) {
      const UserDatabase::GroupsLookup groups = UserDatabase::GroupsOf(user.user);
      if (groups.outcome == UserDatabase::Outcome::kFound) {
        const std::vector<std::uint32_t> ids(groups.groups.begin(), groups.groups.end());
        return AccessList::MayUserRead(access, writer.id, ids);
      }
    }
  }
  return AccessList::MayRead(access, writer);
}

// Why a run of root's must not read the file open on `file` (status
// `status`) in `directory`, or nothing. The kernel lets root read
// anything, so any user who may change the directory could have made the
// entry a hard link to a file of root's, which root's run would then show
// in its report or legend. The file is read only where each of those users
// could have read it themselves. Who they are is judged conservatively, as
// the directory's owner and access are now (any user or group that may
// write it, whatever its search bit or sticky bit says). A user is judged
// with the groups the user database gives it, as the kernel would judge a
// login of that user (a log of the host's group, 640, that the board's
// user reads through that group); when they can't be looked up, only what
// lets every user read counts: a wrong refusal costs the sysop a line that
// names the file and a chmod, a wrong read shows root's file to the callers.
std::optional<std::string> WhyDirectorysWritersCantRead(int directory, int file, const struct stat& status) {
  const UniqueHandle opened(openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat directory_status {};
  if (!opened || fstat(Fd(opened), &directory_status) != 0) {
    return "its directory can't be examined: " + SystemFailure::Reason(errno);
  }
  int error = 0;
  const std::optional<AccessList::Access> directory_access = AccessList::AccessOf(Fd(opened), directory_status, error);
  if (!directory_access) {
    return "its directory's access control list can't be read whole: " + SystemFailure::Reason(error);
  }
  const std::vector<AccessList::Principal> writers = AccessList::Writers(*directory_access);
  if (writers.empty()) return std::nullopt;
  const std::optional<AccessList::Access> file_access = AccessList::AccessOf(file, status, error);
  if (!file_access) return "its access control list can't be read whole: " + SystemFailure::Reason(error);
  for (const AccessList::Principal& writer : writers) {
    if (WriterMayRead(*file_access, writer)) continue;
    const std::string who = AccessList::NameOf(writer);
    const bool everyone = writer.kind == AccessList::Principal::Kind::kEveryone;
    const bool group = writer.kind == AccessList::Principal::Kind::kGroup;
    return "the file is in a directory that " + who + " can change, and " +
           (everyone ? "not every user can"
            : group  ? "not every member can"
                     : who + " can't") +
           " read it";
  }
  return std::nullopt;
}

off_t FileSize(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0) RaiseFailure(SystemFailure::ForTransfer(errno, false));
  return status.st_size;
}

// Where data comes at or after `offset`: `size` when only a hole follows,
// `offset` itself when the file system can't tell.
off_t NextData(int fd, off_t offset, off_t size) {
  if (offset >= size) return size;
  const off_t data = lseek(fd, offset, SEEK_DATA);
  if (data >= 0) return std::min(data, size);
  return errno == ENXIO ? size : offset;
}

// Where the data that starts at `offset` ends: at a hole, or at `size`.
off_t DataEnd(int fd, off_t offset, off_t size) {
  const off_t hole = lseek(fd, offset, SEEK_HOLE);
  return hole > offset ? std::min(hole, size) : size;
}

// Up to `count` bytes at `offset` into `buffer`; 0 at the file's end.
ssize_t ReadAt(int fd, char* buffer, off_t offset, off_t count) {
  for (;;) {
    const ssize_t got = pread(fd, buffer, static_cast<std::size_t>(count), offset);
    if (got >= 0) return got;
    if (errno != EINTR) RaiseFailure(SystemFailure::ForTransfer(errno, false));
  }
}

void WriteAt(int fd, const char* bytes, std::size_t count, off_t offset) {
  while (count > 0) {
    const ssize_t done = pwrite(fd, bytes, count, offset);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) RaiseFailure(SystemFailure::ForTransfer(done < 0 ? errno : 0, true));
    bytes += done;
    count -= static_cast<std::size_t>(done);
    offset += done;
  }
}

}  // namespace

// Linux has no sharing modes: a plain read-only open never stops a writer.
OpenFile OpenForReading(const PathWalk::Target& place, Sharing /*sharing*/) {
  // Non-blocking, so that a FIFO named by mistake can't hang the open; only
  // plain files are read (a FIFO, a terminal or /dev/zero would block or
  // never end). Not following a link: one that took the file's place since
  // it was found is refused.
  UniqueHandle file(
      openat(Fd(place.directory), place.name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
  if (!file) {
    // The directory is there: it was found.
    const int error = errno;
    if (error == ENOENT) RaiseFailure(FailureCode::kFileNotFound);
    if (SystemFailure::IsAccessRefused(error)) SystemFailure::RaiseForOpen(error, place.path, false, "it");
    RaiseFailure(SystemFailure::ForOpen(error, place.path, false));
  }
  const int fd = Fd(file);
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || IsKernelFile(fd)) {
    RaiseFailure(FailureCode::kPathFileAccess);
  }
  if (geteuid() == 0) {
    if (std::optional<std::string> why = WhyDirectorysWritersCantRead(Fd(place.directory), fd, status)) {
      throw Failure(FailureCode::kPathFileAccess, {}, std::move(*why));
    }
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return {std::move(file), StatusFrom(status)};
}

std::ptrdiff_t Read(NativeHandle file, char* into, std::size_t count) {
  ssize_t got;
  do {
    got = read(Fd(file), into, count);
  } while (got < 0 && errno == EINTR);
  return got < 0 ? -errno : got;
}

void WriteAll(NativeHandle file, const char* bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t written = write(Fd(file), bytes + done, count - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) RaiseFailure(SystemFailure::ForTransfer(written < 0 ? errno : 0, true));
    done += static_cast<std::size_t>(written);
  }
}

void CopyData(NativeHandle from, NativeHandle to, char* buffer, std::size_t block_size) {
  const int in = Fd(from);
  const int out = Fd(to);
  const off_t base = lseek(out, 0, SEEK_CUR);
  if (base < 0) RaiseFailure(SystemFailure::ForTransfer(errno, true));
  const off_t size = FileSize(in);
  const auto block = static_cast<off_t>(block_size);
  off_t copied_to = 0;
  for (off_t offset = NextData(in, 0, size); offset < size;) {
    const ssize_t count = ReadAt(in, buffer, offset, std::min<off_t>(block, DataEnd(in, offset, size) - offset));
    if (count == 0) break;  // shrunk since: the copy ends where the file does
    WriteAt(out, buffer, static_cast<std::size_t>(count), base + offset);
    copied_to = offset += count;
    offset = NextData(in, offset, size);
    if (offset == size) copied_to = size;  // a hole up to the end
  }
  // A hole at the end is made by the length alone.
  if (ftruncate(out, base + copied_to) != 0 || lseek(out, base + copied_to, SEEK_SET) < 0) {
    RaiseFailure(SystemFailure::ForTransfer(errno, true));
  }
}

bool IsPlainFile(const RunPlace& where, const std::string& path) {
  struct stat status {};
  return fstatat(Fd(where.directory), path.c_str(), &status, 0) == 0 && S_ISREG(status.st_mode);
}

}  // namespace FileAccess
