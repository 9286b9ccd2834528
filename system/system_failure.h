// Which failure a system error stands for, for the file operations
// of the field reader and the safe replace. An error is the system's own
// code (errno on POSIX); only the platform's implementation reads it.
#pragma once

#include <string>
#include <string_view>

#include "native_handle.h"
#include "run_failure.h"

namespace SystemFailure {

// An error of opening, creating, renaming or locking `path`; `writing` for an
// open that would create or replace it.
FailureCode ForOpen(int error, const std::string& path, bool writing);
// An error of reading or writing an open file (0: a write that stored
// nothing).
FailureCode ForTransfer(int error, bool writing);

// RunFailure with ForOpen's code and the system's reason: its text for
// `error` and, for a refused access, what the run's user can't do to
// `object` (the file, or the directory that a file is created or renamed
// in), as RefusedTo says it.
[[noreturn]] void RaiseForOpen(int error, const std::string& path, bool writing, const std::string& object);

// Who can't read or write `object`: the run's user by name where the system
// has users that a run may switch between ("running as bbs, who can't read
// it"), else "this user can't write C:\PCB".
std::string RefusedTo(bool writing, const std::string& object);

// The path of the directory open on `directory`, as the system names it
// now; `fallback` when it can't say.
std::string DirectoryPath(NativeHandle directory, const std::string& fallback);

// The directory part of `path` ("." for a bare name, "/" for the root).
std::string DirectoryOf(const std::string& path);

// The system's own text for the error code `error` ("No space left on
// device").
std::string Reason(int error);
// Whether `error` says that this user may not do it (rather than that
// something is missing or in the way).
bool IsAccessRefused(int error);

}  // namespace SystemFailure
