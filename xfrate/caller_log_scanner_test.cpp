#include "caller_log_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "field_reader.h"
#include "line_index.h"
#include "run_failure.h"
#include "run_place.h"
#include "speed_columns_of.h"
#include "system_failure.h"
#include "test_files.h"

namespace {

// The logs here are named by their whole paths: the run's place, where a
// relative name would lead from, is the root.
const RunPlace& WholePaths() {
  static const RunPlace root = PlaceAt("/");
  return root;
}

// A caller-log line as ReadLine returns it: 62 characters, blank-padded.
std::string Record(std::string_view text) {
  std::string line(text);
  if (line.size() < 62) line.resize(62, ' ');
  return line;
}

constexpr std::string_view kEarlierDate = "03-31-91";

struct LineCase {
  std::string_view what;
  std::string_view label_before;
  std::string line;
  // Expected afterwards:
  bool skipped = false;  // the line can't be taken apart
  std::string_view to_date = kEarlierDate;
  std::string_view label;  // speed label
  int column = 0;          // the column the transfer counted in, 0: none
  std::int64_t added = 0;  // to that column's total (its count grows by 1)
  char letter = 0;         // the row whose best rate became `best`, 0: none
  std::int32_t best = 0;
  bool speed_none = false;  // a logon line's speed that can't be read
};

const LineCase kLineCases[] = {
    {"separator", "2400", std::string(62, '*'), false, kEarlierDate, "2400"},
    {"asterisks win over a date", "2400", Record("04-20-91 ****** (9600E)"), false, kEarlierDate, "2400"},
    {"logon, error-correcting", "2400", Record("04-20-91 (12:30) (1) MARTHA QUILLEN (2400E) SALINA, KS"), false,
     "04-20-91", "2400E"},
    {"logon, plain", "2400E", Record("04-20-91 (12:30) (1) MARTHA QUILLEN (2400) SALINA, KS"), false, "04-20-91",
     "2400"},
    {"logon, no column for plain 9600", "2400E", Record("04-20-91 (13:05) (2) ROY DELACROIX (9600) TAOS, NM"), false,
     "04-20-91", "9600"},
    {"logon, speed beyond the columns", "2400", Record("04-20-91 (13:05) (2) ROY DELACROIX (14400E) TAOS, NM"), false,
     "04-20-91", "14400E"},
    {"logon with (G)", "2400", Record("04-20-91 (13:05) (2) ROY DELACROIX (2400E) (G) TAOS, NM"), false, "04-20-91",
     "2400E"},
    {"blanks inside the speed", "2400", Record("04-20-91 (13:05) (2) ROY DELACROIX (2400 E) TAOS, NM"), false,
     "04-20-91", "2400E"},
    {"logoff holds Off", "2400", Record("04-20-91 (12:46) (1) MARTHA QUILLEN (9600E) Off Normally"), false,
     kEarlierDate, "2400"},
    {"dated, shorter than position 22", "2400", "04-21-91 (00:01)", false, "04-21-91", "2400"},
    {"dated, parentheses only before position 22", "2400", Record("04-21-91 (00:01) (2) LOCAL EVENT"), false,
     "04-21-91", "2400"},
    {"\")\" before \"(\": skipped, no speed", "2400", Record("04-21-91 (09:10) (1) JO BAKER 2400) (WACO, TX"), true,
     "04-21-91", "", 0, 0, 0, 0, true},
    {"\"(\" without \")\": skipped, no speed", "2400", Record("04-21-91 (09:10) (1) JO BAKER (2400 WACO, TX"), true,
     "04-21-91", "", 0, 0, 0, 0, true},
    {"\")\" alone: the speed is read from the line's start", "2400",
     Record("04-21-91 (09:10) (1) JO BAKER 9600E) WACO"), false, "04-21-91", "4E"},
    {"a speed too large: skipped, no speed", "2400", Record("04-21-91 (09:10) (1) JO BAKER (1E10) WACO"), true,
     "04-21-91", "", 0, 0, 0, 0, true},
    {"too short to be dated", "2400", "04-2", false, kEarlierDate, "2400"},
    {"connect string", "2400", Record("      => CONNECT 9600/ARQ"), false, kEarlierDate, "2400"},
    {"transfer", "2400", Record("      (D) SPACEWAR.ZIP  Completed using Z  T/E=0  CPS=229"), false, kEarlierDate,
     "2400", 4, 229, 'Z', 229},
    {"transfer at an error-correcting speed", "2400E",
     Record("      (D) STARMAP.ARC   Completed using X  T/E=0  CPS=236"), false, kEarlierDate, "2400E", 5, 236, 'X',
     236},
    {"batch transfer", "19200E", Record("      (D) ORBITS.ZIP    Completed using G (B)  T/E=0  CPS=1877"), false,
     kEarlierDate, "19200E", 8, 1877, 'G', 1877},
    {"above the cap: counted, not believed", "2400",
     Record("      (D) SPACEWAR.ZIP  Completed using Z  T/E=0  CPS=260"), false, kEarlierDate, "2400", 4, 260},
    {"exactly the cap", "2400", Record("      (D) SPACEWAR.ZIP  Completed using Z  T/E=0  CPS=250"), false,
     kEarlierDate, "2400", 4, 250, 'Z', 250},
    {"two errors: ignored", "2400", Record("      (D) SPACEWAR.ZIP  Completed using Z  T/E=2  CPS=229"), false,
     kEarlierDate, "2400"},
    {"one error passes", "2400", Record("      (D) SPACEWAR.ZIP  Completed using Z  T/E=1  CPS=229"), false,
     kEarlierDate, "2400", 4, 229, 'Z', 229},
    {"blank after T/E= passes", "2400", Record("      (D) SPACEWAR.ZIP  Completed using Z  T/E=   CPS=229"), false,
     kEarlierDate, "2400", 4, 229, 'Z', 229},
    {"nothing after T/E= passes", "2400", "      (D) ZOO.ARC      Completed using X  CPS=200  T/E=", false,
     kEarlierDate, "2400", 4, 200, 'X', 200},
    {"a type mark after T/E=: skipped", "2400", Record("      (D) ZOO.ARC      Completed using X  T/E=%  CPS=200"),
     true, kEarlierDate, "2400"},
    {"a blank inside the rate window joins the digits", "38400E",
     Record("      (D) ZOO.ARC      Completed using X  T/E=0  CPS=235 1"), false, kEarlierDate, "38400E", 9, 2351},
    {"a bad rate: skipped", "2400", Record("      (D) ZOO.ARC      Completed using X  T/E=0  CPS=1.5%"), true,
     kEarlierDate, "2400"},
    {"negative rate", "2400", Record("      (D) ZOO.ARC      Completed using X  T/E=0  CPS=-40"), false, kEarlierDate,
     "2400", 4, -40},
    {"no CPS=: the window starts at position 4", "2400", Record("   123 Completed using X  T/E=0"), false, kEarlierDate,
     "2400", 4, 123, 'X', 123},
    {"speed without a column counts nowhere", "9600",
     Record("      (D) ZOO.ARC      Completed using X  T/E=0  CPS=990"), false, kEarlierDate, "9600"},
    {"no speed seen yet counts nowhere", "", Record("      (D) ZOO.ARC      Completed using X  T/E=0  CPS=200"), false,
     kEarlierDate, ""},
    {"lower-case letter counts in the totals only", "2400",
     Record("      (D) ZOO.ARC      Completed using z  T/E=0  CPS=229"), false, kEarlierDate, "2400", 4, 229},
    {"no \"Completed using \": the letter at position 16", "2400",
     Record("      (U) NEWS.TXT    Completed  T/E=0  CPS=230"), false, kEarlierDate, "2400", 4, 230, 'T', 230},
    {"no letter position: skipped before counting", "2400", "Completed T/E=0", true, kEarlierDate, "2400"},
    {"aborted", "2400", Record("      (D) SPACEWAR.ZIP  Aborted using Z  T/E=0  CPS=229"), false, kEarlierDate, "2400"},
    {"Completed without T/E=", "2400", Record("      (D) SPACEWAR.ZIP  Completed using Z  CPS=229"), false,
     kEarlierDate, "2400"},
    {"batch summary", "2400", Record("      Batch Dnld: 1  Bytes: 76526  Avg. CPS: 1877"), false, kEarlierDate, "2400"},
};

TEST(CallerLogScannerTest, ClassifiesLines) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.what);
    RatingTables tables;
    RunState state;
    state.to_date = kEarlierDate;
    state.speed_label = c.label_before;
    EXPECT_EQ(!ClassifyLine(c.line, tables, state), c.skipped);
    EXPECT_EQ(state.to_date, c.to_date);
    EXPECT_EQ(state.speed_label, c.label);
    EXPECT_EQ(state.speed_unreadable, c.speed_none);
    for (int column = 1; column <= kSpeedColumnCount; ++column) {
      EXPECT_EQ(tables.totals.At(column), column == c.column ? c.added : 0) << "column " << column;
      EXPECT_EQ(tables.counts.At(column), column == c.column ? 1 : 0) << "column " << column;
      for (int row = 1; row <= kProtocolRowCount; ++row) {
        const bool credited = column == c.column && c.letter != 0 && row == RowForLetter(static_cast<unsigned char>(c.letter));
        EXPECT_EQ(tables.best.At(column, row), credited ? c.best : 0)
            << "column " << column << " letter " << LetterForRow(row);
      }
    }
  }
}

// A transfer log's lines, on a board whose second column takes the
// transfers without a speed (cap 6000) and whose caller had logged on at
// 2400: each counts at that column, never at the caller's speed, which stays.
struct TransferLogCase {
  std::string_view what;
  std::string_view line;
  bool skipped = false;
  std::string_view to_date = kEarlierDate;
  std::int64_t added = -1;  // to the column's total (its count grows by 1); -1: nothing counted
  char letter = 0;          // the row whose best rate became `best`, 0: none
  std::int32_t best = 0;
};

const TransferLogCase kTransferLogCases[] = {
    {"a download", "(D),JOHN DOE,08-14-2026,21:05,GAME.ZIP,Z,0,1150", false, "08-14-26", 1150, 'Z', 1150},
    {"an upload with one error", "(U),ANNA REYES,09-02-2026,07:40,NOTES.TXT,X,1,980", false, "09-02-26", 980, 'X', 980},
    {"a comma in the user's name", "(D),DOE, JOHN,08-14-2026,21:05,GAME.ZIP,Z,0,1150", false, "08-14-26", 1150, 'Z',
     1150},
    {"a comma in the file's name", "(D),JOHN DOE,08-14-2026,21:05,GAME,V2.ZIP,Y,0,1210", false, "08-14-26", 1210, 'Y',
     1210},
    {"commas in both", "(U),LEE, AMOS,12-31-2025,23:59,A,B.TXT,G,0,3300", false, "12-31-25", 3300, 'G', 3300},
    {"a date in the user's name is no date field", "(D),CLASS OF 01-02-1990,08-14-2026,21:05,GAME.ZIP,Z,0,1150", false,
     "08-14-26", 1150, 'Z', 1150},
    {"no user", "(D),,08-14-2026,21:05,GAME.ZIP,Z,0,1150", false, "08-14-26", 1150, 'Z', 1150},
    {"two errors count nowhere, the date counts", "(D),JOHN DOE,08-15-2026,21:05,GAME.ZIP,Z,2,1150", false, "08-15-26"},
    {"above the cap: counted, not believed", "(D),JOHN DOE,08-14-2026,21:05,FAQ.TXT,Z,0,7104", false, "08-14-26", 7104},
    {"exactly the cap", "(D),JOHN DOE,08-14-2026,21:05,FAQ.TXT,Z,0,6000", false, "08-14-26", 6000, 'Z', 6000},
    {"a longer code counts in the averages only", "(D),JOHN DOE,08-14-2026,21:05,GAME.ZIP,ZAP,0,2800", false,
     "08-14-26", 2800},
    {"a digit code counts in the averages only", "(D),JOHN DOE,08-14-2026,21:05,GAME.ZIP,8,0,3100", false, "08-14-26",
     3100},
    {"a lower-case code counts in the averages only", "(D),JOHN DOE,08-14-2026,21:05,GAME.ZIP,z,0,3100", false,
     "08-14-26", 3100},
    {"no CPS: skipped", "(D),JOHN DOE,08-14-2026,21:05,GAME.ZIP,Z,0", true},
    {"no code: skipped", "(D),JOHN DOE,08-14-2026,21:05,GAME.ZIP,,0,1150", true},
    {"a blank after the CPS: skipped", "(D),JOHN DOE,08-14-2026,21:05,GAME.ZIP,Z,0,1150 ", true},
    {"a negative CPS: skipped", "(D),JOHN DOE,08-14-2026,21:05,GAME.ZIP,Z,0,-5", true},
    {"a CPS past 32 bits: skipped", "(D),JOHN DOE,08-14-2026,21:05,GAME.ZIP,Z,0,99999999999", true},
    {"a short year: skipped", "(D),JOHN DOE,08-14-26,21:05,GAME.ZIP,Z,0,1150", true},
    {"a time with a point: skipped", "(U),JOHN DOE,08-14-2026,21.05,GAME.ZIP,Z,0,1150", true},
    {"the time before the date: skipped", "(D),JOHN DOE,21:05,08-14-2026,GAME.ZIP,Z,0,1150", true},
    {"only the direction: skipped", "(D),", true},
    {"another direction is no transfer log's", "(X),JOHN DOE,08-14-2026,21:05,GAME.ZIP,Z,0,1150"},
    {"no comma after the direction", "(D) JOHN DOE,08-14-2026,21:05,GAME.ZIP,Z,0,1150"},
    {"a blank first", " (D),JOHN DOE,08-14-2026,21:05,GAME.ZIP,Z,0,1150"},
};

TEST(CallerLogScannerTest, ClassifiesTransferLogLines) {
  for (const TransferLogCase& c : kTransferLogCases) {
    SCOPED_TRACE(c.what);
    RatingTables tables;
    RunState state;
    state.speed_columns = SpeedColumnsOf({{"2400", 250}, {"TELNET", 6000}});
    state.to_date = kEarlierDate;
    state.speed_label = "2400";
    EXPECT_EQ(!ClassifyLine(c.line, tables, state), c.skipped);
    EXPECT_EQ(state.to_date, c.to_date);
    EXPECT_EQ(state.speed_label, "2400");
    EXPECT_FALSE(state.speed_unreadable);
    EXPECT_EQ(tables.totals.At(1) + tables.counts.At(1), 0);
    EXPECT_EQ(tables.totals.At(2), std::max<std::int64_t>(c.added, 0));
    EXPECT_EQ(tables.counts.At(2), c.added < 0 ? 0 : 1);
    for (int row = 1; row <= kProtocolRowCount; ++row) {
      const bool credited = c.letter != 0 && row == RowForLetter(static_cast<unsigned char>(c.letter));
      EXPECT_EQ(tables.best.At(2, row), credited ? c.best : 0) << "letter " << LetterForRow(row);
    }
  }
}

// Without a column for them a transfer log's transfers count nowhere; the
// date still counts, and the speed a caller log left stays for the next.
TEST(CallerLogScannerTest, ATransferLogOnABoardWithoutItsColumnGivesOnlyTheDate) {
  RatingTables tables;
  RunState state;
  state.speed_label = "2400";
  EXPECT_TRUE(ClassifyLine("(D),JOHN DOE,08-14-2026,21:05,GAME.ZIP,Z,0,229", tables, state));
  EXPECT_EQ(state.to_date, "08-14-26");
  EXPECT_EQ(state.speed_label, "2400");
  EXPECT_TRUE(tables.best.rate == RatingTables{}.best.rate && tables.counts.value == RatingTables{}.counts.value &&
              tables.totals.value == RatingTables{}.totals.value);
}

// Each standard column credits a rate at its cap and rejects one above it,
// to the row of the letter that the transfer names: a wrong cap, or ">="
// for ">", changes the table. Letters outside A to Z have no row; every
// transfer counts in the averages.
TEST(CallerLogScannerTest, EachColumnCreditsItsCapAndRejectsOneMore) {
  const struct {
    std::string_view speed;  // as the logon line shows it
    int column;
    std::int32_t cap;
  } cases[] = {
      {"300", 1, 70},    {"1200", 2, 125},   {"1200E", 3, 135},   {"2400", 4, 250},    {"2400E", 5, 300},
      {"4800E", 6, 960}, {"9600E", 7, 1100}, {"19200E", 8, 1950}, {"38400E", 9, 2100},
  };
  const auto transfer = [](char letter, std::int32_t rate) {
    return Record("      (D) SWEEP.ZIP     Completed using " + std::string(1, letter) +
                  "  T/E=0  CPS=" + std::to_string(rate));
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    RatingTables tables;
    RunState state;
    for (const std::string& line : {
             Record("05-08-91 (10:00) (3) CAP TESTER (" + std::string(c.speed) + ") TESTVILLE, KS"),
             transfer('A', c.cap),
             transfer('Z', c.cap - 1),
             transfer('Y', c.cap + 1),
             transfer('@', c.cap),
             transfer('[', c.cap),
             transfer('a', c.cap),
         }) {
      ClassifyLine(line, tables, state);
    }
    for (int column = 1; column <= kSpeedColumnCount; ++column) {
      EXPECT_EQ(tables.totals.At(column), column == c.column ? 6 * c.cap : 0) << "column " << column;
      EXPECT_EQ(tables.counts.At(column), column == c.column ? 6 : 0) << "column " << column;
      for (int row = 1; row <= kProtocolRowCount; ++row) {
        const std::int32_t best = column != c.column ? 0 : row == 1 ? c.cap : row == 26 ? c.cap - 1 : 0;
        EXPECT_EQ(tables.best.At(column, row), best) << "column " << column << " row " << row;
      }
    }
  }
}

TEST(CallerLogScannerTest, BestRateIsTheHighestWhateverTheOrder) {
  RatingTables tables;
  RunState state;
  const int z = RowForLetter('Z');
  const int x = RowForLetter('X');
  tables.best.At(4, x) = 240;  // from the history
  for (const char* line : {
           "04-20-91 (12:30) (1) MARTHA QUILLEN (2400) SALINA, KS",
           "      (D) SPACEWAR.ZIP  Completed using Z  T/E=0  CPS=200",
           "      (D) SPACEWAR.ZIP  Completed using Z  T/E=0  CPS=180",
           "      (D) STARMAP.ARC   Completed using X  T/E=0  CPS=230",
       }) {
    ClassifyLine(Record(line), tables, state);
  }
  EXPECT_EQ(tables.best.At(4, z), 200);
  EXPECT_EQ(tables.best.At(4, x), 240);
  EXPECT_EQ(tables.totals.At(4), 610);
  EXPECT_EQ(tables.counts.At(4), 3);
}

TEST(CallerLogScannerTest, TotalsHoldMoreThanThirtyTwoBits) {
  RatingTables tables;
  RunState state;
  state.speed_label = "38400E";
  tables.totals.At(9) = 2147483000;
  ClassifyLine(Record("      (D) ORBITS.ZIP    Completed using G  T/E=0  CPS=2000"), tables, state);
  EXPECT_EQ(tables.totals.At(9), 2147485000);
  EXPECT_EQ(tables.best.At(9, RowForLetter('G')), 2000);
}

// The lines of kLineCases and some awkward ones: keywords in odd places and
// orders, asterisks and "=" where they don't count, NULs inside keywords.
std::vector<std::string> LinePool() {
  std::vector<std::string> pool;
  for (const LineCase& c : kLineCases) {
    pool.push_back(c.line);
  }
  using namespace std::string_literals;
  for (std::string line : {
           "04-22-91 (10:00) (3) ANNA LOCKE (9600E) ROME, GA"s,
           "04-22-91 (10:20) (3) ANNA LOCKE (19200E) ROME, GA"s,
           "04-22-91 (10:40) (3) ANNA LOCKE (300) ROME, GA"s,
           "04-22-91 (11:00) (4) *** SYSOP *** (2400E) HOME"s,
           "04-22-91 (11:05) (4) BOB = ALLEN (1200) (G) BOX, ID"s,
           "      (D) SPACEWAR.ZIP  CPS=210  Completed using Z  T/E=0"s,
           "      T/E=0 (D) A=B.ZIP  Completed using Y (B)  CPS=240"s,
           "      (D) STAR*.ZIP  Completed using C  T/E=1  CPS=230"s,
           "      (D) STAR*****.ZIP  Completed using C  T/E=0  CPS=230"s,
           "      (D) GAME.ZIP  Comp\0leted using G  T/E=0  CPS=231"s,
           "      (D) GAME.ZIP  Completed using G  T/\0E=0  CPS=232"s,
           "04-\0"
           "22-91 (12:00) (5) NUL IN THE DATE (2400) X"s,
           "      (D) GAME.ZIP  Completed using X  T/E=0  CPS=233  CPS=1"s,
           "      => CONNECT 2400/ARQ   T/E=0"s,
           "      Caller Number: 1,234"s,
           "      Opened Door (X-RAY) at 12:46"s,
           "-- 04-22-91 (12:00) (5) NOT AT THE START (9600E)"s,
           "\r04-22-91 (12:10) (5) AFTER A LONE CR (19200E) X"s,
           "\n04-22-91 (12:20) (5) AFTER A LONE LF (2400E) X"s,
           "\n\r04-22-91 (12:30) (5) AFTER LF CR (300) X"s,
           "\r\n\r04-22-91 (12:40) (5) AFTER CR LF CR (1200) X"s,
           "\r\n4-22-91 (12:50) (5) ONE DIGIT AFTER CR LF (4800E) X"s,
           "\xEF\xBB\xBF"
           "04-22-91 (13:00) (5) BEHIND A MARK (1200E) X"s,
           "\n\xEF\xBB\xBF"
           "04-22-91 (13:10) (5) BEHIND LF AND A MARK (2400) X"s,
           "\r\n\xEF\xBB\xBF\xEF\xBB\xBF"
           "04-22-91 (13:20) (5) BEHIND TWO MARKS (2400E) X"s,
           "\xEF\xBB\xBF"
           "      (D) MARKED.ZIP  Completed using C  T/E=0  CPS=120"s,
           "(D),JOHN DOE,08-14-2026,21:05,GAME.ZIP,Z,0,1150"s,
           "(U),DOE, JOHN,08-15-2026,21:05,GAME,V2.ZIP,8,1,3100"s,
           "(D),JOHN DOE,08-14-2026,21:05,GAME.ZIP,Z,0"s,
           "(U),JOHN DOE,21:05,GAME.ZIP,Z,0,1150"s,
           "\xEF\xBB\xBF"
           "(D),BEHIND A MARK,08-16-2026,10:00,MARK.ZIP,Y,0,990"s,
       }) {
    pool.push_back(Record(line));
  }
  return pool;
}

// A log of `lines` lines drawn from the pool, with line ends that vary.
std::string MixedLog(int lines, std::uint32_t seed) {
  const std::vector<std::string> pool = LinePool();
  std::uint32_t state = seed;
  auto next = [&state](std::size_t bound) {
    state = state * 1664525u + 1013904223u;
    return static_cast<std::size_t>(state >> 8) % bound;
  };
  static constexpr std::string_view kEndings[] = {"\r\n", "\r\n", "\r\n", "\r\n", "\r", "\n\r\n", "\r\n\n"};
  std::string log;
  for (int i = 0; i < lines; ++i) {
    log += pool[next(pool.size())];
    log += kEndings[next(std::size(kEndings))];
  }
  return log;
}

struct ScanResult {
  RatingTables tables;
  RunState state;
  std::uint64_t lines = 0;
  std::uint64_t skipped = 0;
  std::uint64_t first_skipped = 0;
};

bool operator==(const ScanResult& a, const ScanResult& b) {
  return a.tables.best.rate == b.tables.best.rate && a.tables.totals.value == b.tables.totals.value &&
         a.tables.counts.value == b.tables.counts.value && a.state.to_date == b.state.to_date &&
         a.state.speed_label == b.state.speed_label && a.state.speed_unreadable == b.state.speed_unreadable &&
         a.lines == b.lines && a.skipped == b.skipped && a.first_skipped == b.first_skipped;
}

// The log read with ReadLine and classified one line at a time; a line that
// can't be read or taken apart is skipped.
ScanResult ClassifyOneByOne(const std::string& path) {
  ScanResult result;
  result.state.speed_label = "2400";
  FieldReader::OpenForSharedReading(2, WholePaths(), path);
  const auto skip = [&result] {
    if (result.skipped++ == 0) result.first_skipped = result.lines;
  };
  TransferBatch batch;
  for (;;) {
    std::string_view line;
    try {
      line = FieldReader::ReadLine(2);
      ++result.lines;
    } catch (const RunFailure& failure) {
      if (failure.code != FailureCode::kIllegalFunctionCall) break;
      ++result.lines;  // a line too long, passed over
      skip();
      // One that starts as a dated line does leaves no speed.
      const std::string_view start = FieldReader::TooLongLineStart(2);
      if (start.size() >= 6 && start[2] == '-' && start[5] == '-') {
        result.state.speed_label.clear();
        result.state.speed_unreadable = true;
      }
      continue;
    }
    if (!ClassifyLine(line, result.lines, result.tables, result.state, batch)) skip();
  }
  FieldReader::Close(2);
  return result;
}

ScanResult ScanWith(const std::string& path, ScanDetail detail, LogScanReport* log) {
  ScanResult result;
  result.state.speed_label = "2400";
  result.state.log_slots[0] = path;
  const ScanReport report = ScanCallerLogs(WholePaths(), result.tables, result.state, detail);
  result.lines = report[0].lines;
  result.skipped = report[0].skipped_lines;
  result.first_skipped = report[0].first_skipped_line;
  if (log != nullptr) *log = report[0];
  return result;
}

// The detailed scan of the log, after checking that the plain one, which
// notes less, comes to the same, its count of lines too.
ScanResult Scan(const std::string& path, LogScanReport* log = nullptr) {
  const ScanResult quick = ScanWith(path, ScanDetail::kProblems, log);
  ScanResult detailed = ScanWith(path, ScanDetail::kEverything, nullptr);
  EXPECT_TRUE(quick == detailed) << "the quick scan differs from the detailed one";
  return detailed;
}

TEST(CallerLogScannerTest, ScanOfALogIsItsLinesClassifiedOneByOne) {
  TestFiles::TempDir dir;
  const std::string path = dir.File("CALLER1");
  for (std::uint32_t seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE(seed);
    std::string log = MixedLog(20000, seed);  // several read blocks
    TestFiles::WriteFile(path, log);
    ScanResult whole = Scan(path);
    EXPECT_TRUE(whole == ClassifyOneByOne(path));
    EXPECT_GT(whole.tables.counts.At(4) + whole.tables.counts.At(5), 100);
    EXPECT_GT(whole.skipped, 100u);  // the pool holds lines that can't be taken apart

    // A line too long for a text, also among lines that don't count for a while.
    log = MixedLog(5000, seed) + std::string(40000, 'x') + "\r\n";
    for (int i = 0; i < 6000; ++i) log += Record("      Caller Number: 1,234") + "\r\n";
    log += MixedLog(5000, seed + 10);
    TestFiles::WriteFile(path, log);
    EXPECT_TRUE(Scan(path) == ClassifyOneByOne(path));
  }
}

// A day's log of the host's records: logons at 2400 and 9600E, transfers.
std::string HostLog() {
  std::string log;
  for (const char* line : {
           "**************************************************************",
           "04-20-91 (12:30) (1) MARTHA QUILLEN (2400) SALINA, KS",
           "      => CONNECT 2400",
           "      (D) SPACEWAR.ZIP  Completed using Z  T/E=0  CPS=229",
           "      (D) STARMAP.ARC   Completed using X  T/E=0  CPS=232",
           "04-20-91 (12:46) (1) MARTHA QUILLEN Off Normally",
           "**************************************************************",
           "04-21-91 (08:02) (1) ROY DELACROIX (9600E) TAOS, NM",
           "      (D) ORBITS.ZIP    Completed using Z  T/E=0  CPS=1050",
           "04-21-91 (08:20) (1) ROY DELACROIX Off Normally",
       }) {
    log += Record(line) + "\r\n";
  }
  return log;
}

TEST(CallerLogScannerTest, EveryLineEndFormGivesTheSameScan) {
  TestFiles::TempDir dir;
  const std::string path = dir.File("CALLER1");
  const std::string crlf = HostLog();
  TestFiles::WriteFile(path, crlf);
  const ScanResult expected = Scan(path);
  ASSERT_EQ(expected.tables.best.At(4, RowForLetter('X')), 232);
  ASSERT_EQ(expected.lines, 10u);

  for (const TestFiles::Variant& variant : TestFiles::kLineEndVariants) {
    SCOPED_TRACE(TestFiles::Describe(variant));
    TestFiles::WriteFile(path, TestFiles::Converted(crlf, variant));
    EXPECT_TRUE(Scan(path) == expected);
  }
}

TEST(CallerLogScannerTest, ALineThatCantBeTakenApartCostsThatLineOnly) {
  TestFiles::TempDir dir;
  const std::string path = dir.File("CALLER1");
  const std::string log = HostLog();
  TestFiles::WriteFile(path, log);
  const ScanResult whole = Scan(path);

  // After line 6, between two callers: a logon whose ")" comes before its
  // "(" (it still sets the to-date; the speed is none until the next logon
  // gives one), a rate too large, and a line too long.
  const std::size_t after_sixth = [&] {
    std::size_t at = 0;
    for (int i = 0; i < 6; ++i) at = log.find("\r\n", at) + 2;
    return at;
  }();
  const std::string bad = Record("04-22-91 (09:10) (1) JO BAKER 2400) (WACO, TX") + "\r\n" +
                          Record("      (D) HUGE.ZIP      Completed using Z  T/E=0  CPS=1E400") + "\r\n" +
                          std::string(100000, 'x') + "\r\n";
  TestFiles::WriteFile(path, log.substr(0, after_sixth) + bad + log.substr(after_sixth));
  LogScanReport report;
  const ScanResult cut = Scan(path, &report);
  EXPECT_TRUE(cut.tables.best.rate == whole.tables.best.rate);
  EXPECT_TRUE(cut.tables.totals.value == whole.tables.totals.value);
  EXPECT_EQ(cut.state.to_date, whole.state.to_date);  // later logons set it again
  EXPECT_EQ(cut.lines, whole.lines + 3);
  EXPECT_EQ(cut.skipped, 3u);
  EXPECT_EQ(cut.first_skipped, 7u);
  EXPECT_EQ(report.failure, std::nullopt);

  // What the bad logon changed stays: it is the last dated line here.
  TestFiles::WriteFile(path, log + bad);
  EXPECT_EQ(Scan(path).state.to_date, "04-22-91");
  // A logon line too long for a text, whose end can't be known, changes
  // no to-date, but leaves no speed, behind its marks too.
  for (const std::string marks : {"", "\xEF\xBB\xBF\xEF\xBB\xBF"}) {
    TestFiles::WriteFile(
        path, log + marks + Record("04-22-91 (09:10) (1) JO BAKER (2400) WACO, TX") + std::string(40000, '~') + "\r\n");
    const ScanResult long_logon = Scan(path);
    EXPECT_EQ(long_logon.state.to_date, whole.state.to_date);
    EXPECT_TRUE(long_logon.state.speed_unreadable);
    EXPECT_EQ(long_logon.skipped, 1u);
  }
}

std::string Records(const std::vector<std::string_view>& lines) {
  std::string log;
  for (std::string_view line : lines) log += Record(line) + "\r\n";
  return log;
}

// Whatever makes a logon line's speed unreadable, the transfers after it
// are its caller's: they count nowhere, not at the speed of the caller
// before, until a logon line gives a speed again; a dated line without one
// keeps none. Within a log and from one log to the next, in both passes.
TEST(CallerLogScannerTest, AnUnreadableLogonLineCountsItsCallerNowhere) {
  const std::string bad_logons[] = {
      "05-02-91 (20:11) (1) BOB :) (2400) LAREDO, TX",
      "05-02-91 (20:11) (1) BOB (2400 LAREDO, TX",
      "05-02-91 (20:11) (1) BOB VOSS (99999E9999) LAREDO, TX",
      "05-02-91 (20:11) (1) BOB VOSS (2.5%) LAREDO, TX",
      // Too long for a text (line noise after it): its speed is not read.
      "05-02-91 (20:11) (1) BOB VOSS (2400) LAREDO, TX" + std::string(40000, '~'),
  };
  const std::string before = Records({
      "05-02-91 (19:04) (1) NELL OSTRANDER (9600E) YUMA, AZ",
      "      (D) CACTI.ZIP     Completed using Z  T/E=0  CPS=1010",
      "05-02-91 (19:30) (1) NELL OSTRANDER Off Normally",
  });
  const std::string after = Records({
      "      (D) TACOS.ZIP     Completed using X  T/E=0  CPS=231",
      "      (D) CHILI.ZIP     Completed using X  T/E=3  CPS=200",
      "05-02-91 (20:40) (1) BOB VOSS Off Normally",
      "05-02-91 (20:45) (1) NIGHTLY EVENT",
      "      (D) NACHO.ZIP     Completed using X  T/E=0  CPS=229",
      "05-03-91 (07:55) (1) RUTH ABERNATHY (2400E) MESA, AZ",
      "      (D) ADOBE.ZIP     Completed using X  T/E=0  CPS=236",
  });
  TestFiles::TempDir dir;
  for (const std::string& bad : bad_logons) {
    SCOPED_TRACE(bad.substr(0, 62));
    const std::string bob = Records({bad});
    TestFiles::WriteFile(dir.File("CALLER1"), before + bob + after);
    LogScanReport report;
    const ScanResult whole = Scan(dir.File("CALLER1"), &report);
    EXPECT_TRUE(whole == ClassifyOneByOne(dir.File("CALLER1")));
    for (int column = 1; column <= kSpeedColumnCount; ++column) {
      SCOPED_TRACE(column);
      EXPECT_EQ(whole.tables.totals.At(column), column == 7 ? 1010 : column == 5 ? 236 : 0);
      EXPECT_EQ(whole.tables.counts.At(column), column == 7 || column == 5 ? 1 : 0);
      for (int row = 1; row <= kProtocolRowCount; ++row) {
        const bool credited = (column == 7 && row == RowForLetter('Z')) || (column == 5 && row == RowForLetter('X'));
        EXPECT_EQ(whole.tables.best.At(column, row) != 0, credited) << LetterForRow(row);
      }
    }
    EXPECT_EQ(whole.state.to_date, "05-03-91");
    EXPECT_EQ(whole.state.speed_label, "2400E");
    EXPECT_FALSE(whole.state.speed_unreadable);
    EXPECT_EQ(whole.skipped, 1u);
    EXPECT_EQ(whole.first_skipped, 4u);
    EXPECT_EQ(report.after_unreadable_logon, 0u) << "a quick scan counts no transfers";

    // Split after Bob's logon line: his speed, none, carries into the next log.
    TestFiles::WriteFile(dir.File("CALLER1"), before + bob);
    TestFiles::WriteFile(dir.File("CALLER2"), after);
    for (const ScanDetail detail : {ScanDetail::kProblems, ScanDetail::kEverything}) {
      RatingTables tables;
      RunState state;
      state.log_slots = {dir.File("CALLER1"), dir.File("CALLER2")};
      const ScanReport logs = ScanCallerLogs(WholePaths(), tables, state, detail);
      EXPECT_TRUE(tables.best.rate == whole.tables.best.rate && tables.totals.value == whole.tables.totals.value &&
                  tables.counts.value == whole.tables.counts.value);
      if (detail != ScanDetail::kEverything) continue;
      // One too long sets no to-date: it is no logon line of the notes.
      EXPECT_EQ(logs[0].logon_lines, bad.size() > FieldReader::kMaxTextLength ? 1u : 2u);
      EXPECT_EQ(logs[0].after_unreadable_logon, 0u);
      EXPECT_EQ(logs[1].after_unreadable_logon, 2u);
      EXPECT_EQ(logs[1].many_errors, 1u);
      EXPECT_EQ(logs[1].credited, 1u);
      EXPECT_EQ(logs[1].speeds, (std::map<std::string, SpeedSeen>{{"2400E", {1, 236}}}));
    }
  }
}

// Logs joined with cat, each of which began with a byte-order mark (one
// saved again by an editor that adds one has two): the logon line behind
// the marks in the middle gives its speed and the to-date.
TEST(CallerLogScannerTest, ALogonLineBehindMarksInTheMiddleOfALogCounts) {
  const std::string mark(FieldReader::kByteOrderMark);
  std::vector<std::string> forms;
  for (const std::string& marks : {mark, mark + mark, mark + mark + mark}) {
    const std::string joined = marks +
                               Records({
                                   "05-02-91 (19:04) (1) NELL OSTRANDER (9600E) YUMA, AZ",
                                   "      (D) CACTI.ZIP     Completed using Z  T/E=0  CPS=1010",
                               }) +
                               marks +
                               Records({
                                   "05-03-91 (07:55) (1) RUTH ABERNATHY (2400E) MESA, AZ",
                                   "      (D) ADOBE.ZIP     Completed using X  T/E=0  CPS=236",
                               });
    forms.push_back(joined);
    for (const TestFiles::Variant& variant : TestFiles::kLineEndVariants) {
      if (!variant.byte_order_mark) forms.push_back(TestFiles::Converted(joined, variant));
    }
  }
  TestFiles::TempDir dir;
  for (const std::string& form : forms) {
    SCOPED_TRACE(testing::PrintToString(form.substr(0, 80)));
    TestFiles::WriteFile(dir.File("CALLER1"), form);
    LogScanReport report;
    const ScanResult result = Scan(dir.File("CALLER1"), &report);
    EXPECT_EQ(result.tables.best.At(5, RowForLetter('X')), 236);
    EXPECT_EQ(result.tables.counts.At(5), 1);
    EXPECT_EQ(result.tables.counts.At(7), 1);
    EXPECT_EQ(result.state.to_date, "05-03-91");
    EXPECT_EQ(result.skipped, 0u);

    RatingTables tables;
    RunState state;
    state.log_slots[0] = dir.File("CALLER1");
    const LogScanReport detailed = ScanCallerLogs(WholePaths(), tables, state, ScanDetail::kEverything)[0];
    EXPECT_EQ(detailed.logon_lines, 2u);
    EXPECT_EQ(detailed.inner_marks, 1u) << "the file's own first marks are not counted, a line's are one";
  }
}

TEST(CallerLogScannerTest, DetailedScanCountsWhatEachTransferCameTo) {
  TestFiles::TempDir dir;
  std::string log;
  for (const char* line : {
           "04-20-91 (12:30) (1) MARTHA QUILLEN (2400) SALINA, KS",
           "      (D) A.ZIP  Completed using Z  T/E=0  CPS=229",
           "      (D) B.ZIP  Completed using Z  T/E=0  CPS=260",  // over the cap
           "      (D) C.ZIP  Completed using z  T/E=0  CPS=200",  // no row
           "      (D) D.ZIP  Completed using Z  T/E=3  CPS=200",  // errors
           "04-20-91 (12:46) (1) MARTHA QUILLEN Off Normally",
           "04-20-91 (13:00) (2) HAL PRUITT (14400E) OGDEN, UT",
           "      (D) E.ZIP  Completed using Z  T/E=0  CPS=1400",
           "      (D) F.ZIP  Completed using Z  T/E=0  CPS=1400",
           "04-20-91 (14:00) (2) IDA FENWICK (9600) BOISE, ID",
           "      (D) G.ZIP  Completed using Z  T/E=0  CPS=900",
       }) {
    log += Record(line) + "\n";
  }
  TestFiles::WriteFile(dir.File("CALLER1"), log);
  RatingTables tables;
  RunState state;
  state.log_slots = {dir.File("CALLER1"), "", dir.File("MISSING")};
  const ScanReport report = ScanCallerLogs(WholePaths(), tables, state, ScanDetail::kEverything);
  const LogScanReport& scanned = report[0];
  EXPECT_EQ(scanned.outcome, LogScanReport::Outcome::kScanned);
  EXPECT_EQ(scanned.lines, 11u);
  EXPECT_EQ(scanned.logon_lines, 3u);
  EXPECT_EQ(scanned.credited, 3u);
  EXPECT_EQ(scanned.over_cap, 1u);
  EXPECT_EQ(scanned.no_row, 1u);
  EXPECT_EQ(scanned.many_errors, 1u);
  EXPECT_EQ(scanned.speeds,
            (std::map<std::string, SpeedSeen>{{"14400E", {2, 1400}}, {"2400", {3, 260}}, {"9600", {1, 900}}}));
  EXPECT_EQ(report[1].outcome, LogScanReport::Outcome::kEmptySlot);
  EXPECT_EQ(report[2].outcome, LogScanReport::Outcome::kNotOpened);
  EXPECT_EQ(report[2].failure, FailureCode::kFileNotFound);
  EXPECT_EQ(report[3].outcome, LogScanReport::Outcome::kEmptySlot);
}

// The dates of the logon lines as read, first and last, and the latest of
// those that are dates; a logoff line is no logon. A quick scan has no use
// for them.
TEST(CallerLogScannerTest, DetailedScanNotesTheLogonDates) {
  TestFiles::TempDir dir;
  std::string log;
  for (const char* line : {
           "05-07-91 (23:50) (1) MARTHA QUILLEN (2400) SALINA, KS",
           "05-08-91 (00:10) (1) MARTHA QUILLEN Off Normally",
           "05-06-91 (08:00) (2) HAL PRUITT (2400E) OGDEN, UT",  // a node's clock set back
           "13-06-91 (08:30) (2) IDA FENWICK (2400) BOISE, ID",  // no month 13
           "05-06-91 (09:00) (2) OLA BRANDT (2400) MOAB, UT",
           "05-09-91 (10:00) (1) ROY DELACROIX Off Normally",
       }) {
    log += Record(line) + "\n";
  }
  TestFiles::WriteFile(dir.File("CALLER1"), log);
  RatingTables tables;
  RunState state;
  state.log_slots[0] = dir.File("CALLER1");
  const LogScanReport detailed = ScanCallerLogs(WholePaths(), tables, state, ScanDetail::kEverything)[0];
  EXPECT_EQ(detailed.logon_lines, 4u);
  EXPECT_EQ(detailed.first_logon_date, "05-07-91");
  EXPECT_EQ(detailed.last_logon_date, "05-06-91");
  EXPECT_EQ(detailed.latest_logon_date, "05-07-91");
  EXPECT_EQ(detailed.undated_logons, 1u);
  EXPECT_EQ(state.to_date, "05-06-91");
  const LogScanReport quick = ScanCallerLogs(WholePaths(), tables, state, ScanDetail::kProblems)[0];
  EXPECT_EQ(quick.first_logon_date + quick.last_logon_date + quick.latest_logon_date, "");
  EXPECT_EQ(quick.undated_logons, 0u);
}

// A batch counts once in the averages: consecutive lines of one user,
// direction, code, errors and CPS, whatever their times, are one sample;
// each file may still be a best rate. A transfer log between two caller
// logs leaves the speed that carries from the one to the other.
TEST(CallerLogScannerTest, ATransferLogsBatchIsOneSampleOfTheAverages) {
  TestFiles::TempDir dir;
  std::string transfers;
  for (const char* line : {
           "(D),JOHN DOE,08-14-2026,21:05,A.ZIP,Z,0,1150",
           "(D),JOHN DOE,08-14-2026,21:06,B.ZIP,Z,0,1150",    // the same batch
           "(D),JOHN DOE,08-14-2026,21:09,C.ZIP,Z,0,1150",    // still
           "(U),JOHN DOE,08-14-2026,21:10,D.ZIP,Z,0,1150",    // another direction
           "(U),JOHN DOE,08-14-2026,21:10,E.ZIP,Z,0,1150",    // its batch
           "(U),ANNA REYES,08-14-2026,21:12,F.ZIP,Z,0,1150",  // another user
           "(U),ANNA REYES,08-14-2026,21:12,G.ZIP,X,0,1150",  // another code
           "(U),ANNA REYES,08-14-2026,21:12,H.ZIP,X,1,1150",  // other errors
           "(U),ANNA REYES,08-14-2026,21:13,I.ZIP,X,1,1200",  // another CPS
           "21:14 [1] Connect: Telnet",                       // a line between
           "(U),ANNA REYES,08-14-2026,21:13,J.ZIP,X,1,1200",  // so a sample of its own
           "(D),ANNA REYES,08-15-2026,09:00,K.ZIP,X,2,900",   // two errors
           "(D),ANNA REYES,08-15-2026,09:00,L.ZIP,X,2,900",
       }) {
    transfers += std::string(line) + "\r\n";
  }
  TestFiles::WriteFile(dir.File("transfer.log"), transfers);
  TestFiles::WriteFile(dir.File("CALLER1"), Record("08-13-26 (20:00) (1) OLA BRANDT (57600) MOAB, UT") + "\r\n");
  TestFiles::WriteFile(dir.File("CALLER2"),
                       Record("      (D) ORBIT.ZIP     Completed using Z  T/E=0  CPS=5100") + "\r\n");
  for (const ScanDetail detail : {ScanDetail::kProblems, ScanDetail::kEverything}) {
    RatingTables tables;
    RunState state;
    state.speed_columns = SpeedColumnsOf({{"57600", 6000}, {"TELNET", 6000}});
    state.log_slots = {dir.File("CALLER1"), dir.File("transfer.log"), dir.File("CALLER2")};
    const ScanReport report = ScanCallerLogs(WholePaths(), tables, state, detail);
    EXPECT_EQ(tables.counts.At(2), 7);
    EXPECT_EQ(tables.totals.At(2), 5 * 1150 + 2 * 1200);
    EXPECT_EQ(tables.best.At(2, RowForLetter('Z')), 1150);
    EXPECT_EQ(tables.best.At(2, RowForLetter('X')), 1200);
    EXPECT_EQ(tables.counts.At(1), 1);  // CALLER2's transfer, at CALLER1's speed
    EXPECT_EQ(tables.best.At(1, RowForLetter('Z')), 5100);
    EXPECT_EQ(state.to_date, "08-15-26");
    EXPECT_EQ(report[1].skipped_lines, 0u);
    EXPECT_EQ(report[1].transfer_log_lines, 12u);
    if (detail == ScanDetail::kEverything) {
      EXPECT_EQ(report[1].credited, 10u);
      EXPECT_EQ(report[1].batch_files, 3u);
      EXPECT_EQ(report[1].many_errors, 2u);
      EXPECT_EQ(report[1].without_speed, (SpeedSeen{10, 1200}));
      EXPECT_EQ(report[1].first_transfer_date, "08-14-26");
      EXPECT_EQ(report[1].last_transfer_date, "08-15-26");
      EXPECT_EQ(report[1].latest_transfer_date, "08-15-26");
    }
  }
}

// A line that starts as a transfer log's but is out of form is skipped and
// reported by its number, as any line that can't be taken apart.
TEST(CallerLogScannerTest, ATransferLogLineOutOfFormIsSkippedAndNamed) {
  TestFiles::TempDir dir;
  TestFiles::WriteFile(dir.File("transfer.log"),
                       "(D),JOHN DOE,08-14-2026,21:05,A.ZIP,Z,0,1150\r\n"
                       "(D),JOHN DOE,08-14-2026,21:05,B.ZIP,Z,0\r\n"
                       "(U),JOHN DOE,08-14-26,21:07,C.ZIP,Z,0,900\r\n");
  RatingTables tables;
  RunState state;
  state.speed_columns = SpeedColumnsOf({{"TELNET", 6000}});
  state.log_slots[0] = dir.File("transfer.log");
  const LogScanReport log = ScanCallerLogs(WholePaths(), tables, state, ScanDetail::kProblems)[0];
  EXPECT_EQ(log.skipped_lines, 2u);
  EXPECT_EQ(log.first_skipped_line, 2u);
  EXPECT_EQ(tables.counts.At(1), 1);
  EXPECT_EQ(state.to_date, "08-14-26");
}

// A board's own columns: speeds are looked up in them and capped by them;
// a standard speed that they don't name counts nowhere.
TEST(CallerLogScannerTest, CreditsTheRunsColumns) {
  RatingTables tables;
  RunState state;
  state.speed_columns = SpeedColumnsOf({{"57600", 6000}, {"28800E", 3400}});
  for (std::string_view line : {
           "05-06-91 (00:45) (1) OTTO KRAMBECK (57600) FERNLEY, NV",
           "      (D) DOOMWAD.ZIP   Completed using Z  T/E=0  CPS=5230",
           "      (D) FAQ.TXT       Completed using Z  T/E=0  CPS=7104",
           "05-06-91 (01:20) (2) LORNA VESPUCCI (2400) ALTOONA, PA",
           "      (D) CHESS.ZIP     Completed using X  T/E=0  CPS=229",
           "05-06-91 (02:02) (2) GUS HALVORSEN (28800E) TOMAH, WI",
           "      (D) ATLAS.ZIP     Completed using Y  T/E=0  CPS=3317",
       }) {
    ClassifyLine(Record(line), tables, state);
  }
  EXPECT_EQ(tables.totals.At(1), 5230 + 7104);
  EXPECT_EQ(tables.counts.At(1), 2);
  EXPECT_EQ(tables.best.At(1, RowForLetter('Z')), 5230);
  EXPECT_EQ(tables.totals.At(2), 3317);
  EXPECT_EQ(tables.best.At(2, RowForLetter('Y')), 3317);
  for (int column = 3; column <= kSpeedColumnCount; ++column) EXPECT_EQ(tables.counts.At(column), 0);
  EXPECT_EQ(tables.best.At(4, RowForLetter('X')), 0);
}

// A log read from memory, a block of `block_size` bytes at a time, whose
// reads fail once `fault_at` bytes were given (never when it is past the
// end), the way a failing disk cuts a file short, and which gets
// `appended` at its end just before the first read from `grow_at` on, the
// way the host appends to a log being read. Each open reads it afresh.
struct LogSource {
  std::string log;
  std::size_t block_size = 4096;
  std::size_t fault_at = std::string::npos;
  std::size_t grow_at = std::string::npos;
  std::string appended;

  OpenLog Opener() const {
    return [this](int channel) {
      auto read = [bytes = log, given = std::size_t{0}, grown = false, this](char* into, std::size_t count) mutable {
        if (!grown && given >= grow_at) {
          bytes += appended;
          grown = true;
        }
        if (given >= fault_at) return std::ptrdiff_t{-EIO};
        std::size_t part = std::min(count, bytes.size() - given);
        if (fault_at != std::string::npos) part = std::min(part, fault_at - given);
        if (!grown && grow_at != std::string::npos && given < grow_at) part = std::min(part, grow_at - given);
        bytes.copy(into, part, given);
        given += part;
        return static_cast<std::ptrdiff_t>(part);
      };
      FieldReader::OpenOnSource(channel, {read, block_size});
    };
  }
};

// `count` transfers of rate `rate` at 2400 (column 4) with the letter Z,
// after one logon line: 64-byte records.
std::string TransfersAt2400(int count, int rate) {
  std::string log = Record("04-17-91 (12:30) (1) ODA PRUITT (2400) SALINA, KS") + "\r\n";
  for (int i = 0; i < count; ++i) {
    log += Record("      (D) ORBIT.ZIP     Completed using Z  T/E=0  CPS=" + std::to_string(rate)) + "\r\n";
  }
  return log;
}

// A read error ends the log where it struck: the lines before it count, the
// scan says how many there were and what the error was, and a line it cuts
// in two counts nowhere; wherever the read blocks end.
TEST(CallerLogScannerTest, ReadErrorCutsTheLogShortAfterTheLinesReadWhole) {
  constexpr std::size_t kRecord = 64;
  struct FaultCase {
    std::size_t fault_at;
    std::uint64_t lines;  // read whole before the error
  };
  // The last: a CR ends its line, whose LF the error keeps back.
  const FaultCase cases[] = {
      {0, 0}, {kRecord, 1}, {kRecord * 101, 101}, {kRecord * 101 + 30, 101}, {kRecord * 101 + 63, 102}};
  for (const FaultCase& c : cases) {
    for (const std::size_t block_size : {std::size_t{3}, std::size_t{64}, std::size_t{1000}, std::size_t{256 * 1024}}) {
      for (const ScanDetail detail : {ScanDetail::kProblems, ScanDetail::kEverything}) {
        SCOPED_TRACE("fault at " + std::to_string(c.fault_at) + ", blocks of " + std::to_string(block_size) +
                     (detail == ScanDetail::kProblems ? ", quick" : ", detailed"));
        LogSource source{TransfersAt2400(200, 231), block_size, c.fault_at, std::string::npos, ""};
        RatingTables tables;
        RunState state;
        const LogScanReport report = ScanOneLog(source.Opener(), tables, state, detail);
        EXPECT_EQ(report.outcome, LogScanReport::Outcome::kScanned);
        EXPECT_EQ(report.failure, SystemFailure::ForTransfer(EIO, false));
        EXPECT_EQ(report.lines, c.lines);
        const std::int64_t transfers = c.lines > 0 ? static_cast<std::int64_t>(c.lines) - 1 : 0;
        EXPECT_EQ(tables.counts.At(4), transfers);
        EXPECT_EQ(tables.totals.At(4), 231 * transfers);
        EXPECT_EQ(tables.best.At(4, RowForLetter('Z')), transfers > 0 ? 231 : 0);
        EXPECT_EQ(report.skipped_lines, 0u);
      }
    }
  }
}

// The host appends to a log while it is scanned: the scan reads on to the
// new end and credits every transfer added, wherever the growth falls
// against the read blocks and the lines.
TEST(CallerLogScannerTest, LogAppendedToWhileScannedIsReadToItsNewEnd) {
  const std::string log = TransfersAt2400(1000, 200);
  std::string appended;
  for (int rate = 201; rate <= 250; ++rate) {
    appended += Record("      (D) COMET.ZIP     Completed using Z  T/E=0  CPS=" + std::to_string(rate)) + "\r\n";
  }
  for (const std::size_t grow_at : {log.size() / 2, log.size() / 2 + 7, log.size()}) {
    for (const std::size_t block_size : {std::size_t{3}, std::size_t{4096}, std::size_t{256 * 1024}}) {
      SCOPED_TRACE("grows at " + std::to_string(grow_at) + ", blocks of " + std::to_string(block_size));
      LogSource source{log, block_size, std::string::npos, grow_at, appended};
      RatingTables tables;
      RunState state;
      const LogScanReport report = ScanOneLog(source.Opener(), tables, state, ScanDetail::kProblems);
      EXPECT_EQ(report.failure, std::nullopt);
      EXPECT_EQ(tables.counts.At(4), 1050);
      EXPECT_EQ(tables.totals.At(4), 1000 * 200 + (201 + 250) * 50 / 2);
      EXPECT_EQ(tables.best.At(4, RowForLetter('Z')), 250);
    }
  }
}

// Speeds whose labels share their first bytes, or differ only past the
// eighth, each credit their own column and no other.
TEST(CallerLogScannerTest, LabelsAlikeButForOneByteCreditTheirOwnColumns) {
  RatingTables tables;
  RunState state;
  state.speed_columns = SpeedColumnsOf({{"2400", 9999},
                                        {"2400E", 9999},
                                        {"24000E", 9999},
                                        {"12345678", 9999},
                                        {"123456789E", 9999},
                                        {"123456780E", 9999}});
  const struct {
    std::string_view speed;
    int column;  // 0: none
  } cases[] = {{"2400", 1},      {"2400E", 2}, {"24000E", 3}, {"12345678", 4}, {"123456789E", 5}, {"123456780E", 6},
               {"123456789", 0}, {"240", 0},   {"24000", 0},  {"2400", 1},     {"123456781E", 0}, {"123456789E", 5}};
  std::int64_t rate = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    const RatingTables before = tables;
    ClassifyLine(Record("05-06-91 (00:45) (1) OTTO KRAMBECK (" + std::string(c.speed) + ") FERNLEY, NV"), tables,
                 state);
    ClassifyLine(Record("      (D) DOOMWAD.ZIP   Completed using Z  T/E=0  CPS=" + std::to_string(++rate)), tables,
                 state);
    for (int column = 1; column <= kSpeedColumnCount; ++column) {
      EXPECT_EQ(tables.totals.At(column) - before.totals.At(column), column == c.column ? rate : 0) << column;
    }
  }
}

// The first "T/E=" and the first "CPS=" count, in whichever order they
// stand and whatever other "=" come before, between or after them.
TEST(CallerLogScannerTest, TransferTakesTheFirstErrorAndRateMarks) {
  const struct {
    std::string_view line;
    std::int64_t added;  // to 2400's total; 0: not counted
  } cases[] = {
      {"      (D) A.ZIP  Completed using Z  T/E=0  CPS=230 CPS=999", 230},
      {"      (D) A=B.ZIP  Completed using Z  T/E=0  CPS=231", 231},
      {"      (D) A.ZIP CPS=232 Completed using Z  T/E=0  CPS=999", 232},
      {"      (D) A.ZIP  Completed using Z  T/E=0 T/E=5  CPS=233", 233},
      {"      (D) A.ZIP  Completed using Z  T/E=2  CPS=234 T/E=0", 0},
      {"      (D) A.ZIP  Completed using Z  X/E=0  CPS=235", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    RatingTables tables;
    RunState state;
    state.speed_columns = StandardSpeedColumns();
    ClassifyLine(Record("04-17-91 (12:30) (1) ODA PRUITT (2400) SALINA, KS"), tables, state);
    ClassifyLine(Record(c.line), tables, state);
    EXPECT_EQ(tables.totals.At(4), c.added);
  }
}

// Pieces of lines that come near what counts without being it: a date's
// dashes one place off, "T/E" without its "=", "=" after other letters,
// keywords of transfers without one, separators, byte-order marks in the
// middle, and the real thing now and then (which the index hands over).
constexpr std::string_view kNearMisses[] = {
    "04-20-91 (12:30) (1) MARTHA QUILLEN (2400) SALINA, KS",
    "4-20-91 (12:30) (1) ONE DIGIT OF THE MONTH (2400)",
    " 04-20-91 (12:30) (1) A BLANK FIRST (9600E)",
    "-04-20-91 DASH FIRST (2400)",
    "04=20=91 EQUALS FOR DASHES (2400)",
    "04-2",
    "--",
    "      (D) SPACEWAR.ZIP  Completed using Z  T/E=0  CPS=229",
    "      (D) SPACEWAR.ZIP  Completed using Z  T/E 0  CPS 229",
    "      (D) SPACEWAR.ZIP  Completed using Z  T/e=0  CPS=229",
    "      (D) ZOO.ARC  Completed using X  CPS=200  T/E",
    "      (D) ZOO.ARC  Aborted using X  T/E=5  CPS=200",
    "      => CONNECT 9600/ARQ",
    "      Batch Dnld: 1  Bytes: 76526  Avg. CPS: 1877",
    "      Caller Number: 1,234   X=Y  Z==",
    "**************************************************************",
    "      (D) A.ZIP  Completed  T/\xEF\xBB\xBF"
    "E=0  CPS=231",
    "\xEF\xBB\xBF"
    "04-21-91 (07:55) (1) BEHIND A MARK (2400E)",
    "      \xEF\xBB\xBF  a mark inside",
    "(D),JOHN DOE,08-14-2026,21:05,GAME.ZIP,Z,0,1150",
    "(U),DOE, JOHN,08-14-2026,21:05,GAME,V2.ZIP,ZAP,1,1150",
    "(D) JOHN DOE,08-14-2026,21:05,GAME.ZIP,Z,0,1150",
    "(X),JOHN DOE,08-14-2026,21:05,GAME.ZIP,Z,0,1150",
    "D),JOHN DOE,08-14-2026,21:05,GAME.ZIP,Z,0,1150",
    " (U),JOHN DOE,08-14-2026,21:05,GAME.ZIP,Z,0,1150",
    "(D),",
    "E=",
    "",
    "x",
};

// A log of `lines` lines from kNearMisses, some cut or joined to others,
// one in a hundred longer than a text, with the line ends `ending`.
std::string NearMissLog(int lines, std::uint32_t seed, std::string_view ending) {
  std::uint32_t state = seed;
  const auto next = [&state](std::size_t bound) {
    state = state * 1664525u + 1013904223u;
    return static_cast<std::size_t>(state >> 8) % bound;
  };
  std::string log;
  for (int i = 0; i < lines; ++i) {
    std::string line(kNearMisses[next(std::size(kNearMisses))]);
    if (next(4) == 0) line = line.substr(next(line.size() + 1));                // its end only
    if (next(4) == 0) line += kNearMisses[next(std::size(kNearMisses))];        // another after it
    if (next(100) == 0) line += std::string(FieldReader::kMaxTextLength, '-');  // too long for a text
    log += line;
    log += ending;
  }
  return log;
}

// The index hands over every line that may count. Over generated logs of
// near misses in each line-end form, every line whose start the index
// hands no candidate in fits a text and classifies as nothing: it changes
// no table, no date and no speed, and is not skipped.
TEST(CallerLogScannerTest, EveryLineTheIndexPassesOverClassifiesAsNothing) {
  const LineIndex::Anchors anchors = CallerLogAnchors();
  std::size_t passed_over = 0;
  std::size_t handed_over = 0;
  for (const std::string_view ending : {"\n", "\r", "\n\r", "\r\n"}) {
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
      SCOPED_TRACE(testing::PrintToString(std::string(ending)) + " seed " + std::to_string(seed));
      const std::string log = NearMissLog(3000, seed, ending);
      LineIndex::Index index;
      LineIndex::Reserve(index, log.size());
      LineIndex::Build(log.data(), log.size(), anchors, FieldReader::kMaxTextLength, {}, index);
      ASSERT_EQ(index.size, log.size());
      std::vector<std::size_t> handed;  // the starts of the lines handed over
      for (std::size_t c = 0; c < index.candidate_count; ++c) {
        handed.push_back(LineIndex::LineStartBefore(index, index.candidates[c], 0));
      }
      // The log's lines, as the reader pairs the line ends.
      for (std::size_t start = 0; start < log.size();) {
        std::size_t end = start;
        while (end < log.size() && !FieldReader::IsLineEnd(log[end])) ++end;
        const std::string_view text = FieldReader::PastMarks(std::string_view(log).substr(start, end - start));
        if (std::binary_search(handed.begin(), handed.end(), start)) {
          ++handed_over;
        } else {
          ++passed_over;
          SCOPED_TRACE(testing::PrintToString(std::string(text.substr(0, 80))));
          EXPECT_LE(text.size(), FieldReader::kMaxTextLength);
          RatingTables tables;
          RunState state;
          state.to_date = kEarlierDate;
          state.speed_label = "2400";
          state.speed_columns.column[8] = {"TELNET", 6000};  // so that a transfer log's line would count
          EXPECT_TRUE(ClassifyLine(text, tables, state));
          EXPECT_TRUE(tables.best.rate == RatingTables{}.best.rate &&
                      tables.counts.value == RatingTables{}.counts.value &&
                      tables.totals.value == RatingTables{}.totals.value);
          EXPECT_EQ(state.to_date, kEarlierDate);
          EXPECT_EQ(state.speed_label, "2400");
          EXPECT_FALSE(state.speed_unreadable);
        }
        start = end + (end < log.size() ? 1 : 0);
        if (start < log.size() && end < log.size() && log[start] == FieldReader::PartnerOf(log[end])) ++start;
      }
    }
  }
  EXPECT_GT(passed_over, 10000u);
  EXPECT_GT(handed_over, 5000u);
}

}  // namespace
