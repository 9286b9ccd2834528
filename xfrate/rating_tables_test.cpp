#include "rating_tables.h"

#include <gtest/gtest.h>

namespace {

TEST(RatingTablesTest, SpeedColumnForLabelMatchesExactly) {
  const struct {
    std::string_view label;
    int column;
  } cases[] = {
      {"300", 1},   {"1200", 2},  {"1200E", 3}, {"2400", 4},   {"2400E", 5},   {"4800E", 6},
      {"9600E", 7}, {"19200E", 8}, {"38400E", 9}, {"2400e", 0}, {" 2400", 0},  {"2400 ", 0},
      {"4800", 0},  {"9600", 0},  {"19200", 0}, {"38400", 0}, {"14400E", 0}, {"0", 0},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(SpeedColumnForLabel(c.label), c.column) << '"' << c.label << '"';
}

TEST(RatingTablesTest, CapsByColumn) {
  const std::int32_t caps[] = {70, 125, 135, 250, 300, 960, 1100, 1950, 2100};
  for (int column = 1; column <= kSpeedColumnCount; ++column) {
    EXPECT_EQ(CapForColumn(column), caps[column - 1]) << column;
  }
}

TEST(RatingTablesTest, RowsAndLetters) {
  EXPECT_EQ(RowForLetter('A'), 1);
  EXPECT_EQ(RowForLetter('Z'), 26);
  EXPECT_EQ(RowForLetter('@'), 0);
  EXPECT_EQ(RowForLetter('['), 27);
  EXPECT_EQ(RowForLetter('a'), 33);
  EXPECT_EQ(RowForLetter(0xC4), 132);
  EXPECT_EQ(LetterForRow(1), 'A');
  EXPECT_EQ(LetterForRow(26), 'Z');
}

TEST(RatingTablesTest, FreshRunIsAllZeroAndEmpty) {
  const RatingTables tables;
  const RunState state;
  for (int column = 1; column <= kSpeedColumnCount; ++column) {
    EXPECT_EQ(tables.totals.At(column), 0);
    EXPECT_EQ(tables.counts.At(column), 0);
    for (int row = 1; row <= kProtocolRowCount; ++row) {
      EXPECT_EQ(tables.best.At(column, row), 0);
      EXPECT_EQ(tables.leaders.At(column, row), 0);
    }
  }
  EXPECT_EQ(state.node_list, "");
  EXPECT_EQ(state.to_date, "");
  EXPECT_EQ(state.speed_label, "");
}

}  // namespace
