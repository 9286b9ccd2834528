// Where in a text file an item stands, by the reader's own line rules: for
// a problem line that tells the sysop which line to edit.
#pragma once

#include <cstdint>

#include "field_reader.h"

// The line (1 for the first) that the item read at `offset` starts on,
// `offset` being what FieldReader::Offset gave before the read (which may
// be the partner of the line end before the item). The file, just opened
// on `channel` for it, is read line by line up to there; the caller closes
// the channel.
int LineOfItem(FieldReader::FileChannel channel, std::uint64_t offset);
