// One writer at a time: an exclusive lock (directory_lock.h) on the directory
// that holds a file, which both tools take on the history's directory before
// they read or replace it and keep until it is saved. The directory is the
// one where the file's name leads (path_walk.h), links followed: two boards
// whose XFRATE.DAT links to one file lock the same directory, and the run
// reads and replaces the file in the place the lock found (Lock::place),
// not wherever its name may lead later. A second run waits for the first,
// for at most XFRATE_LOCK_WAIT seconds (default 300; 0: not at all).
//
// The lock is the value Acquire returns: held while it lives, given up when
// it goes (or is reset), and with the process however it ends. A second
// lock on a directory this process holds already is busy, as another
// run's would be. On a file system that can't lock directories (some
// network file systems) runs are not kept apart, and the safe replace's
// check before the rename is what still refuses to overwrite a newer file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "directory_lock.h"
#include "path_walk.h"
#include "run_place.h"

namespace FileLock {

inline constexpr const char* kWaitVariable = "XFRATE_LOCK_WAIT";
inline constexpr int kDefaultWaitSeconds = 300;
// How long a run waits before it says so: two runs that overlap briefly
// (a nightly job and a sysop's run) are no news worth a line, which cron
// would mail.
inline constexpr int kQuietWaitSeconds = 10;

// Seconds a run waits for the lock: the setting of XFRATE_LOCK_WAIT
// (run_settings.h) when it holds a whole number (digits only), else the
// default; a value set but not such a number is warned about on standard
// error, once.
int WaitSeconds(const std::optional<std::string>& setting);

// A held lock; moving it hands it on.
struct Lock {
  DirectoryLock::Directory directory;  // the lock goes with its handle
  // Where the lock found the file it was taken for: the file to read and
  // replace while it is held.
  PathWalk::Target place;
};

// Locks the directory that holds the file `name` (a DOS-style or POSIX name,
// found from `where` as the field reader finds it). When another process
// holds it, waits as long as `wait_setting` says (WaitSeconds), and calls
// `on_wait` once (with the seconds it will wait in all) when the wait has
// lasted `quiet_seconds` (0: at once); not at all when the bound is 0 or the
// lock comes sooner. The lock once held; none when the wait passed its
// bound. Raises RunFailure when the name can't be walked (path_walk.h) or
// the directory can't be opened.
std::optional<Lock> Acquire(const RunPlace& where, std::string_view name,
                            const std::optional<std::string>& wait_setting, void (*on_wait)(int seconds),
                            int quiet_seconds);

}  // namespace FileLock
