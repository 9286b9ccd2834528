// A directory's entries, read one at a time. readdir returns null both at
// the end of the list and when a read fails, and only errno, cleared before
// the call, tells the two apart. A lookup or a sweep that took a failed
// read for the end would quietly miss every entry after it (as 32-bit
// programs did, reading ext4's 64-bit offsets without large-file reads).
#pragma once

#include <functional>
#include <string_view>

#include "native_handle.h"

namespace DirectoryListing {

// Calls `each` with the name of every entry of the directory open on
// `directory`, which the listing takes over ("." and ".." included, in the
// system's order). A read that fails raises RunFailure: a read's failure
// (SystemFailure::ForTransfer) with the system's reason. False, with
// nothing called, when the directory can't be listed at all (not open, or
// not a directory).
bool ForEachName(UniqueHandle directory, const std::function<void(std::string_view name)>& each);

}  // namespace DirectoryListing
