/*
 * Runs LoadHistory and SaveHistory against real files in temporary directories. Both use a fixed
 * relative file name, so each call is made with the temporary directory as the current one.
 * HistoryBytes builds the exact bytes of a canonical file, which serve as input for loading and as
 * the expected result after saving. Load covers the tests that only read, handing back the message
 * with the filled tables and state.
 */
#include "history_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_files.h"

namespace {

using TestFiles::InDirectory;
using TestFiles::ReadFile;
using TestFiles::TempDir;
using TestFiles::WriteFile;

// Nine zeros of three characters each and CR LF make 29 bytes; a test below counts on that size to
// cut a file after its last row.
const std::string kZeroRow = std::string(" 0  0  0  0  0  0  0  0  0 ") + "\r\n";

// The canonical file: `rows` for A, B, ..., zero rows after them, the date.
std::string HistoryBytes(const std::vector<std::string>& rows, std::string_view date) {
  std::string bytes;
  for (int row = 0; row < kProtocolRowCount; ++row) {
    // Rows are passed without their line ends, and those past the 26th would be dropped.
    bytes += row < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row)] + "\r\n" : kZeroRow;
  }
  return bytes + std::string(date) + "\r\n";
}

struct Loaded {
  std::string problem;
  RatingTables tables;
  RunState state;
};

// Gives LoadHistory freshly made tables, so the totals and counts found afterwards come from the
// file alone.
Loaded Load(const std::string& bytes) {
  TempDir dir;
  WriteFile(dir.File("XFRATE.DAT"), bytes);
  Loaded loaded;
  loaded.problem = InDirectory(dir.path, [&] { return LoadHistory(loaded.tables, loaded.state); });
  // Loading must leave the file's bytes alone, also when it reports a problem. This is an EXPECT
  // because the ASSERT macros can't be used in a function that returns a value.
  EXPECT_EQ(ReadFile(dir.File("XFRATE.DAT")), bytes);
  return loaded;
}

TEST(HistoryFileTest, LoadsZerosWithoutSamples) {
  const Loaded loaded = Load(HistoryBytes({}, "04-16-91"));
  EXPECT_EQ(loaded.problem, "");
  EXPECT_EQ(loaded.state.from_date, "04-16-91");
  for (int column = 1; column <= kSpeedColumnCount; ++column) {
    EXPECT_EQ(loaded.tables.totals.At(column), 0);
    EXPECT_EQ(loaded.tables.counts.At(column), 0);
    for (int row = 1; row <= kProtocolRowCount; ++row) EXPECT_EQ(loaded.tables.best.At(column, row), 0);
  }
}

TEST(HistoryFileTest, SeedsEachColumnWithItsMeanAsOneSample) {
  // Column 1: 101, 102 -> 101.5 -> 102. Column 2: 101, 104 -> 102.5 -> 102.
  // Column 3: 100, 200, 250 -> 183. Column 4: a negative rate counts.
  // Column 5: 300 and -300 sum to 0 and keep their count.
  const Loaded loaded = Load(HistoryBytes({" 101  101  100  -7  300  0  0  0  0 ",
                                           " 102  104  200  0  -300  0  0  0  0 ",
                                           " 0  0  250  0  0  0  0  0  0 "},
                                          "04-16-91"));
  ASSERT_EQ(loaded.problem, "");
  // Columns 1 and 2 together pin the rounding: 101.5 and 102.5 both become 102, where rounding
  // halves up would give 103 for the second. Column 3 is 550 / 3 = 183.33.
  const std::int64_t totals[] = {102, 102, 183, -7, 0, 0, 0, 0, 0};
  const std::int64_t counts[] = {1, 1, 1, 1, 2, 0, 0, 0, 0};
  for (int column = 1; column <= kSpeedColumnCount; ++column) {
    EXPECT_EQ(loaded.tables.totals.At(column), totals[column - 1]) << column;
    EXPECT_EQ(loaded.tables.counts.At(column), counts[column - 1]) << column;
  }
  EXPECT_EQ(loaded.tables.best.At(3, 3), 250);
  EXPECT_EQ(loaded.tables.best.At(4, 1), -7);
}

TEST(HistoryFileTest, SavesTheCanonicalLayoutWhateverWasLoaded) {
  TempDir dir;
  // Any spacing the item rules accept: commas, several numbers a line.
  std::string loose = "1,2,3,4,5,6,7,8,9\r\n";
  // With the nine numbers above, 225 zeros make the 234 rates. A line ends after every 40th zero,
  // so the last 25 stay on an open line, which the CR LF before the date closes.
  for (int i = 0; i < 225; ++i) loose += i % 40 == 39 ? "0\r\n" : "0 ";
  loose += "\r\nday one\r\n";
  WriteFile(dir.File("XFRATE.DAT"), loose);
  RatingTables tables;
  RunState state;
  InDirectory(dir.path, [&] {
    // A failed ASSERT leaves only this lambda: the save is skipped, but the file comparison below
    // still runs.
    ASSERT_EQ(LoadHistory(tables, state), "");
    tables.best.At(3, 26) = 1234;
    // Written as a subtraction because 2147483648 doesn't fit an int; this is the lowest 32-bit
    // value.
    tables.best.At(9, 26) = -2147483647 - 1;
    ASSERT_EQ(SaveHistory(tables, state), "");
  });
  std::vector<std::string> rows(kProtocolRowCount, " 0  0  0  0  0  0  0  0  0 ");
  rows.front() = " 1  2  3  4  5  6  7  8  9 ";
  // A minus sign takes the place of the blank before a number.
  rows.back() = " 0  0  1234  0  0  0  0  0 -2147483648 ";
  EXPECT_EQ(ReadFile(dir.File("XFRATE.DAT")), HistoryBytes(rows, "day one"));
}

TEST(HistoryFileTest, ProblemsNameTheFileAndWhatIsWrong) {
  std::string short_file;
  for (int i = 0; i < 57; ++i) short_file += " 0 ";
  // The large number is the second in row B, so it is rate 9 + 2 = 11 in the message.
  std::string overflow = HistoryBytes({" 0  0  0  0  0  0  0  0  0 ", " 0  99999999999  0  0  0  0  0  0  0 "}, "x");
  const struct {
    std::string_view what;
    std::string bytes;
    std::string problem;
  } cases[] = {
      {"empty", "", "The XFRATE.DAT File is incomplete: it ends after 0 of its 234 rates (file left as it is)"},
      {"short", short_file,
       "The XFRATE.DAT File is incomplete: it ends after 57 of its 234 rates (file left as it is)"},
      {"no from-date", HistoryBytes({}, "").substr(0, 26 * kZeroRow.size()),
       "The XFRATE.DAT File is incomplete: its from-date is missing (file left as it is)"},
      {"a number too large", overflow,
       "The XFRATE.DAT File can't be read at rate 11 of 234: Overflow (file left as it is)"},
      // A file of the right length that holds no numbers (junk, or a text
      // file in its place) would otherwise load as zeros and be overwritten.
      {"no number where a rate belongs", HistoryBytes({" 0  0  0  0 abc 0  0  0  0 "}, "x"),
       "The XFRATE.DAT File can't be read at rate 5 of 234: it holds no number there (file left as it is)"},
      {"binary junk", std::string(2000, '\xFF') + "\r\n" + HistoryBytes({}, "x"),
       "The XFRATE.DAT File can't be read at rate 1 of 234: it holds no number there (file left as it is)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Load also compares the file afterwards, so each case checks that the message's "file left as
    // it is" holds.
    EXPECT_EQ(Load(c.bytes).problem, c.problem);
  }
}

TEST(HistoryFileTest, MissingFilePointsToTheSetupTool) {
  TempDir dir;
  RatingTables tables;
  RunState state;
  // Load can't be used here, since it would create the file first.
  EXPECT_EQ(InDirectory(dir.path, [&] { return LoadHistory(tables, state); }),
            "The XFRATE.DAT File was not found in current path; xfsetup creates it");
  EXPECT_FALSE(TestFiles::FileExists(dir.File("XFRATE.DAT")));
}

TEST(HistoryFileTest, LowerCaseFileIsLoadedAndReplacedInPlace) {
  TempDir dir;
  WriteFile(dir.File("xfrate.dat"), HistoryBytes({" 0  0  0  7  0  0  0  0  0 "}, "04-16-91"));
  RatingTables tables;
  RunState state;
  InDirectory(dir.path, [&] {
    ASSERT_EQ(LoadHistory(tables, state), "");
    tables.best.At(4, 1) = 8;
    ASSERT_EQ(SaveHistory(tables, state), "");
  });
  EXPECT_EQ(ReadFile(dir.File("xfrate.dat")), HistoryBytes({" 0  0  0  8  0  0  0  0  0 "}, "04-16-91"));
  // Where file names are case-sensitive, saving under the upper-case name would leave two
  // histories, with the old rates still in the lower-case one.
  EXPECT_FALSE(TestFiles::FileExists(dir.File("XFRATE.DAT")));
}

}  // namespace
