// The caller-log scanner: follows each caller's connection speed through the
// host's caller logs and turns every completed, error-free transfer into a
// sample for the averages and a candidate for the best-rate table.
//
// Line kinds, by byte-exact keywords (positions counted from 1):
//   - holding "******": a separator, ignored;
//   - "-" at positions 3 and 6: a dated line. Unless it holds "Off" it sets
//     the to-date (its first 8 characters) and, when a "(" or ")" stands at
//     or after position 22, the speed label from the number between them,
//     with "E" appended when ")" follows an "E";
//   - holding "Completed" and "T/E=": a transfer, unless the character after
//     "T/E=" reads as more than 1. Its rate is the number in the five
//     characters after "CPS=", its letter the character after
//     "Completed using ";
//   - anything else: ignored.
#pragma once

#include <string_view>

#include "rating_tables.h"

// Scans the logs of slots 1 to 10 in order, each from its start to its end or
// to its first line that can't be taken apart (the rest of that log is not
// read; what it credited stays). Missing logs are skipped. Never fails.
void ScanCallerLogs(RatingTables& tables, RunState& state);

// Applies one log line to the tables and the to-date and speed label. Raises
// RunFailure for a line that ends the scan of its log.
void ClassifyLine(std::string_view line, RatingTables& tables, RunState& state);
