// The system's exclusive lock on a directory, which FileLock (file_lock.h)
// takes and waits for. The lock goes with its handle, and with the process
// however it ends. Windows locks files, not directories: there the lock is
// on XFRATE.LCK, an empty file that the first run leaves in the directory.
#pragma once

#include <cstdint>
#include <string>

#include "native_handle.h"
#include "path_walk.h"

namespace DirectoryLock {

struct Directory {
  UniqueHandle handle;  // open for locking
  // Which directory: two names for one give the same.
  std::uint64_t device = 0;
  std::uint64_t file_number = 0;
};

// The directory that holds the file found at `place`, open for locking.
// Raises RunFailure (as an open for writing of `place.path`) when it can't
// be opened.
Directory Open(const PathWalk::Target& place);

enum class Attempt { kTaken, kBusy };
// Takes the lock without waiting; kTaken too on a file system that has no
// such locks, where runs are not kept apart. Raises RunFailure (as an open
// for writing of `path`) for any other failure.
Attempt TryTake(const Directory& directory, const std::string& path);

}  // namespace DirectoryLock
