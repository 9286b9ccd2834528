// The legend under the report: every entry of the host's protocol-definition
// file as its letter and description. Entries are seven items each (letter,
// type, block size, description, and three flags); only the item count
// matters, not how the items are spread over lines.
#pragma once

#include "rating_tables.h"

// Prints the legend head and one line per whole entry, until the file can't
// be opened or runs out. Closes every file channel: this is the end of a run.
void PrintProtocolLegend(const RunState& state);
