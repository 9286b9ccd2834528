// XFRATE.DAT: the best-rate table and the from-date, carried from run to run.
// 27 lines: rows A to Z as nine free-format numbers each (columns 1 to 9),
// then the from-date text. Read as a stream of items, so any spacing of the
// 234 numbers loads the same table; always written in the canonical layout.
#pragma once

#include <string>

#include "rating_tables.h"

inline constexpr std::string_view kHistoryFileName = "XFRATE.DAT";

// Fills BestTable and the from-date, and seeds the averages: each column's
// mean stored rate (non-zero rates only, rounded half-to-even) enters
// SpeedTotals as one sample. Returns the empty text when the whole history
// was read; otherwise the line telling the sysop what is wrong, and the
// tables must not be saved.
std::string LoadHistory(RatingTables& tables, RunState& state);

// Replaces XFRATE.DAT with BestTable and the from-date. The file is replaced
// only once completely written, so on failure the old one stays; returns the
// empty text, or the line telling the sysop why it could not be saved.
std::string SaveHistory(const RatingTables& tables, const RunState& state);
