// XFRATE.DAT as the tools write it, built here on its own (not through the
// tools' writer), so that tests hold the tools to the format itself: rows A
// to Z of nine numbers, each its sign position (a blank, or "-" for a
// negative one), its digits and one blank; then the from-date's line as
// stored; every line ended by CR LF.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace HistoryText {

inline constexpr int kRows = 26;
inline constexpr int kColumns = 9;

// Best rates by [row 0..25][column 0..8].
using Table = std::array<std::array<std::int32_t, kColumns>, kRows>;

// One stored rate: its letter and its column, 1 to 9.
struct Rate {
  char letter;
  int column;
  std::int32_t rate;
};
// Zero but for `rates`.
Table TableOf(const std::vector<Rate>& rates);

// The 26 lines of rates alone.
std::string Rows(const Table& table);
// The whole file: the rows, then `date_line` (the from-date as stored, in
// double quotes where it needs them).
std::string History(const Table& table, std::string_view date_line);
// The file of zeros but for `rates`.
std::string WithRates(const std::vector<Rate>& rates, std::string_view date_line);
// A file whose first rows are `rows` as given (a hand-edited file, say),
// each without its line end; rows of zeros after them, then `date_line`.
std::string WithRows(const std::vector<std::string>& rows, std::string_view date_line);

// The table of a file in the canonical layout (234 numbers apart by blanks
// and line ends, then a from-date); false when `text` isn't one.
bool Parse(const std::string& text, Table& table);

}  // namespace HistoryText
