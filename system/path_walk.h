// Finding a file by its name, one component at a time. Every file the tools
// open is found so: from the run's directory (run_place.h; or /, or a
// drive's directory) each component is looked up in the directory reached so
// far, without following it, and a symbolic link met on the way, the last
// component or any before it, is followed only when it is owned by the user
// running the tool or by root. Another user's link could name any file
// (root's crontab may run the tools in a directory that other users write).
//
// DOS names are mapped in the same walk, as dos_path.h says: a backslash is
// a slash, a drive letter stands for the directory in its XFRATE_DRIVE_
// variable, and a component of the name that doesn't exist under its exact
// name matches an entry that differs from it only in case. The text of a
// link and the drive's directory are taken as they are written.
//
// What the walk finds is the directory that holds the file, open, and the
// file's name in it. Opens, locks and renames go through that directory, so
// a link or a directory swapped in on the way later is never followed.
//
// On Windows the system walks the name: drive letters and "\" are its own
// (a mapped drive still wins), case is the file system's, and links and
// junctions are followed whoever made them, as Windows' access lists bound
// what they can reach. The directory found is held so that it can't be
// renamed or removed meanwhile, and the file's name is its own in it.
//
// So the walk itself is each platform's own, on purpose: POSIX gives no
// call that walks a name by the link rule, so the walk is written out
// component by component there, while on Windows the rule is the system's
// and a walk of ours would only differ from what every other program sees.
// What is the same on both (the DOS name taken apart, the drives mapped) is
// dos_path.h's, and what a walk gives (Target) is the same.
#pragma once

#include <string>
#include <string_view>

#include "file_status.h"
#include "native_handle.h"
#include "run_place.h"

namespace PathWalk {

struct Target {
  std::string path;        // the local name as written, for messages
  UniqueHandle directory;  // the directory that holds the file, open only to find
  std::string name;        // of the file within `directory`, never a link
  bool exists = false;     // false: no file of that name (yet)
  FileStatus status;       // of the existing file
};

// Walks `name` (a DOS-style or POSIX name) from `where`. Raises RunFailure: "Bad file
// name or number" for an empty name, "Bad file name" for a NUL or a link
// text too long, "Path not found" for a missing or unmapped directory on the
// way, a component that is no directory, or a loop of links, "Path/File
// access error" for a directory that can't be searched (the reason names
// it and the run's user), a name that can only be a directory, or a link
// owned by another user (FailureDetail::kForeignLink); what opening the
// run's directory fails with when a walk from it can't start.
Target Find(const RunPlace& where, std::string_view name);

// The same place again, as it is now: the directory that `target` holds
// (its handle duplicated) and the status of the file of that name
// looked up anew. Raises RunFailure ("Permission denied", FailureDetail::
// kChangedMeanwhile) when a link has taken the file's place since.
Target Again(const Target& target);

}  // namespace PathWalk
