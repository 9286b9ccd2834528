// DOS-style file names on a POSIX file system. The configuration file names
// the host's files as a DOS board sees them (C:\PCB\CALLER1); on Linux:
//   - a backslash is a slash;
//   - a drive letter X: stands for the directory in $XFRATE_DRIVE_X, as the
//     run's settings found it (MapDrives);
//   - a path component that doesn't exist under its exact name matches a
//     directory entry case-insensitively (the first such entry in byte order).
// Names without a drive are relative to the current directory, or absolute.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "run_settings.h"

namespace DosPath {

// The directories the drive letters stand for from now on: the run's
// settings (run_settings.h), given once by main. Until then no drive is
// mapped.
void MapDrives(const DriveRoots& roots);

// The local path for `name`. Raises RunFailure: "Bad file name or number" for
// an empty name, "Path not found" for a drive with no XFRATE_DRIVE_ variable.
// Missing components are kept as written, so that opening the result fails
// (or creates the file) under the name as given.
std::string MapToLocal(std::string_view name);

// The entry of the directory open on `directory_fd` (O_PATH will do) that
// equals `component` but for case, the first in byte order when several do.
std::optional<std::string> MatchIgnoringCase(int directory_fd, std::string_view component);

// The environment variable that maps `drive` (a letter), e.g. XFRATE_DRIVE_C.
std::string DriveVariable(char drive);

// The drive letter that `name` starts with, in upper case, or 0 for none.
char DriveOf(std::string_view name);
// The directory `drive` (a letter) stands for; empty when its variable is
// unset or empty.
const std::string& DriveRoot(char drive);
bool DriveIsMapped(char drive);

}  // namespace DosPath
