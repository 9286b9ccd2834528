// DOS-style file names on a POSIX file system. The configuration file names
// the host's files as a DOS board sees them (C:\PCB\CALLER1); on Linux:
//   - a backslash is a slash;
//   - a drive letter X: stands for the directory in $XFRATE_DRIVE_X, as the
//     run's settings found it (the run's place, run_place.h);
//   - a path component that doesn't exist under its exact name matches a
//     directory entry case-insensitively (the first such entry in byte order).
// Names without a drive are relative to the run's directory, or absolute.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "run_place.h"

namespace DosPath {

// The local path for `name`, from `where`. Raises RunFailure: "Bad file name or number" for
// an empty name, "Path not found" for a drive that isn't reachable (below).
// Missing components are kept as written, so that opening the result fails
// (or creates the file) under the name as given.
std::string MapToLocal(const RunPlace& where, std::string_view name);

// A name taken apart by the rules above: where it starts, and the
// components to look up from there, in order.
struct NameParts {
  char drive = 0;                            // its letter in upper case; 0 for none
  bool from_root = false;                    // no drive, and a slash or backslash first
  std::string_view rest;                     // the name after its drive
  std::vector<std::string_view> components;  // of `rest`, without "" and "."
};
// Raises RunFailure as MapToLocal does for a name that has no parts or a
// drive that `drive_roots` leave unreachable.
NameParts Split(const DriveRoots& drive_roots, std::string_view name);

// The environment variable that maps `drive` (a letter), e.g. XFRATE_DRIVE_C.
std::string DriveVariable(char drive);

// The drive letter that `name` starts with, in upper case, or 0 for none.
char DriveOf(std::string_view name);
// The directory `drive` (a letter) stands for; empty when its variable is
// unset or empty.
const std::string& DriveRoot(const DriveRoots& drive_roots, char drive);
bool DriveIsMapped(const DriveRoots& drive_roots, char drive);
// Whether a name on `drive` (a letter) can reach a file at all: its variable
// maps it, or, on Windows only, Windows has a drive of that letter. The
// mapping of names and the warning about unmapped drives both ask this, so
// that a drive is warned about exactly when its names can't be opened.
bool DriveIsReachable(const DriveRoots& drive_roots, char drive);

}  // namespace DosPath
