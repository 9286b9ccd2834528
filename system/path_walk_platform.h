// What each platform's walk (path_walk_posix.cpp, path_walk_win32.cpp) gives
// the part of path_walk.h that is the same on both.
#pragma once

#include "file_status.h"
#include "native_handle.h"
#include "path_walk.h"

namespace PathWalk {

// Links a walk follows at most: more is taken for a loop.
inline constexpr int kMaxLinks = 40;

// A second handle on `directory`. Raises "Too many files" when there is none.
UniqueHandle DuplicateDirectory(const UniqueHandle& directory);

// The entry `target.name` of `target.directory` as it is now, itself (a
// link is not followed). Raises RunFailure (the open's failure, naming
// `target.path`) when it can't be looked up.
struct Entry {
  bool exists = false;
  bool is_link = false;  // to another file
  FileStatus status;
};
Entry EntryNow(const Target& target);

}  // namespace PathWalk
