/*
 * Checks that default construction alone gives a run its blank start: zero tables, empty texts,
 * standard speed labels.
 */
#include "rating_tables.h"

#include <gtest/gtest.h>

namespace {

TEST(RatingTablesTest, FreshRunIsAllZeroAndEmpty) {
  const RatingTables tables;
  const RunState state;
  // Starts at 1 because At subtracts 1 before indexing; column 0 would wrap to a huge index.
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
  // Compares labels only; a changed cap would still pass here.
  EXPECT_TRUE(HasStandardLabels(state.speed_columns));
}

}  // namespace
