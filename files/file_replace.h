// Replacing a file safely. The new bytes go to a temporary file beside the
// target; Commit syncs it and renames it over the target only when it is
// complete, so a failure, a full disk or a kill leaves the old file byte for
// byte or the new one complete, never a mixture.
//
// Which file: the one that PathWalk::Find found (path_walk.h), whose links
// are followed only when they are the running user's or root's. The
// temporary is made, checked and renamed through the handle of the
// directory that holds it, so a link or directory swapped in later is not
// followed.
//
// What the replacement keeps of the old file: its mode, its extended
// attributes (the POSIX access ACL among them), its owner where the user
// may give the file away (root), else at least its group. When even the
// group can't be kept and the mode gives the group access, the replacement
// is refused, so that the file never changes hands. A file with no write bit
// at all is refused for every user, root included, as DOS refuses a
// read-only file. On Windows ReplaceFileW keeps the old file's security and
// attributes (a copy with a model takes the model's access list instead),
// and a file with the read-only attribute is refused.
//
// Lost updates: Commit renames only while the file in place is still the
// one the caller expects (by default the one in place at Begin; see
// file_snapshot.h), with the same identity and content; otherwise nothing is
// written and the newer file stays.
//
// Another program's open handle on the target is no obstacle on POSIX. On
// Windows a program that holds the file open without letting it be deleted
// (a host showing a bulletin to a caller) keeps it from being replaced:
// Commit then fails, or, for a replacement that asks for it
// (held_wait_ms), tries again until that program lets go or the wait is
// over.
//
// Temporaries are named .NAME.PID.XXXXXX, in the target's directory. A run
// ended by a terminating signal while one is pending removes it and then
// dies of the signal, once main has installed the cleanup registry
// (cleanup_registry.h). One left by a process that no longer exists, or
// older than an hour, is removed when the next replacement of that file in
// that directory begins.
//
// A Replacement owns its temporary: one that goes out of scope, or is
// assigned over, before it was committed is discarded (the target stays as
// it is), without a word and without throwing. Only Commit puts it in place.
// The rules are written here once; each system's primitives, and what the
// replacement keeps of the old file on each, are file_primitives.h's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "file_snapshot.h"
#include "file_status.h"
#include "native_handle.h"
#include "path_walk.h"

namespace FileReplace {

// The snapshot of the file open on `file`, from its start; the handle's
// position stays where it is.
FileSnapshot SnapshotOf(NativeHandle file);
bool SameFile(const FileSnapshot& snapshot, const FileStatus& status);

// The file a name stands for, found by PathWalk::Find.
using Target = PathWalk::Target;

// How long the replacement of a file that the host may hold open (the
// bulletin) waits for it, where the system makes it wait.
inline constexpr int kHeldFileWaitMs = 30 * 1000;

struct Replacement {
  Target target;
  UniqueHandle file;      // the temporary, open for writing
  FileSnapshot expected;  // what Commit must find in place
  // Windows: how long Commit tries again while another program holds the
  // target open (0: it fails at once). Ignored elsewhere.
  int held_wait_ms = 0;

  // The replacement's own.
  std::string temporary;  // its name within the target's directory; empty once committed or discarded
  int slot = -1;          // in the signal handlers' list of pending temporaries
  bool modelled = false;  // the temporary has a model's access, not the old file's

  Replacement() = default;
  Replacement(Replacement&& other) noexcept;
  Replacement& operator=(Replacement&& other) noexcept;
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  ~Replacement();
};

// Raises RunFailure for a target that Begin would refuse to replace (a
// directory or device, a read-only file, one this user may not write, a
// group that can't be kept), without touching anything. Another user's
// file that this one may not write is FailureDetail::kAnotherUsersFile, the
// reason naming both users and the fix.
void CheckReplaceable(const Target& target);
// Raises the RunFailure that creating the temporary would, when this user
// may not create and rename files in the target's directory, without
// touching anything: for a file checked long before it is written. (On
// Windows nothing: the access lists have the last word at the create.)
void CheckDirectoryWritable(const Target& target);
// Creates the temporary with what the old file has to keep, after removing
// stale temporaries. Raises RunFailure (nothing left behind) for a target
// that can't be replaced. With a `model` (a file open for reading), the
// temporary gets that file's mode, owner, group and extended attributes
// instead, on the same terms: for a copy that must have the access of the
// file it copies.
Replacement Begin(Target target, NativeHandle model = kNoHandle);
// Syncs the temporary, checks the file in place against `expected`, renames
// the temporary over it and syncs the directory. On failure the temporary is
// removed and RunFailure raised; the file in place stays as it is. Either
// way nothing is left to discard.
void Commit(Replacement& replacement);
// Whether the file in the target's place is the one Commit would expect:
// that of `expected`, with the same bytes (or still none). For a caller
// that predicts a replacement without making it.
bool StillInPlace(const Target& target, const FileSnapshot& expected);
// Removes the stale temporaries of the target's name, as Begin does, without
// replacing it: for a file that not every run replaces, whose leftovers
// another file's replacement sweeps.
void SweepStaleTemporaries(const Target& target);
// Removes the temporary, if any is left; the target stays as it is. What
// the destructor does, for a caller that lets go of it early.
void Discard(Replacement& replacement) noexcept;

// The name of a temporary of `name` for the process `pid`, its suffix
// made of the six `random` bytes.
std::string TemporaryName(std::string_view name, long pid, const unsigned char (&random)[6]);
// The pid in the name of a temporary of `name` (`entry`, a name in its
// directory): 0 for the older form .NAME.XXXXXX, which has none; -1 for an
// entry that is no temporary of `name`.
long PidOfTemporary(std::string_view name, std::string_view entry);

}  // namespace FileReplace
