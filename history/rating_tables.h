// The rating tool's data model: the 26 protocol-letter rows, the four rating
// tables and the run's state, with its nine speed columns. Everything here
// lives for one run; only BestTable outlives it, through XFRATE.DAT.
// Columns are numbered 1..9 and rows 1..26 everywhere.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "file_snapshot.h"
#include "speed_columns.h"

inline constexpr int kProtocolRowCount = 26;
inline constexpr int kLogSlotCount = 10;

inline constexpr std::string_view kVersion = "1.0";
inline constexpr std::string_view kVersionDate = "04/20/91";

// Rates in CPS by (column, row); 0 means none. BestTable holds the best rate
// of each letter at each speed; LeaderTable, after the report's marking, the
// best rate at each column's leader and 0 elsewhere.
struct RateGrid {
  std::array<std::array<std::int32_t, kProtocolRowCount>, kSpeedColumnCount> rate{};

  std::int32_t& At(int column, int row) {
    return rate[static_cast<std::size_t>(column - 1)][static_cast<std::size_t>(row - 1)];
  }
  std::int32_t At(int column, int row) const {
    return rate[static_cast<std::size_t>(column - 1)][static_cast<std::size_t>(row - 1)];
  }
};
using BestTable = RateGrid;
using LeaderTable = RateGrid;

// One 64-bit entry per column: sums and sample counts behind the averages
// row. 64 bits so that no log is ever large enough to overflow them.
struct ColumnSums {
  std::array<std::int64_t, kSpeedColumnCount> value{};

  std::int64_t& At(int column) { return value[static_cast<std::size_t>(column - 1)]; }
  std::int64_t At(int column) const { return value[static_cast<std::size_t>(column - 1)]; }
};
using SpeedTotals = ColumnSums;
using SpeedCounts = ColumnSums;

// The four tables, all zero at the start of a run.
struct RatingTables {
  BestTable best;
  LeaderTable leaders;
  SpeedTotals totals;
  SpeedCounts counts;
};

// The run's texts (code page 437 bytes) and its speed columns.
struct RunState {
  std::string version;
  std::string version_date;
  std::string protocol_file_path;                    // item 1 of XFRATE.CFG
  std::array<std::string, kLogSlotCount> log_slots;  // empty: nothing to scan
  std::string node_list;                             // last character and a blank per configured log
  std::string from_date;                             // last item of XFRATE.DAT, shown and written back as is
  // XFRATE.DAT as it was loaded, if it was: the save replaces only that file.
  std::optional<FileSnapshot> loaded_history;
  std::string to_date;      // first 8 characters of the last dated log line
  std::string speed_label;  // current connection's speed; carries across logs
  // The last logon line with a speed couldn't be read: the speed is none
  // (speed_label empty) until a logon line gives one again; carries too.
  bool speed_unreadable = false;
  SpeedColumns speed_columns = StandardSpeedColumns();  // from XFRATE.SPD when there is one
  // Columns that the run uses after the loaded history's last one, where it
  // held only zeros: the save adds them to its SPEEDS line.
  int columns_added = 0;
};

// Character code minus 64; only 1..26 names a row.
int RowForLetter(unsigned char letter);
char LetterForRow(int row);
