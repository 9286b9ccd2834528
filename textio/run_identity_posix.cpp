#include "run_identity.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "native_handle_posix.h"
#include "path_walk.h"
#include "run_failure.h"
#include "system_failure.h"

namespace RunIdentity {
namespace {

std::string AdviceToRunAs(std::string_view tool) { return "run " + std::string(tool) + " as the board's user"; }

// --- becoming the board's user ---------------------------------------------

struct User {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
};

std::optional<User> UserOf(uid_t uid) {
  std::vector<char> buffer(16384);
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    const int error = getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE && buffer.size() < (std::size_t{1} << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (error != 0 || found == nullptr) return std::nullopt;
    return User{entry.pw_name, entry.pw_uid, entry.pw_gid};
  }
}

constexpr std::size_t kMostGroups = 65536;  // Linux's NGROUPS_MAX

// The user's groups as the user database lists them, the primary one among them.
std::vector<gid_t> GroupsOf(const User& user) {
  std::vector<gid_t> groups(32);
  for (;;) {
    int count = static_cast<int>(groups.size());
    if (getgrouplist(user.name.c_str(), user.gid, groups.data(), &count) >= 0) {
      groups.resize(static_cast<std::size_t>(count));
      return groups;
    }
    if (groups.size() > kMostGroups) return {user.gid};
    groups.resize(static_cast<std::size_t>(count) > groups.size() ? static_cast<std::size_t>(count)
                                                                  : groups.size() * 2);
  }
}

// Groups first, while root may still set them; then the group; the user
// last, which gives up root's rights for good.
int SwitchTo(const User& user) {
  const std::vector<gid_t> groups = GroupsOf(user);
  if (setgroups(groups.size(), groups.data()) != 0 || setresgid(user.gid, user.gid, user.gid) != 0 ||
      setresuid(user.uid, user.uid, user.uid) != 0) {
    return errno;
  }
  return 0;
}

bool RootRegained(const User& user) {
  if (setuid(0) == 0 || seteuid(0) == 0) return true;
  return getuid() != user.uid || geteuid() != user.uid || getgid() != user.gid || getegid() != user.gid;
}

Outcome BecomeOwner(uid_t owner, std::string_view tool, const std::string& board) {
  const std::optional<User> user = UserOf(owner);
  if (!user) {
    return {{},
            Refusal{"The board directory " + board + " belongs to user " + std::to_string(owner) +
                    ", who has no entry in the user database; " + AdviceToRunAs(tool)}};
  }
  if (const int error = SwitchTo(*user); error != 0) {
    return {{},
            Refusal{"The identity of " + user->name + ", who owns the board directory " + board +
                    ", can't be taken: " + SystemFailure::Reason(error) + "; " + AdviceToRunAs(tool)}};
  }
  if (RootRegained(*user)) {
    return {{}, Refusal{"Root's rights could not be given up for " + user->name + "; " + AdviceToRunAs(tool)}};
  }
  return {"running as " + user->name + " (uid " + std::to_string(user->uid) + ", gid " + std::to_string(user->gid) +
              "), who owns the board directory " + board + ", not as root",
          {}};
}

// --- what a run as root may trust -------------------------------------------

// A POSIX access ACL as the kernel keeps it in system.posix_acl_access: a
// version word, then entries of a tag, permissions and an id.
constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr std::uint16_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kGroup = 0x08, kMask = 0x10, kOther = 0x20;
constexpr std::uint16_t kWrite = 0x02;

struct AclEntry {
  std::uint16_t tag;
  std::uint16_t permissions;
  std::uint32_t id;
};

std::vector<AclEntry> AccessAclOf(int fd) {
  char bytes[4096];
  const ssize_t size = fgetxattr(fd, kAccessAcl, bytes, sizeof bytes);
  std::vector<AclEntry> entries;
  for (ssize_t at = 4; size > 4 && at + 8 <= size; at += 8) {
    AclEntry entry{};
    std::memcpy(&entry.tag, bytes + at, 2);
    std::memcpy(&entry.permissions, bytes + at + 2, 2);
    std::memcpy(&entry.id, bytes + at + 4, 4);
    entries.push_back(entry);
  }
  return entries;
}

// Whether a user other than root may write the file open on `fd`: its
// owner, when that is not root (who may change its mode); other users; a
// group other than root's; a named user or group of its ACL, other than
// root, as far as the ACL's mask lets them.
bool OthersMayWrite(int fd, const struct stat& status) {
  if (status.st_uid != 0) return true;
  const std::vector<AclEntry> acl = AccessAclOf(fd);
  if (acl.empty()) return (status.st_mode & S_IWOTH) != 0 || ((status.st_mode & S_IWGRP) != 0 && status.st_gid != 0);
  bool mask_writes = true;
  for (const AclEntry& entry : acl) {
    if (entry.tag == kMask) mask_writes = (entry.permissions & kWrite) != 0;
  }
  for (const AclEntry& entry : acl) {
    if ((entry.permissions & kWrite) == 0 || entry.tag == kUserObj) continue;
    if (entry.tag == kOther) return true;
    const bool not_root = entry.tag == kGroupObj ? status.st_gid != 0 : entry.id != 0;
    if (mask_writes && not_root && (entry.tag == kGroupObj || entry.tag == kUser || entry.tag == kGroup)) return true;
  }
  return false;
}

std::string WritableByOthersLine(const std::string& what, const std::string& path, const struct stat& status,
                                 std::string_view tool) {
  const std::string fix = (status.st_uid != 0 ? "chown root " : "chmod go-w ") + path;
  return what + " can be written by users other than root, so a run as root can't trust it: " + fix + ", or " +
         AdviceToRunAs(tool);
}

// The refusal for the directory or file open on `fd`, if it needs one.
std::optional<std::string> Check(int fd, const std::string& what, const std::string& path, std::string_view tool) {
  struct stat status {};
  if (fstat(fd, &status) != 0 || !OthersMayWrite(fd, status)) return std::nullopt;
  return WritableByOthersLine(what, path, status, tool);
}

bool SameFile(int fd, const struct stat& other) {
  struct stat status {};
  return fstat(fd, &status) == 0 && status.st_dev == other.st_dev && status.st_ino == other.st_ino;
}

// A trusted file, and the directory that holds it when that is another
// than the board's (a link leads there). One that can't be found is left to
// the run's own open, which refuses it the same way.
std::optional<std::string> CheckTrustedFile(std::string_view name, const std::string& board,
                                            const struct stat& board_status, std::string_view tool) {
  PathWalk::Target place;
  try {
    place = PathWalk::Find(name);
  } catch (const RunFailure&) {
    return std::nullopt;
  }
  if (!place.exists) return std::nullopt;
  const std::string shown(name);
  const UniqueHandle directory(openat(Fd(place.directory), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory && !SameFile(Fd(directory), board_status)) {
    const std::string path = SystemFailure::DirectoryPath(directory.handle, "the directory that holds " + shown);
    const std::string what =
        path.front() == '/' ? "The directory " + path + " of " + shown : "The directory of " + shown;
    if (auto refusal = Check(Fd(directory), what, path, tool)) return refusal;
  }
  const UniqueHandle file(
      openat(Fd(place.directory), place.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file) return std::nullopt;
  const std::string path = place.path.front() == '/' ? place.path : board + "/" + place.path;
  return Check(Fd(file), shown + " at " + path, path, tool);
}

Outcome CheckTrusted(std::string_view tool, std::initializer_list<std::string_view> trusted_files,
                     const std::string& board) {
  const UniqueHandle directory(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat board_status {};
  if (!directory || fstat(Fd(directory), &board_status) != 0) return {};
  if (auto refusal = Check(Fd(directory), "The board directory " + board, board, tool)) return {{}, Refusal{*refusal}};
  for (std::string_view name : trusted_files) {
    if (auto refusal = CheckTrustedFile(name, board, board_status, tool)) return {{}, Refusal{*refusal}};
  }
  return {};
}

}  // namespace

Outcome TakeBoardUsersIdentity(std::string_view tool, std::initializer_list<std::string_view> trusted_files,
                               const std::string& current_directory) {
  if (geteuid() != 0) return {};
  const std::string board = current_directory.empty() ? std::string(".") : current_directory;
  struct stat status {};
  if (stat(".", &status) != 0)
    return {{}, Refusal{"The current directory can't be examined: " + SystemFailure::Reason(errno)}};
  if (status.st_uid != 0) return BecomeOwner(status.st_uid, tool, board);
  return CheckTrusted(tool, trusted_files, board);
}

}  // namespace RunIdentity
