// Where a run's names lead from: the directory that a name without a drive
// or a root starts in, and the directories that the DOS drive letters stand
// for. main makes it once, from the current directory and the drive
// variables (run_settings.h), and hands it to every walk of a name
// (path_walk.h), so that nothing below main depends on the process's current
// directory and a test walks from a scratch directory of its own.
#pragma once

#include <array>
#include <string>

#include "native_handle.h"

// The drive roots by letter, 'A' to 'Z': what XFRATE_DRIVE_A and so on
// hold, empty for a drive not mapped (unset or set empty).
using DriveRoots = std::array<std::string, 26>;

struct RunPlace {
  // The directory, open only to find names in (on Windows only to ask its
  // name); none when it couldn't be opened, and then `open_error` (the
  // system's code) says why: on POSIX every walk from it fails so, as a
  // walk from a current directory that can't be opened does.
  UniqueHandle directory;
  int open_error = 0;
  // Its path as this process names it, in UTF-8: what a name in a message is
  // made absolute with, and on Windows, where the system walks names, what a
  // relative name starts from. Empty when the system gives none.
  std::string path;
  DriveRoots drive_roots;
};

// The process's current directory.
RunPlace CurrentPlace(const DriveRoots& drive_roots);
// The directory at `path` (absolute): a test's or a fuzz target's scratch
// board.
RunPlace PlaceAt(const std::string& path, const DriveRoots& drive_roots = {});

// `local` (a local name, as DosPath::MapToLocal gives it) made absolute from
// `where`, as the messages show a name; as it is when `where` has no path.
std::string AbsolutePath(const RunPlace& where, const std::string& local);
