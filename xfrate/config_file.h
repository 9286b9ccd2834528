// XFRATE.CFG: the protocol file's path, then one caller-log path per item for
// log slots 1 to 10. No header and no count; the list ends with the file.
#pragma once

#include "config_file_name.h"
#include "rating_tables.h"
#include "run_place.h"

inline constexpr std::string_view kMissingConfigLine = "The XFRATE.CFG File was not found in current path";

// Reads XFRATE.CFG from `where`: fills the protocol file path, the log slots
// and the node list (each log's last character, or T for a log whose first
// line is a transfer log's), and returns the number of log slots the file filled
// (empty items included).
// Raises RunFailure when the file can't be opened or holds no item at all; a
// later failure just ends the list. Paths beyond the tenth are ignored with
// one warning.
int ReadConfiguration(const RunPlace& where, RunState& state);
