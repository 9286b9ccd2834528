/*
 * Settles under which identity a run started as root goes on, or refuses it.
 * TakeBoardUsersIdentity looks at the owner of the run's directory. If that is another user,
 * BecomeOwner looks up the user and the groups, switches the whole process to them and then tests
 * that root is out of reach. If it is root, CheckTrusted examines the board directory and then the
 * trusted files for writers other than root. The result travels back as an Outcome that holds a
 * note, a refusal or neither.
 */
#include "run_identity.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

#include "access_list_posix.h"
#include "native_handle_posix.h"
#include "path_walk.h"
#include "run_failure.h"
#include "system_failure.h"
#include "user_database_posix.h"

namespace RunIdentity {
namespace {

std::string AdviceToRunAs(std::string_view tool) { return "run " + std::string(tool) + " as the board's user"; }

// --- becoming the board's user ---------------------------------------------

std::string UserNote(const std::string& name, uid_t uid, gid_t gid) {
  return "running as " + name + " (uid " + std::to_string(uid) + ", gid " + std::to_string(gid) + ")";
}

// Groups first, while root may still set them; then the group; the user
// last, which gives up root's rights for good.
int SwitchTo(const UserDatabase::User& user, const std::vector<gid_t>& groups) {
  // Each setres call sets the real, effective and saved ids together; a saved id left at 0 would
  // let the process return to root. The chain stops at the first failure, so errno belongs to that
  // call. By then the groups may already be changed, so a caller must not go on after a nonzero
  // result.
  if (setgroups(groups.size(), groups.data()) != 0 || setresgid(user.gid, user.gid, user.gid) != 0 ||
      setresuid(user.uid, user.uid, user.uid) != 0) {
    return errno;
  }
  return 0;
}

// Tries to become root again, which must fail after SwitchTo, and then compares the ids with the
// user's. The user must not be root itself, for whom setuid(0) succeeds; TakeBoardUsersIdentity
// sends only other owners this way. If an attempt succeeds, the process is root again, so the run
// has to be refused.
bool RootRegained(const UserDatabase::User& user) {
  if (setuid(0) == 0 || seteuid(0) == 0) return true;
  return getuid() != user.uid || geteuid() != user.uid || getgid() != user.gid || getegid() != user.gid;
}

Outcome RefusedRun(std::string line) { return {{}, Refused(std::move(line))}; }

// A lookup that failed: memory that ran out is said as such, and only then
// is there nothing to change but to try again.
std::string LookupFailure(UserDatabase::Outcome outcome, int error, std::string_view tool) {
  const std::string reason = UserDatabase::Failure(outcome, error);
  return outcome == UserDatabase::Outcome::kOutOfMemory ? reason : reason + "; " + AdviceToRunAs(tool);
}

// Both lookups come before SwitchTo, so a refusal for either leaves the process's identity as it
// was. The owner is shown by number until the user database has given a name.
Outcome BecomeOwner(uid_t owner, std::string_view tool, const std::string& board) {
  const UserDatabase::UserLookup lookup = UserDatabase::LookUpUser(owner);
  const std::string owned = "The board directory " + board + " belongs to user " + std::to_string(owner);
  if (lookup.outcome == UserDatabase::Outcome::kNoEntry) {
    return RefusedRun(owned + ", who has no entry in the user database; " + AdviceToRunAs(tool));
  }
  if (lookup.outcome != UserDatabase::Outcome::kFound) {
    return RefusedRun(
        owned + ", who can't be looked up in the user database: " + LookupFailure(lookup.outcome, lookup.error, tool));
  }
  const UserDatabase::User& user = lookup.user;
  const UserDatabase::GroupsLookup groups = UserDatabase::GroupsOf(user);
  if (groups.outcome != UserDatabase::Outcome::kFound) {
    return RefusedRun(
        "The groups of " + user.name + ", who owns the board directory " + board +
        ", can't be looked up in the user database: " + LookupFailure(groups.outcome, groups.error, tool));
  }
  if (const int error = SwitchTo(user, groups.groups); error != 0) {
    return RefusedRun("The identity of " + user.name + ", who owns the board directory " + board +
                      ", can't be taken: " + SystemFailure::Reason(error) + "; " + AdviceToRunAs(tool));
  }
  if (RootRegained(user)) {
    return RefusedRun("Root's rights could not be given up for " + user.name + "; " + AdviceToRunAs(tool));
  }
  // For example "running as alice (uid 1002, gid 1002), who owns the board directory /srv/bbs, not
  // as root".
  return {UserNote(user.name, user.uid, user.gid) + ", who owns the board directory " + board + ", not as root", {}};
}

// --- what a run as root may trust -------------------------------------------

std::string WritableByOthersLine(const std::string& what, const std::string& path, const struct stat& status,
                                 std::string_view tool) {
  // An owner other than root comes first, since an owner can set the mode again: a file of uid
  // 1002 gets "chown root", one of root's with mode 0664 gets "chmod go-w".
  const std::string fix = (status.st_uid != 0 ? "chown root " : "chmod go-w ") + path;
  return what + " can be written by users other than root, so a run as root can't trust it: " + fix + ", or " +
         AdviceToRunAs(tool);
}

// The refusal for the directory or file open on `fd`, if it needs one: a
// user other than root may write it (access_list_posix.h), or its access
// can't be told.
std::optional<std::string> Check(int fd, const std::string& what, const std::string& path, std::string_view tool) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return std::nullopt;
  int error = 0;
  const std::optional<AccessList::Access> access = AccessList::AccessOf(fd, status, error);
  // An access list that can't be read counts against the file: the run is refused rather than
  // going on with writers unknown.
  if (!access) {
    return what + " has an access control list that can't be read whole (" + SystemFailure::Reason(error) +
           "), so a run as root can't trust it; " + AdviceToRunAs(tool);
  }
  if (AccessList::Writers(*access).empty()) return std::nullopt;
  return WritableByOthersLine(what, path, status, tool);
}

// Inode numbers are unique only within one device, so both must match.
bool SameFile(int fd, const struct stat& other) {
  struct stat status {};
  return fstat(fd, &status) == 0 && status.st_dev == other.st_dev && status.st_ino == other.st_ino;
}

// A trusted file, and the directory that holds it when that is another
// than the board's (a link leads there). One that can't be found is left to
// the run's own open, which refuses it the same way.
std::optional<std::string> CheckTrustedFile(const RunPlace& where, std::string_view name, const std::string& board,
                                            const struct stat& board_status, std::string_view tool) {
  PathWalk::Target place;
  try {
    place = PathWalk::Find(where, name);
  } catch (const RunFailure&) {
    return std::nullopt;
  }
  if (!place.exists) return std::nullopt;
  const std::string shown(name);
  const UniqueHandle directory(openat(Fd(place.directory), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The board's own directory was checked before the files, so only a different one is examined
  // here.
  if (directory && !SameFile(Fd(directory), board_status)) {
    const std::string path = SystemFailure::DirectoryPath(directory.handle, "the directory that holds " + shown);
    const std::string what =
        path.front() == '/' ? "The directory " + path + " of " + shown : "The directory of " + shown;
    if (auto refusal = Check(Fd(directory), what, path, tool)) return refusal;
  }
  // Opened by name in the directory the walk found. O_NOFOLLOW refuses a link put there since,
  // O_NONBLOCK keeps a FIFO from holding up the open, and O_NOCTTY keeps a terminal from becoming
  // the process's own.
  const UniqueHandle file(
      openat(Fd(place.directory), place.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file) return std::nullopt;
  // With the board /srv/bbs, a relative XFRATE.CFG becomes /srv/bbs/XFRATE.CFG, so the advised
  // command names the file in full.
  const std::string path = place.path.front() == '/' ? place.path : board + "/" + place.path;
  return Check(Fd(file), shown + " at " + path, path, tool);
}

Outcome CheckTrusted(std::string_view tool, std::initializer_list<std::string_view> trusted_files,
                     const RunPlace& where, const std::string& board) {
  // The place's directory is open with O_PATH, which permits no reading; opening "." from it gives
  // a readable descriptor of the same directory without walking its path again.
  const UniqueHandle directory(openat(Fd(where.directory), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat board_status {};
  if (!directory || fstat(Fd(directory), &board_status) != 0) return {};
  // The board comes first because whoever can write a directory can replace the files in it,
  // whatever their own modes. The first refusal ends the checks.
  if (auto refusal = Check(Fd(directory), "The board directory " + board, board, tool)) return RefusedRun(*refusal);
  for (std::string_view name : trusted_files) {
    if (auto refusal = CheckTrustedFile(where, name, board, board_status, tool)) return RefusedRun(*refusal);
  }
  return {};
}

}  // namespace

Outcome TakeBoardUsersIdentity(std::string_view tool, std::initializer_list<std::string_view> trusted_files,
                               const RunPlace& where, const std::string& current_directory) {
  if (geteuid() != 0) return {};
  const std::string board = current_directory.empty() ? std::string(".") : current_directory;
  struct stat status {};
  if (!where.directory || fstat(Fd(where.directory), &status) != 0) {
    return RefusedRun("The current directory can't be examined: " +
                      SystemFailure::Reason(where.directory ? errno : where.open_error));
  }
  // After a switch the trusted files need no check, as the run then has just the owner's rights.
  if (status.st_uid != 0) return BecomeOwner(status.st_uid, tool, board);
  return CheckTrusted(tool, trusted_files, where, board);
}

std::string RunningAs(const Outcome& outcome) {
  if (!outcome.note.empty()) return outcome.note;
  // Also reached by a run that stayed root, whose Outcome has no note.
  return UserNote(UserDatabase::NameOfUser(geteuid()), geteuid(), getegid());
}

}  // namespace RunIdentity
