/*
 * Checks the printed rating report against whole lines of code page 437 text, and MarkLeaders
 * against the table it fills. Most tests set a few cells of otherwise zero tables, print through
 * PrintedReport into a console capture, and pick lines out by position. Those positions rest on
 * the report's order: two head lines and a rule, then two lines for each row shown, then the
 * OVERALL rule, the averages and the bottom rule. Title lines come from PrintTitle and appear only
 * in the tests that call it.
 */
#include "rating_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_capture.h"
#include "cp437_text.h"
#include "speed_columns_of.h"

namespace {

using Cp437Text::FromUtf8;

// The example tables: G and X tie at 2400, the earlier letter leads.
RatingTables ExampleTables() {
  // Leaders stay zero here, as MarkLeaders expects. Columns count from 1, so 4 is 2400, 5 is 2400E
  // and 7 is 9600E under the standard head.
  RatingTables tables;
  tables.best.At(4, RowForLetter('G')) = 232;
  tables.best.At(4, RowForLetter('X')) = 232;
  tables.best.At(5, RowForLetter('X')) = 236;
  tables.best.At(4, RowForLetter('Z')) = 229;
  tables.best.At(7, RowForLetter('Z')) = 1050;
  // Averages come from totals and counts alone, not from the best rates: 692 / 3 is 230.67, shown
  // as 231.
  tables.totals.At(4) = 692;
  tables.counts.At(4) = 3;
  tables.totals.At(5) = 236;
  tables.counts.At(5) = 1;
  tables.totals.At(7) = 1050;
  tables.counts.At(7) = 1;
  return tables;
}

// The speed columns keep their defaults, which print as the standard head; tests for other columns
// replace them.
RunState ExampleState() {
  RunState state;
  state.version = kVersion;
  state.version_date = kVersionDate;
  state.node_list = "1 2 ";
  state.from_date = "04-16-91";
  state.to_date = "04-20-91";
  return state;
}

// Splits at CR LF. Text that ends in a line end gives no empty last line, so counting back from
// the end finds the bottom rule first; a last line left unended is still kept.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Takes the tables by value because printing marks leaders in them; the caller's copy stays
// unmarked and can be printed again.
std::string PrintedReport(RatingTables tables, const RunState& state) {
  ConsoleCapture console;
  PrintRatingReport(tables, state);
  return console.Text();
}

TEST(RatingReportTest, ExampleBoxByteForByte) {
  ConsoleCapture console;
  RatingTables tables = ExampleTables();
  const RunState state = ExampleState();
  PrintTitle(state);
  PrintRatingReport(tables, state);
  const std::string text = console.Text();
  const std::size_t box = text.find('\xDA');  // the top rule's corner
  ASSERT_NE(box, std::string::npos);
  // G leads 2400 because X's equal 232 isn't greater, yet X still leads 2400E with 236.
  // PrintAverages doesn't end its own line: the line end after the AVERAGES row comes from the
  // console writer when the bottom rule's first piece doesn't fit.
  EXPECT_EQ(text.substr(box), FromUtf8(R"(┌───────────────────────────────────────────────────────────────────────┐
│PROTOCOL   BAUD  BEST--RATE          from 04-16-91  to  04-20-91       │
│LETTER     300   1200   1200E  2400  2400E  4800E  9600E  19200E 38400E│
├────────┬──────┬──────┬──────┬──────┬──────┬──────┬──────┬──────┬──────┤
│ G      │      │      │      │( 232)│      │      │      │      │      │
├────────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┤
│ X      │      │      │      │  232 │( 236)│      │      │      │      │
├────────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┤
│ Z      │      │      │      │  229 │      │      │(1050)│      │      │
├────────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┤
│OVERALL ╞══════╪══════╪══════╪══════╪══════╪══════╪══════╪══════╪══════╡
│AVERAGES│      │      │      │  231 │  236 │      │ 1050 │      │      │
╘════════╧══════╧══════╧══════╧══════╧══════╧══════╧══════╧══════╧══════╛
)"));
}

TEST(RatingReportTest, TitleLines) {
  ConsoleCapture console;
  RunState state = ExampleState();
  state.node_list = "1 2 3 4 5 6 7 8 9 0 ";  // ten logs
  PrintTitle(state);
  // The top rule goes out in three pieces, cut after its first and before its last character, and
  // must still arrive as one line.
  EXPECT_EQ(Lines(console.Text()),
            (std::vector<std::string>{
                "       PCBoard  File Transfer CPS  Ratings for Node(s) 1 2 3 4 5 6 7 8 9 0 ",
                "       Best CPS by protocol and link speed, Version 1.0 04/20/91",
                "       The best rate in each speed column is in (parentheses)",
                FromUtf8("┌───────────────────────────────────────────────────────────────────────┐"),
            }));
}

TEST(RatingReportTest, LeaderIsTheFirstLetterWithTheGreatestPositiveRate) {
  // In the third case row 1 is marked with 100, then cleared when row 3 brings 150; row 4's 150
  // only equals the reference and is passed over. The reference starts at 0, so zero and negative
  // rates never lead.
  const struct {
    std::string_view what;
    std::vector<std::int32_t> rates;  // rows A, B, C...
    int leader_row;                   // 0: none
  } cases[] = {
      {"single rate", {0, 0, 120}, 3},
      {"tie goes to the earlier letter", {232, 232}, 1},
      {"a later greater rate takes over", {100, 0, 150, 150, 90}, 3},
      {"all zero", {0, 0, 0}, 0},
      {"negative only", {-5, -1}, 0},
      {"negatives before a positive", {-5, 0, 7}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RatingTables tables;
    for (std::size_t i = 0; i < c.rates.size(); ++i) tables.best.At(6, static_cast<int>(i) + 1) = c.rates[i];
    MarkLeaders(tables);
    for (int row = 1; row <= kProtocolRowCount; ++row) {
      // A leader's cell holds the rate itself, not a flag, and a row that led for a while must be
      // back at 0.
      EXPECT_EQ(tables.leaders.At(6, row), row == c.leader_row ? tables.best.At(6, row) : 0) << "row " << row;
      for (int column : {1, 2, 3, 4, 5, 7, 8, 9}) EXPECT_EQ(tables.leaders.At(column, row), 0);
    }
  }
}

TEST(RatingReportTest, CellsAndRows) {
  RatingTables tables;
  tables.best.At(1, RowForLetter('A')) = 28;          // leader of 300
  tables.best.At(2, RowForLetter('A')) = -12;         // negative: plain cell with its sign
  tables.best.At(9, RowForLetter('A')) = 12345;       // plain, fills five characters
  tables.best.At(8, RowForLetter('B')) = 10000;       // leader too wide for four
  tables.best.At(3, RowForLetter('C')) = 300;         // C sums to 0: not printed
  tables.best.At(4, RowForLetter('C')) = -300;
  tables.best.At(1, RowForLetter('Y')) = 27;          // below A's rate: plain
  tables.best.At(9, RowForLetter('Y')) = 20000;       // leads column 9 past A
  const std::vector<std::string> lines = Lines(PrintedReport(tables, ExampleState()));
  // Drops the two head lines and their rule in front, and the OVERALL rule, averages and bottom
  // rule behind.
  const std::vector<std::string> rows(lines.begin() + 3, lines.end() - 3);
  const std::string rule = FromUtf8("├────────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┤");
  // A leader has four characters between its parentheses, so 10000 comes out as %10000 and makes
  // its cell eight wide, pushing the rest of the row two columns right. A plain rate has five,
  // which 12345 just fills.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      FromUtf8("│ A      │(  28)│  -12 │      │      │      │      │      │      │12345 │"),
                      rule,
                      FromUtf8("│ B      │      │      │      │      │      │      │      │(%10000)│      │"),
                      rule,
                      FromUtf8("│ Y      │   27 │      │      │      │      │      │      │      │(%20000)│"),
                      rule,
                  }));
}

TEST(RatingReportTest, EmptyTablesAndEmptyToDate) {
  // With no rows the head rule is followed directly by the OVERALL rule. The empty date is padded
  // to eight blanks, which keeps the border in place.
  RunState state = ExampleState();
  state.to_date = "";
  const std::string text = PrintedReport(RatingTables{}, state);
  EXPECT_EQ(text, FromUtf8(R"(│PROTOCOL   BAUD  BEST--RATE          from 04-16-91  to                 │
│LETTER     300   1200   1200E  2400  2400E  4800E  9600E  19200E 38400E│
├────────┬──────┬──────┬──────┬──────┬──────┬──────┬──────┬──────┬──────┤
│OVERALL ╞══════╪══════╪══════╪══════╪══════╪══════╪══════╪══════╪══════╡
│AVERAGES│      │      │      │      │      │      │      │      │      │
╘════════╧══════╧══════╧══════╧══════╧══════╧══════╧══════╧══════╧══════╛
)"));
}

TEST(RatingReportTest, HeadLineKeepsItsBorderWhateverTheDates) {
  const struct {
    std::string_view from;
    std::string_view to;
    std::string_view line;  // between "from " and the border: 73 columns while it fits
  } cases[] = {
      {"04-16-91", "04-20-91", "04-16-91  to  04-20-91       "},
      {"", "", "          to                 "},
      {"4-1-91", "4-20-91", "4-1-91    to  4-20-91        "},
      {"04-16-1991", "04-20-91", "04-16-1991  to  04-20-91     "},
      {"April 16th 1991", "04-20-91", "April 16th 1991  to  04-20-91 "},
      {"April 16th, 1991", "04-20-91", "April 16th, 1991  to  04-20-91 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    RunState state = ExampleState();
    state.from_date = c.from;
    state.to_date = c.to;
    const std::string head = Lines(PrintedReport(ExampleTables(), state))[0];
    EXPECT_EQ(head, FromUtf8("│PROTOCOL   BAUD  BEST--RATE          from ") + std::string(c.line) + FromUtf8("│"));
  }
}

TEST(RatingReportTest, Averages) {
  RatingTables tables;
  tables.totals.At(1) = 461;  // 230.5 shows as 231
  tables.counts.At(1) = 2;
  tables.totals.At(2) = 0;  // samples that sum to nothing: blank
  tables.counts.At(2) = 3;
  tables.totals.At(4) = 780;  // every transfer above the cap: no best rate, yet an average
  tables.counts.At(4) = 3;
  tables.totals.At(9) = 6000000000;  // beyond 32 bits
  tables.counts.At(9) = 3000000;
  const std::vector<std::string> lines = Lines(PrintedReport(tables, ExampleState()));
  // Counted from the end, the averages row is the last line but one. A column needs both a total
  // and a count other than zero to show a figure.
  EXPECT_EQ(lines[lines.size() - 2],
            FromUtf8("│AVERAGES│  231 │      │      │  260 │      │      │      │      │ 2000 │"));
}

TEST(RatingReportTest, TheHeadNamesTheBoardsColumns) {
  RunState state = ExampleState();
  // Only the first four columns are in use. Labels outside the standard set stand at the right of
  // a cell seven wide, so 115200E fills its cell and touches 57600.
  state.speed_columns = SpeedColumnsOf({{"300", 70}, {"57600", 6000}, {"115200E", 9999}, {"28800E", 3400}});
  RatingTables tables;
  tables.best.At(2, RowForLetter('Z')) = 5230;
  tables.best.At(4, RowForLetter('Z')) = 3317;
  tables.totals.At(2) = 5230;
  tables.counts.At(2) = 1;
  // Whatever the history holds in an unused column is not shown: B's row
  // has nothing else and is left out.
  tables.best.At(6, RowForLetter('Z')) = 77;
  tables.best.At(9, RowForLetter('B')) = 12;
  const std::vector<std::string> lines = Lines(PrintedReport(tables, state));
  EXPECT_EQ(lines[1], FromUtf8("│LETTER      300  57600115200E 28800E                                   │"));
  EXPECT_EQ(lines[3], FromUtf8("│ Z      │      │(5230)│      │(3317)│      │      │      │      │      │"));
  // The OVERALL rule right after Z's row and its rule shows that B has no row. In the averages
  // below, column 4 stays blank despite its best rate, as it has no total.
  EXPECT_EQ(lines[5], FromUtf8("│OVERALL ╞══════╪══════╪══════╪══════╪══════╪══════╪══════╪══════╪══════╡"));
  EXPECT_EQ(lines[6], FromUtf8("│AVERAGES│      │ 5230 │      │      │      │      │      │      │      │"));

  // The standard labels, from XFRATE.SPD with other caps, give the standard head.
  state.speed_columns = StandardSpeedColumns();
  // Neither the cap nor where the columns came from decides the head's layout, only the labels.
  state.speed_columns.column[0].cap = 29;
  state.speed_columns.from_speed_file = true;
  EXPECT_EQ(Lines(PrintedReport(RatingTables{}, state))[1],
            FromUtf8("│LETTER     300   1200   1200E  2400  2400E  4800E  9600E  19200E 38400E│"));
}

// A name from XFRATE.SPD stands in the head in its column's place, whatever
// the column's label; the column without a speed shows its label.
TEST(RatingReportTest, TheHeadShowsAColumnsName) {
  RunState state = ExampleState();
  state.speed_columns = SpeedColumnsOf({{"57600", 6000, "TELNET"}, {"SSH", 6000}, {"28800E", 3400, "V.34"}});
  EXPECT_EQ(Lines(PrintedReport(RatingTables{}, state))[1],
            FromUtf8("│LETTER   TELNET    SSH   V.34                                          │"));
  state.speed_columns = StandardSpeedColumns();
  // Index 8 is column 9. Its label stays standard, so the other columns keep their standard cells
  // and only this one is set by its name.
  state.speed_columns.column[8].name = "BRIDGE";
  EXPECT_EQ(Lines(PrintedReport(RatingTables{}, state))[1],
            FromUtf8("│LETTER     300   1200   1200E  2400  2400E  4800E  9600E  19200E BRIDGE│"));
}

}  // namespace
