/*
 * Pins the letter and row arithmetic, also for bytes outside A to Z, and the zero, empty start of
 * a run's tables and state.
 */
#include "rating_tables.h"

#include <gtest/gtest.h>

namespace {

TEST(RatingTablesTest, RowsAndLetters) {
  EXPECT_EQ(RowForLetter('A'), 1);
  EXPECT_EQ(RowForLetter('Z'), 26);
  EXPECT_EQ(RowForLetter('@'), 0);
  EXPECT_EQ(RowForLetter('['), 27);
  EXPECT_EQ(RowForLetter('a'), 33);
  // 0xC4 is 196, and 196 - 64 = 132: the unsigned parameter keeps bytes above 127 from becoming
  // negative rows.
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
  EXPECT_TRUE(HasStandardLabels(state.speed_columns));
}

}  // namespace
