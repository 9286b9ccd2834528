// The legend under the report: every entry of the host's protocol-definition
// file as its letter and description. Entries are seven items each (letter,
// type, block size, description, and three flags); only the item count
// matters, not how the items are spread over lines. A file that starts with
// a UTF-8 byte-order mark holds UTF-8 text, shown in code page 437 ("?" for
// what the code page lacks).
#pragma once

#include <string>
#include <vector>

#include "rating_tables.h"
#include "run_place.h"

// One entry as the legend shows it: code page 437, neutralised
// (colour_codes.h), as it stands on its line.
struct LegendEntry {
  std::string letter;
  std::string description;
};

// What the legend came to, for the sysop's notes and the web page.
struct LegendReport {
  bool opened = false;
  std::vector<LegendEntry> shown;
  std::string open_failure;  // why the file couldn't be opened, with its detail and reason, as a line tells it
  int entries = 0;
  // The items that every line of a file read to its end held, where that
  // pairs the legend wrongly (older hosts wrote four a line); 0 when the
  // lines held different numbers (entries may span lines), or seven, one,
  // or whole entries. Blank lines don't count.
  int odd_items_per_line = 0;
};

// Prints the legend head and one line per whole entry of the protocol file
// (named from `where`), until the file can't be opened or runs out. Closes
// every file channel: this is the end of a run.
LegendReport PrintProtocolLegend(const RunPlace& where, const RunState& state);

// Throws the refusal that stops the run before anything else is read or
// written when the protocol file is saved as UTF-16 (it is read last, after
// the save).
void RefuseUtf16ProtocolFile(const RunPlace& where, const RunState& state);
