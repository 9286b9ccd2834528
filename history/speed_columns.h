// The nine speed columns of a run: the standard nine, or the ones the sysop
// names in XFRATE.SPD (beside XFRATE.CFG), one pair of items a line, a speed
// label as the scanner makes it from a logon line and the column's cap:
//   57600,6000,TELNET
//   28800E,3400
//   SSH,6000
// The k-th pair defines column k; the columns after the last pair are
// unused: blank in the report, never matched, and whatever XFRATE.DAT holds
// in them is kept as it is. A label of capital letters alone names the one
// column for the transfers that carry no speed at all (a transfer log's).
// An item after the cap that ends the cap's line and is not a speed is the
// name the report's head shows for the column; nothing else goes by it.
// Both tools read the file, since the history records which columns its
// rates belong to.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "run_place.h"

inline constexpr int kSpeedColumnCount = 9;

inline constexpr std::string_view kSpeedFileName = "XFRATE.SPD";

// A connection speed with a column in the report. The label is matched byte
// for byte against the scanner's speed label; a rate above the cap is not
// believed for the best-rate table. An empty label is an unused column.
struct SpeedColumn {
  std::string label;
  std::int32_t cap = 0;
  std::string name = {};  // what the report's head shows, when not the label
};

struct SpeedColumns {
  std::array<SpeedColumn, kSpeedColumnCount> column;
  bool from_speed_file = false;  // XFRATE.SPD named them
};

// 300, 1200, 1200E, 2400, 2400E, 4800E, 9600E, 19200E and 38400E, with caps
// of 70 to 2100.
SpeedColumns StandardSpeedColumns();

// Whether the columns carry the standard nine labels in their order (their
// caps may differ): such a set is the one a history without a SPEEDS line
// holds, and the report's head is the standard one.
bool HasStandardLabels(const SpeedColumns& columns);
// Whether both name the same speeds in the same columns; caps don't count.
bool SameLabels(const SpeedColumns& a, const SpeedColumns& b);
// The columns in use: the first ones, for every set that XFRATE.SPD, a
// SPEEDS line or the standard nine give.
int ColumnsInUse(const SpeedColumns& columns);
// Whether `longer` names the speeds of `first` in the same columns, and more
// after them; caps don't count.
bool ExtendsLabels(const SpeedColumns& longer, const SpeedColumns& first);

// The column whose label equals `label` exactly (case and blanks count), or
// 0 when none does; an unused column matches nothing, not even "".
int SpeedColumnForLabel(const SpeedColumns& columns, std::string_view label);
std::int32_t CapForColumn(const SpeedColumns& columns, int column);
bool ColumnInUse(const SpeedColumns& columns, int column);

// What a label may be: a number from 1 to 999999 without leading zeros,
// then "E" for an error-correcting link (the scanner's form, so that it
// can match).
bool IsSpeedLabel(std::string_view text);
// The label of the column for transfers that carry no speed: 1 to 7
// capital letters, such as TELNET, which no logon line's speed can be.
bool IsNoSpeedLabel(std::string_view text);
// Either kind: what a column's label may be.
bool IsColumnLabel(std::string_view text);
// The column whose label is one of letters, or 0 when none is.
int NoSpeedColumn(const SpeedColumns& columns);
// What a column's name may be: 1 to 7 printable ASCII characters, so that
// it fits the head's cell, and no "@", which with the text after it (the
// next cell's too: the cells touch) could form a host's colour code, @X0F.
bool IsColumnName(std::string_view text);

// The labels in use, in column order, separated by blanks.
std::string LabelList(const SpeedColumns& columns);

// How XFRATE.DAT records columns other than the standard nine: one more
// line after its from-date, the item SPEEDS and the nine labels (empty for
// unused columns), e.g. "SPEEDS,57600,57600E,28800E,,,,,,". The line for
// the columns, without its line end.
std::string SpeedsLine(const SpeedColumns& columns);
// Whether the line's first item is SPEEDS.
bool IsSpeedsLine(std::string_view line);
// The labels a SPEEDS line names (caps 0), or nothing when the line is not
// one that XFRATE.SPD could give: 1 to 9 good labels, each once, at most
// one of letters, in the first columns, and no item after the ninth.
std::optional<SpeedColumns> ColumnsFromSpeedsLine(std::string_view line);

// Reads XFRATE.SPD (from `where`) on channel 1 into `columns` when the file exists; without
// it `columns` is left as it is. Throws a refusal (run_failure.h) whose line
// tells the sysop what is wrong with the file and on which line (the columns
// are then unusable); finding the line reads the file once more, on channel 2.
void ReadSpeedColumns(const RunPlace& where, SpeedColumns& columns);
