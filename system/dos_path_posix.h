// The case-insensitive lookup of DOS names, for the POSIX walk of names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace DosPath {

// The entry of the directory open on `directory_fd` (O_PATH will do) that
// equals `component` but for case, the first in byte order when several do.
// A read of the directory that fails raises RunFailure (a read's failure).
std::optional<std::string> MatchIgnoringCase(int directory_fd, std::string_view component);

}  // namespace DosPath
