// Which failure message a system error stands for, for the file operations
// of the field reader and the safe replace.
#pragma once

#include <string>
#include <string_view>

namespace SystemFailure {

// An error of opening, creating, renaming or locking `path`; `writing` for an
// open that would create or replace it.
std::string_view ForOpen(int error, const std::string& path, bool writing);
// An error of reading or writing an open file (0: a write that stored
// nothing).
std::string_view ForTransfer(int error, bool writing);

// The directory part of `path` ("." for a bare name, "/" for the root).
std::string DirectoryOf(const std::string& path);

}  // namespace SystemFailure
