// The system's side of the safe replacement (file_replace.h, which holds
// its rules): entries of a directory opened, created, listed, renamed and
// removed through the directory's handle, an open file's status, bytes and
// sync, and what a process needs to name its temporaries and tell whose
// they are. Nothing here decides what is replaced when; a failure is
// reported as the system's error code (an int, for system_failure.h) or,
// where a rule of the platform's own refuses, raised as RunFailure.
//
// Where the platforms differ on purpose, the rule is each platform's:
//   - What the replacement keeps of the old file. POSIX has no way to put a
//     new file in an old one's place with its access, so the temporary is
//     given the old file's mode, owner or group and extended attributes (its
//     ACL among them) before the rename, and a group that can't be kept is a
//     refusal. Windows' ReplaceFileW gives the new file the old one's
//     security descriptor, attributes and streams as it replaces it, so the
//     temporary only takes the attributes that some of its implementations
//     leave behind; a copy that must have a model's access takes the model's
//     access list instead and is moved in place.
//   - Who may replace it. POSIX asks the kernel whether this user may write
//     the file, and names both users when another one's file is in the way;
//     Windows asks for the right to delete it, and leaves the directory's
//     access list to say no at the create.
//   - A file held open. Only Windows keeps a file that another program holds
//     open from being replaced; its ReplaceOld and MoveInPlace say so
//     (kHeld), POSIX's never do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "file_status.h"
#include "native_handle.h"
#include "path_walk.h"

namespace FilePrimitives {

// --- entries of a directory ------------------------------------------------

// The entry `name` of `directory` opened for reading, never through a link
// (the link itself or nothing), never waiting on a FIFO; none when it can't be.
UniqueHandle OpenEntryForReading(NativeHandle directory, const std::string& name);

enum class Lookup { kFound, kMissing, kUnknown };
// The status of the entry `name` of `directory`, a link not followed;
// kUnknown when the system can't say (other than that there is none).
Lookup StatusOfEntry(NativeHandle directory, const std::string& name, FileStatus& status);

struct Created {
  UniqueHandle file;        // open for writing, only this user's until given more
  bool name_taken = false;  // an entry of that name exists already
  int error = 0;            // else why it failed
};
// Creates the entry `name` of `directory` as a new file: never one that
// exists, nor through a link.
Created CreateExclusively(NativeHandle directory, const std::string& name);

// Removes the file `name` of `directory`, if it can; never fails otherwise.
void RemoveEntry(NativeHandle directory, const std::string& name) noexcept;

struct Entry {
  std::string name;
  FileKind kind = FileKind::kOther;  // kLink for a link (or a reparse point): not followed
  std::int64_t modified_ns = 0;
};
// The entries of `directory` whose names may start with `prefix` (on
// Windows, whose names match case-insensitively: the caller compares
// exactly), with what they are. None when it can't be listed; a read of it
// that fails part-way raises RunFailure (a read's failure).
std::vector<Entry> EntriesStartingWith(NativeHandle directory, std::string_view prefix);

enum class Placed {
  kDone,
  kPlaceTaken,  // a file took the place where none was expected
  kHeld,        // another program holds the file in place open: it may let go
  kRefused,     // the error says why
};
struct Placing {
  Placed outcome = Placed::kDone;
  int error = 0;
};
// Puts the file `temporary` of `directory` in the place of the existing
// file `name`, which keeps its name and, on Windows, gives the new file its
// security, attributes and streams; meanwhile Windows holds the old file as
// `backup` (a name of the same directory), puts it back on a failure and
// removes it once the new one stands. On POSIX a rename.
Placing ReplaceOld(NativeHandle directory, const std::string& temporary, const std::string& name,
                   const std::string& backup);
// Puts the file `temporary` of `directory` at `name`, over the file there
// when `over_old`, else only where none is (Windows: kPlaceTaken
// otherwise; POSIX renames over whatever stands there). Written through.
Placing MoveInPlace(NativeHandle directory, const std::string& temporary, const std::string& name, bool over_old);
// Writes the directory's entries through, where the system needs it after a
// rename; best effort, as the rename is done either way.
void SyncDirectory(NativeHandle directory);

// The directory that holds `target`, as the system names it now, for a
// message; else as the target's path gives it.
std::string ShownDirectory(const PathWalk::Target& target);

// --- an open file -----------------------------------------------------------

// 0, or the error of writing `file`'s data through to the disk.
int SyncFile(NativeHandle file);
// Closes `file`, which is empty after it: 0, or the error that the close
// reported (data that may not have been written).
int CloseFile(UniqueHandle& file);
// 0, or the error of asking what `file` is.
int StatusOfFile(NativeHandle file, FileStatus& status);
// Up to `count` bytes of `file` from `offset` into `into`: how many (0 at
// its end), or a negative system error code. The handle's position stays
// where it was.
std::ptrdiff_t ReadAt(NativeHandle file, std::int64_t offset, char* into, std::size_t count);

// --- what the replacement keeps and who may replace (see above) -------------

// Raises RunFailure when this user may not replace the existing file at
// `target` (a plain file with a write bit): the platform's own rule.
void CheckMayReplace(const PathWalk::Target& target);
// Raises the RunFailure that creating a file in `target`'s directory would,
// where the system can tell beforehand (POSIX); nothing on Windows.
void CheckDirectoryWritable(const PathWalk::Target& target);
// The temporary open on `temporary` takes what the old file at `target`
// must keep; `old_file` is that file open for reading, or none where it
// couldn't be opened. Raises RunFailure when what must be kept can't be.
void KeepOldFilesAttributes(NativeHandle temporary, const PathWalk::Target& target, NativeHandle old_file);
// The same with the access of `model` (a file open for reading), not the old file's.
void TakeModelsAttributes(NativeHandle temporary, NativeHandle model);
// A temporary for a file that doesn't exist yet: the access a new file of
// this user's gets.
void GiveNewFilesAttributes(NativeHandle temporary);

// --- the process --------------------------------------------------------------

long CurrentProcessId();
// Whether the process `pid` is running (another user's too).
bool ProcessExists(long pid);
// Fills `bytes` from the system's randomness without waiting for it; false
// when it has none to give yet.
bool FillRandom(unsigned char* bytes, std::size_t count);

// --- removal by a terminating signal's handler ---------------------------------

// A file to remove from a terminating signal's handler (cleanup_registry.h),
// where nothing may allocate, convert or wait: made beforehand, in the form
// the system's removal takes as it is. POSIX removes a name under its
// directory's descriptor (unlinkat): the descriptor and the name's bytes.
// Windows removes by path only (DeleteFileW): the whole path in UTF-16.
inline constexpr std::size_t kPreparedNameBytes = 2048;
struct PreparedRemoval {
  NativeHandle directory = kNoHandle;
  alignas(8) unsigned char name[kPreparedNameBytes];  // NUL-terminated, in the system's characters
};
// False when the entry `name` of `directory` can't be prepared (a path too
// long): that file is then left to a later run's sweep.
bool PrepareRemoval(NativeHandle directory, const std::string& name, PreparedRemoval& removal);
// Async-signal-safe: only the system's removal.
void RemovePrepared(const PreparedRemoval& removal) noexcept;

}  // namespace FilePrimitives
