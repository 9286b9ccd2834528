/*
 * Checks the loading and saving of XFRATE.DAT against real files in temporary directories. A test
 * builds the bytes of a history, lets LoadHistory fill a RatingTables and a RunState, and compares
 * the tables, the from-date or the refusal's text with what is expected. The saving tests go on
 * with SaveHistory and compare the file byte for byte, so the exact layout and wording are part of
 * what is held fixed. Where a history was loaded first, the same RunState must go to both calls,
 * because it carries the columns, the date and what the file was. No test takes the history's
 * lock: std::nullopt is passed throughout.
 */
#include "history_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "field_reader.h"
#include "history_text.h"
#include "run_failure.h"
#include "run_place.h"
#include "test_files.h"

namespace {

using TestFiles::ReadFile;
using TestFiles::TempDir;
using TestFiles::WriteFile;

// What one load left behind. The tables and the state are kept after a refusal too, but they mean
// something only when `problem` is empty.
struct Loaded {
  // The refusal's whole line, or empty when LoadHistory returned normally. Tests compare the full
  // text, so a changed word in a message fails them.
  std::string problem;
  RatingTables tables;
  RunState state;
};

// Runs one load in a directory of its own, so that cases in a loop can't see each other's files.
// The bytes are written as given, without any line-end conversion, since line ends and control
// characters are part of what is tested.
Loaded Load(const std::string& bytes, const SpeedColumns& columns = StandardSpeedColumns()) {
  TempDir dir;
  const RunPlace here = PlaceAt(dir.path);
  WriteFile(dir.File("XFRATE.DAT"), bytes);
  Loaded loaded;
  // The run's columns must be in the state before the load, which compares them with the labels
  // that the history records.
  loaded.state.speed_columns = columns;
  // The refusal is turned into text here, so a refused load still returns a Loaded and the checks
  // below run for both outcomes.
  loaded.problem = RefusalLine([&] { LoadHistory(here, loaded.tables, loaded.state, std::nullopt); });
  // A load must not change the file, which is what the refusals promise with "file left as it is".
  // EXPECT is needed here rather than ASSERT, because a fatal assertion can stand only in a
  // function that returns void.
  EXPECT_EQ(ReadFile(dir.File("XFRATE.DAT")), bytes);
  // Whatever the outcome, the history's channel is free again.
  FieldReader::OpenForReading(1, here, "XFRATE.DAT");
  // Closed again so that the next call of Load, often in the same loop, finds channel 1 free.
  FieldReader::Close(1);
  return loaded;
}

// Zero means that no rate is stored, so it must not count as a sample. A count of 1 with a total
// of 0 would pull down the averages of a run that adds real rates.
TEST(HistoryFileTest, LoadsZerosWithoutSamples) {
  const Loaded loaded = Load(HistoryText::WithRates({}, "04-16-91"));
  EXPECT_EQ(loaded.problem, "");
  EXPECT_EQ(loaded.state.from_date, "04-16-91");
  // Columns and rows are counted from 1, and At takes the column first.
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
  const Loaded loaded = Load(HistoryText::WithRows(
      {" 101  101  100  -7  300  0  0  0  0 ", " 102  104  200  0  -300  0  0  0  0 ", " 0  0  250  0  0  0  0  0  0 "},
      "04-16-91"));
  ASSERT_EQ(loaded.problem, "");
  // Columns 1 and 2 are ties and go to the even neighbour from both sides: 101.5 up to 102, 102.5
  // down to 102. Rounding half up would give 103 for column 2. Column 3 is no tie: 550 / 3 =
  // 183.33 gives 183.
  const std::int64_t totals[] = {102, 102, 183, -7, 0, 0, 0, 0, 0};
  // A column with a mean to enter counts as one sample however many rates it holds: column 3 has
  // three rates and a count of 1. Column 5 is the exception, with its two cancelling rates still
  // counted as 2.
  const std::int64_t counts[] = {1, 1, 1, 1, 2, 0, 0, 0, 0};
  for (int column = 1; column <= kSpeedColumnCount; ++column) {
    EXPECT_EQ(loaded.tables.totals.At(column), totals[column - 1]) << column;
    EXPECT_EQ(loaded.tables.counts.At(column), counts[column - 1]) << column;
  }
  // Seeding the averages leaves the table as it was read. The -7 stands in column 4 of row 1, so
  // exchanged arguments would find the 0 in column 1 of row 4 instead.
  EXPECT_EQ(loaded.tables.best.At(3, 3), 250);
  EXPECT_EQ(loaded.tables.best.At(4, 1), -7);
}

TEST(HistoryFileTest, SavesTheCanonicalLayoutWhateverWasLoaded) {
  TempDir dir;
  const RunPlace here = PlaceAt(dir.path);
  // Any spacing the item rules accept: commas, several numbers a line.
  std::string loose = "1,2,3,4,5,6,7,8,9\r\n";
  // Nine numbers stand in the first line, and 225 more make the 234 that a history needs. A line
  // ends after each 40th zero, so the last line holds only 25 of them, and the line end put before
  // the date closes it.
  for (int i = 0; i < 225; ++i) loose += i % 40 == 39 ? "0\r\n" : "0 ";
  loose += "\r\nday one\r\n";
  WriteFile(dir.File("XFRATE.DAT"), loose);
  RatingTables tables;
  // A RunState left as it is built stands for the standard speeds: the history without a SPEEDS
  // line is accepted, and it is saved without one.
  RunState state;
  ASSERT_EQ(RefusalLine([&] { LoadHistory(here, tables, state, std::nullopt); }), "");
  tables.best.At(3, 26) = 1234;
  // The smallest 32-bit value, written as a subtraction because 2147483648 doesn't fit a 32-bit
  // int and the plain literal would have a wider type.
  tables.best.At(9, 26) = -2147483647 - 1;
  ASSERT_EQ(RefusalLine([&] { SaveHistory(here, tables, state, std::nullopt); }), "");
  // The expected table is indexed by row and then by column, both from 0: back()[2] is what At(3,
  // 26) sets above, and back()[8] is At(9, 26).
  HistoryText::Table expected{};
  expected.front() = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  expected.back()[2] = 1234;
  expected.back()[8] = -2147483647 - 1;
  EXPECT_EQ(ReadFile(dir.File("XFRATE.DAT")), HistoryText::History(expected, "day one"));
}

TEST(HistoryFileTest, EveryLineEndFormLoadsTheSame) {
  // The tools' own layout, and one edited by hand: a number a line, commas.
  const std::string own = HistoryText::WithRates({{'A', 4, 7}, {'B', 7, 1050}}, "04-16-91");
  // Nine lines with one number each make row A, with 7 in column 4. The comma line makes row B,
  // with 1050 in column 7. The 24 rows added next bring the count to 9 + 9 + 216 = 234, so both
  // texts hold the same table.
  std::string edited = "0\r\n0\r\n0\r\n7\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0,0,0,0,0,0,1050,0,0\r\n";
  for (int i = 0; i < 24; ++i) edited += "0 0 0 0 0 0 0 0 0\r\n";
  edited += "04-16-91";  // no line end at the end
  for (const std::string& crlf : {own, edited}) {
    // The CRLF form is the yardstick for its variants. The two assertions after it stop the test
    // if it didn't load, since a variant that failed the same way could otherwise compare as
    // equal.
    const Loaded expected = Load(crlf);
    ASSERT_EQ(expected.problem, "");
    ASSERT_EQ(expected.tables.best.At(7, 2), 1050);
    for (const TestFiles::Variant& variant : TestFiles::kLineEndVariants) {
      SCOPED_TRACE(TestFiles::Describe(variant));
      const Loaded loaded = Load(TestFiles::Converted(crlf, variant));
      EXPECT_EQ(loaded.problem, "");
      EXPECT_TRUE(loaded.tables.best.rate == expected.tables.best.rate);
      // The totals come from the seeding, so this shows that the averages don't depend on the line
      // ends either.
      EXPECT_TRUE(loaded.tables.totals.value == expected.tables.totals.value);
      EXPECT_EQ(loaded.state.from_date, "04-16-91");
    }
  }
}

TEST(HistoryFileTest, ProblemsNameTheFileAndWhatIsWrong) {
  std::string short_file;
  // All 57 zeros are on one line: the refusal counts the numbers read, not lines or full rows.
  for (int i = 0; i < 57; ++i) short_file += " 0 ";
  std::string overflow =
      HistoryText::WithRows({" 0  0  0  0  0  0  0  0  0 ", " 0  99999999999  0  0  0  0  0  0  0 "}, "x");
  // Rates are 32-bit: one past either end is refused, however it is written.
  const auto with_rate = [](std::string_view rate) {
    // The rate under test is the third number of row A, which is why these cases are refused at
    // rate 3. The overflow in the text above is the second number of row B, so it is rate 9 + 2 =
    // 11.
    return HistoryText::WithRows({" 0  0  " + std::string(rate) + "  0  0  0  0  0  0 "}, "04-16-91");
  };
  // A row of zeros takes 29 bytes: nine numbers of three characters and a CRLF. The Ctrl-Z put in
  // at byte 300 therefore comes after ten rows (290 bytes), three more numbers and one blank,
  // which gives 93 rates.
  const std::string good = HistoryText::WithRates({{'X', 4, 229}, {'Z', 7, 1020}}, "04-16-91");
  std::string junk_inside = good;
  // Six bytes replace six, so the length stays the same and only the content can give the junk
  // away. Byte 100 is 13 bytes into the fourth row, on the digit of its fifth number: rate 27 + 5
  // = 32.
  junk_inside.replace(100, 6, "\x01\xFE\x80zz\x1B");
  const struct {
    std::string_view what;
    std::string bytes;
    std::string problem;
  } cases[] = {
      {"empty", "", "The XFRATE.DAT File is incomplete: it ends after 0 of its 234 rates (file left as it is)"},
      {"short", short_file,
       "The XFRATE.DAT File is incomplete: it ends after 57 of its 234 rates (file left as it is)"},
      {"no from-date", HistoryText::Rows({}),
       "The XFRATE.DAT File is incomplete: its from-date is missing (file left as it is)"},
      {"a number too large", overflow,
       "The XFRATE.DAT File can't be read at rate 11 of 234: Overflow (file left as it is)"},
      // A file of the right length that holds no numbers (junk, or a text
      // file in its place) would otherwise load as zeros and be overwritten.
      {"no number where a rate belongs", HistoryText::WithRows({" 0  0  0  0 abc 0  0  0  0 "}, "x"),
       "The XFRATE.DAT File can't be read at rate 5 of 234: it holds no number there (file left as it is)"},
      {"binary junk", std::string(2000, '\xFF') + "\r\n" + HistoryText::WithRates({}, "x"),
       "The XFRATE.DAT File can't be read at rate 1 of 234: it holds no number there (file left as it is)"},
      {"junk bytes inside", junk_inside,
       "The XFRATE.DAT File can't be read at rate 32 of 234: it holds no number there (file left as it is)"},
      {"a text file", std::string(40, 'x') + "\r\nhello, world\r\n",
       "The XFRATE.DAT File can't be read at rate 1 of 234: it holds no number there (file left as it is)"},
      {"cut by a Ctrl-Z", good.substr(0, 300) + "\x1A" + good.substr(300),
       "The XFRATE.DAT File is incomplete: it ends after 93 of its 234 rates (file left as it is)"},
      {"the largest rate loads", with_rate("2147483647"), ""},
      {"an exponent too large", with_rate("9E99"),
       "The XFRATE.DAT File can't be read at rate 3 of 234: Overflow (file left as it is)"},
      {"2147483648", with_rate("2147483648"),
       "The XFRATE.DAT File can't be read at rate 3 of 234: Overflow (file left as it is)"},
      {"-2147483649", with_rate("-2147483649"),
       "The XFRATE.DAT File can't be read at rate 3 of 234: Overflow (file left as it is)"},
      {"twenty digits", with_rate("99999999999999999999"),
       "The XFRATE.DAT File can't be read at rate 3 of 234: Overflow (file left as it is)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Load(c.bytes).problem, c.problem);
  }
}

TEST(HistoryFileTest, OnlyBlankLinesMayFollowTheDate) {
  const std::string rates = HistoryText::Rows({});
  const struct {
    std::string_view what;
    std::string after_rates;
    std::string_view date;
  } accepted[] = {
      {"blank lines", "04-16-91\r\n\r\n   \r\n\t \r\n", "04-16-91"},
      {"LF line ends", "04-16-91\n\n\n", "04-16-91"},
      {"no last line end", "04-16-91", "04-16-91"},
      {"a Ctrl-Z ends the file",
       "04-16-91\r\n\x1A"
       "anything",
       "04-16-91"},
      {"a comma ends the date", "04-16-91,\r\n", "04-16-91"},
      {"quoted, blanks after it", "\" 04,16, 91 \"  \r\n\r\n", " 04,16, 91 "},
  };
  for (const auto& c : accepted) {
    SCOPED_TRACE(c.what);
    const Loaded loaded = Load(rates + c.after_rates);
    EXPECT_EQ(loaded.problem, "");
    // The date comes back without the quotes, the comma or the Ctrl-Z that ended it. Commas and
    // outer blanks stay only where quotes held them.
    EXPECT_EQ(loaded.state.from_date, c.date);
  }

  // A number or a comma too many moves every later item: the last rate is
  // taken for the date, and the real date is left over.
  std::string shifted = HistoryText::WithRows({" 1,234  0  0  0  0  0  0  0  0 "}, "04-16-91");
  // In the first row 1,234 is two items, 1 and 234, which makes 235 numbers. The last 0 is then
  // read as the date, and "04-16-91" is the item too many. The refusals show at most 20 characters
  // of a text, followed by three dots: "Tuesday the 16th of " is exactly 20.
  const struct {
    std::string_view what;
    std::string bytes;
    std::string problem;
  } refused[] = {
      {"a 235th item", shifted,
       "The XFRATE.DAT File holds more than 234 rates and a from-date: after \"0\" comes \"04-16-91\" (file left as "
       "it is)"},
      {"a line after the date", rates + "04-16-91\r\n\r\njunk \r\n",
       "The XFRATE.DAT File holds more than 234 rates and a from-date: after \"04-16-91\" comes \"junk\" (file left "
       "as it is)"},
      {"an item after the date", rates + "04-16-91, Tuesday\r\n",
       "The XFRATE.DAT File holds more than 234 rates and a from-date: after \"04-16-91\" comes \"Tuesday\" (file "
       "left as it is)"},
      {"text after a quoted date", rates + "\"04,16\" 91\r\n",
       "The XFRATE.DAT File holds more than 234 rates and a from-date: after \"04,16\" comes \"91\" (file left as it "
       "is)"},
      // As an unquoted date with commas and outer blanks was once written.
      {"a date cut at its comma", rates + " 04,16, 91 \r\n",
       "The XFRATE.DAT File holds more than 234 rates and a from-date: after \"04\" comes \"16, 91\" (file left as it "
       "is)"},
      {"long texts are cut", rates + "Tuesday the 16th of April 1991\r\n" + std::string(40, 'x') + "\r\n",
       "The XFRATE.DAT File holds more than 234 rates and a from-date: after \"Tuesday the 16th of ...\" comes "
       "\"xxxxxxxxxxxxxxxxxxxx...\" (file left as it is)"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Load(c.bytes).problem, c.problem);
  }
}

// Saved, the date reads back as it was, and saves to the same bytes again.
TEST(HistoryFileTest, TheDateReadsBackAsItWas) {
  // The literals with a byte-order mark are split before the digits, because a hex escape takes in
  // all the hex digits that follow it: \xBF04 would be one escape, out of range for a char.
  const struct {
    std::string date;
    std::string line;  // as stored
  } cases[] = {
      {"04-16-91", "04-16-91"},
      {"", ""},
      {"Apr 16  1991", "Apr 16  1991"},
      {"05-06-91, Monday", "\"05-06-91, Monday\""},
      {" 04,16, 91 ", "\" 04,16, 91 \""},
      {" 04-16-91", "\" 04-16-91\""},
      {"04-16-91 ", "\"04-16-91 \""},
      {"\t04-16-91", "\"\t04-16-91\""},
      {"04-16-91\t", "\"04-16-91\t\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"a\nb", "\"a\nb\""},
      // A double quote can't stand inside quotes; bare, a tab at the end stays.
      {"5\" disks", "5\" disks"},
      {"5\" disks\t", "5\" disks\t"},
      {"5\" disks \t\t", "5\" disks \t\t"},
      {std::string(255, '5'), std::string(255, '5')},
      {std::string(300, ',') + " ", "\"" + std::string(300, ',') + " \""},
      // A byte-order mark at a line's start is passed over by the reads.
      {"\xEF\xBB\xBF"
       "04-16-91",
       "\"\xEF\xBB\xBF"
       "04-16-91\""},
      // What would mark a file's start as UTF-16 is text on line 27.
      {"\xFE\xFF"
       "04-16-91",
       "\xFE\xFF"
       "04-16-91"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    // CanStoreFromDate must agree with what the save and the load below really do, since both the
    // load and the dry run rely on its answer.
    EXPECT_TRUE(CanStoreFromDate(c.date));
    TempDir dir;
    const RunPlace here = PlaceAt(dir.path);
    RatingTables tables;
    // Row 24 is X. One rate that isn't zero shows that an unusual date disturbs nothing in the
    // table before it.
    tables.best.At(4, 24) = 232;
    RunState state;
    state.from_date = c.date;
    std::string first_save;
    // There is no XFRATE.DAT yet and nothing was loaded into this state, so this save creates the
    // file.
    ASSERT_EQ(RefusalLine([&] { SaveHistory(here, tables, state, std::nullopt); }), "");
    first_save = ReadFile(dir.File("XFRATE.DAT"));
    EXPECT_EQ(first_save, HistoryText::WithRates({{'X', 4, 232}}, c.line));
    RatingTables again;
    RunState state_again;
    ASSERT_EQ(RefusalLine([&] { LoadHistory(here, again, state_again, std::nullopt); }), "");
    EXPECT_EQ(state_again.from_date, c.date);
    // This save uses the state of the second load, so it replaces the very file that load read.
    // Equal bytes then show that saving and loading again changes nothing.
    ASSERT_EQ(RefusalLine([&] { SaveHistory(here, again, state_again, std::nullopt); }), "");
    EXPECT_EQ(ReadFile(dir.File("XFRATE.DAT")), first_save);
  }
}

TEST(HistoryFileTest, ADateNoFormReadsBackIsNotSaved) {
  using namespace std::string_literals;
  // Quotes can't hold a double quote, and most of these dates need quotes for another reason, such
  // as a comma or an outer blank. A date that begins with a double quote fails bare, as it would
  // be read as an opening quote. The s suffix keeps the NUL, at which a string made from a plain
  // literal would end.
  for (std::string date : {"a, \"b\""s, " x\""s, "x\" "s, "\"quoted\""s, "\""s, "nul\0"s, "ctrl-z\x1A"s,
                           "\xEF\xBB\xBF"
                           "5\" disks"s}) {
    SCOPED_TRACE(date);
    EXPECT_FALSE(CanStoreFromDate(date));
    TempDir dir;
    const RunPlace here = PlaceAt(dir.path);
    // A good history is put in place first, so that the test can tell a refused save from one that
    // damaged the file.
    WriteFile(dir.File("XFRATE.DAT"), HistoryText::WithRates({}, "04-16-91"));
    RatingTables tables;
    RunState state;
    state.from_date = date;
    // "Illegal function call" is the refusal for the date, raised before anything is opened for
    // writing.
    EXPECT_EQ(RefusalLine([&] { SaveHistory(here, tables, state, std::nullopt); }),
              "The XFRATE.DAT File could not be saved: Illegal function call; it keeps its previous content");
    EXPECT_EQ(ReadFile(dir.File("XFRATE.DAT")), HistoryText::WithRates({}, "04-16-91"));
  }
}

// What loads can be saved again: a from-date whose written form would not
// read back the same is refused at load, with its line, and the file stays.
// The reads let through one kind: a date that begins with a byte-order mark,
// kept because something stood before it on its line (a blank, a tab, a NUL,
// the comma after the last rate), and holds a double quote. Behind marks
// alone it loads without them, and without a double quote it is saved in
// quotes.
TEST(HistoryFileTest, AFromDateNoSaveCanWriteBackIsRefusedAtLoad) {
  using namespace std::string_literals;
  const std::string mark = "\xEF\xBB\xBF";
  const std::string refused =
      "The XFRATE.DAT File can't be saved again as it was read: its from-date on line 27 begins with a byte-order "
      "mark, which editors don't show, and holds a double quote: no save can write both back (file left as it is): "
      "retype that line, or start a new history with xfsetup, which keeps this one as XFRATE.BAK";
  const std::string zeros = HistoryText::Rows({});
  // The first row with its CRLF, hence the + 2. Only its size is used, to cut that row off and put
  // nine lines with one number each in its place.
  const std::string zero_row = zeros.substr(0, zeros.find("\r\n") + 2);
  // The first row a number a line: the date is on line 35.
  const std::string loose =
      "0\r\n0\r\n0\r\n232\r\n0\r\n0\r\n0\r\n0\r\n0\r\n" + zeros.substr(zero_row.size()) + " " + mark + "05\"06\"91\r\n";
  // The date on the last row's line, after a comma.
  const std::string after_comma = zeros.substr(0, zeros.size() - 2) + "," + mark + "05\"06\"91\r\n";
  const struct {
    std::string_view what;
    std::string bytes;
    std::string problem;
    std::string date;  // as loaded
  } cases[] = {
      // 26 lines of zeros, then 20 ef bb bf 30 35 22 30 36 22 39 31 0d 0a.
      {"a blank before the mark", HistoryText::WithRates({}, " " + mark + "05\"06\"91"), refused, ""},
      {"with rates", HistoryText::WithRates({{'Z', 7, 1050}}, " " + mark + "05\"06\"91"), refused, ""},
      {"a tab and a NUL", HistoryText::WithRates({}, "\t\0"s + mark + "\"quoted\""), refused, ""},
      {"the date after the last rate's comma", after_comma,
       std::string(refused).replace(refused.find("line 27"), 7, "line 26"), ""},
      {"a line of its own elsewhere", loose, std::string(refused).replace(refused.find("line 27"), 7, "line 35"), ""},
      {"marks alone", HistoryText::WithRates({}, mark + mark + "05\"06\"91"), "", "05\"06\"91"},
      {"no double quote", HistoryText::WithRates({}, " " + mark + "05-06-91"), "", mark + "05-06-91"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Loaded loaded = Load(c.bytes);
    EXPECT_EQ(loaded.problem, c.problem);
    // After a refusal the date in the state isn't looked at, so the empty `date` of those cases
    // expects nothing.
    if (!c.problem.empty()) continue;
    EXPECT_EQ(loaded.state.from_date, c.date);
    // Whatever date a load accepts must be one that a save can write back, or a run could do its
    // work and then fail to store it.
    EXPECT_TRUE(CanStoreFromDate(loaded.state.from_date));
  }
}

// Columns as XFRATE.SPD names them: labels for the first columns, caps of
// 1000.
SpeedColumns NamedColumns(const std::vector<std::string>& labels) {
  // Columns after the given labels stay as they are built, which is unused. The labels go in from
  // column 1 without gaps, and the loop doesn't check their number against the nine columns.
  SpeedColumns columns;
  for (std::size_t i = 0; i < labels.size(); ++i) columns.column[i] = {labels[i], 1000};
  // The flag has no part in whether columns match, but it chooses the refusal's wording:
  // "XFRATE.SPD names the speeds" or "there is no XFRATE.SPD".
  columns.from_speed_file = true;
  return columns;
}

// The standard nine as an XFRATE.SPD names them.
SpeedColumns StandardNamed() {
  // Labels and caps are the standard ones and only the flag differs, so a history without a SPEEDS
  // line still belongs to these columns.
  SpeedColumns columns = StandardSpeedColumns();
  columns.from_speed_file = true;
  return columns;
}

// Three labels and six empty fields: the saved line has a field for each of the nine columns, used
// or not.
const std::string kSpeeds3 = "SPEEDS,57600,57600E,28800E,,,,,,\r\n";

TEST(HistoryFileTest, TheSpeedsLineRecordsTheColumns) {
  const SpeedColumns columns = NamedColumns({"57600", "57600E", "28800E"});
  // Column 5 is unused: what the history holds there stays, but takes no
  // part in the averages.
  const std::string bytes =
      HistoryText::WithRates({{'A', 1, 5000}, {'A', 3, 3100}, {'A', 5, 55}, {'B', 1, 4000}}, "05-06-91") + kSpeeds3;
  TempDir dir;
  const RunPlace here = PlaceAt(dir.path);
  WriteFile(dir.File("XFRATE.DAT"), bytes);
  RatingTables tables;
  RunState state;
  state.speed_columns = columns;
  ASSERT_EQ(RefusalLine([&] { LoadHistory(here, tables, state, std::nullopt); }), "");
  // (5000 + 4000) / 2 = 4500, entered as one sample.
  EXPECT_EQ(tables.totals.At(1), 4500);
  EXPECT_EQ(tables.counts.At(1), 1);
  EXPECT_EQ(tables.totals.At(3), 3100);
  EXPECT_EQ(tables.totals.At(5), 0);
  EXPECT_EQ(tables.counts.At(5), 0);
  // The 55 in the unused column is left out of the totals but stays in the table, so the save
  // below can write it back.
  EXPECT_EQ(tables.best.At(5, 1), 55);
  tables.best.At(2, 2) = 6800;
  ASSERT_EQ(RefusalLine([&] { SaveHistory(here, tables, state, std::nullopt); }), "");
  EXPECT_EQ(ReadFile(dir.File("XFRATE.DAT")),
            HistoryText::WithRates({{'A', 1, 5000}, {'A', 3, 3100}, {'A', 5, 55}, {'B', 1, 4000}, {'B', 2, 6800}},
                                   "05-06-91") +
                kSpeeds3);

  const std::string rates = HistoryText::Rows({});
  // The line may follow blank lines, may have blanks and tabs around its fields, and may leave out
  // the empty fields at its end. It may even stand on the date's own line, since a comma ends the
  // date.
  for (const std::string& after_rates : std::vector<std::string>{
           "05-06-91\r\n\r\n" + kSpeeds3 + "\r\n  \r\n",
           "05-06-91\r\n SPEEDS , 57600 ,57600E,\t28800E\r\n",
           "05-06-91,SPEEDS,57600,57600E,28800E,,,,,,\r\n",
       }) {
    SCOPED_TRACE(after_rates);
    EXPECT_EQ(Load(rates + after_rates, columns).problem, "");
  }
}

TEST(HistoryFileTest, AHistoryOfOtherColumnsIsRefused) {
  const std::string standard_list = "300 1200 1200E 2400 2400E 4800E 9600E 19200E 38400E";
  const std::string standard_history = HistoryText::WithRates({{'A', 4, 232}}, "04-16-91");
  const std::string history3 = HistoryText::WithRates({{'A', 1, 5000}}, "05-06-91") + kSpeeds3;
  // This advice ends the refusals about columns that don't match. A malformed SPEEDS line or text
  // left over after it gets only "(file left as it is)".
  const std::string ways_out =
      " (file left as it is): put XFRATE.SPD back as it was, or start a new history with xfsetup, which keeps this "
      "one as XFRATE.BAK";
  const SpeedColumns standard_named = StandardNamed();
  // A match depends on the labels and on their order, because a rate is stored by column number
  // alone. With 57600E removed, for example, 28800E would move from column 3 to column 2 and take
  // over the rates of another speed. In the case of added speeds, the 90 in column 5 would become
  // a rate of 9600E.
  const struct {
    std::string_view what;
    std::string bytes;
    SpeedColumns run;
    std::string problem;
  } cases[] = {
      {"XFRATE.SPD added", standard_history, NamedColumns({"57600", "57600E", "28800E"}),
       "The XFRATE.DAT File holds rates for the standard speeds " + standard_list +
           ", but XFRATE.SPD names the speeds 57600 57600E 28800E" + ways_out},
      {"XFRATE.SPD removed", history3, StandardSpeedColumns(),
       "The XFRATE.DAT File holds rates for the speeds 57600 57600E 28800E, but there is no XFRATE.SPD, which means "
       "the standard speeds " +
           standard_list + ways_out},
      {"a speed removed", history3, NamedColumns({"57600", "28800E"}),
       "The XFRATE.DAT File holds rates for the speeds 57600 57600E 28800E, but XFRATE.SPD names the speeds 57600 "
       "28800E" +
           ways_out},
      {"two speeds swapped", history3, NamedColumns({"57600E", "57600", "28800E"}),
       "The XFRATE.DAT File holds rates for the speeds 57600 57600E 28800E, but XFRATE.SPD names the speeds 57600E "
       "57600 28800E" +
           ways_out},
      {"XFRATE.SPD names the standard nine", history3, standard_named,
       "The XFRATE.DAT File holds rates for the speeds 57600 57600E 28800E, but XFRATE.SPD names the standard speeds " +
           standard_list + ways_out},
      // Column 4 is empty, but not column 5.
      {"speeds added where the history holds rates",
       HistoryText::WithRates({{'A', 1, 5000}, {'C', 5, 90}}, "05-06-91") + kSpeeds3,
       NamedColumns({"57600", "57600E", "28800E", "14400E", "9600E"}),
       "The XFRATE.DAT File holds rates for the speeds 57600 57600E 28800E, but XFRATE.SPD names the speeds 57600 "
       "57600E 28800E 14400E 9600E, and the history holds rates in column 5, which is for 9600E now" +
           ways_out},
      {"a gap in the SPEEDS line", HistoryText::WithRates({}, "05-06-91") + "SPEEDS,57600,,28800E,,,,,,\r\n",
       NamedColumns({"57600", "28800E"}),
       "The XFRATE.DAT File has a bad SPEEDS line after its from-date: \"SPEEDS,57600,,28800E,,,,,,\" (file left as "
       "it is)"},
      {"a bad label in the SPEEDS line", HistoryText::WithRates({}, "05-06-91") + "SPEEDS,57600,28800e\r\n",
       NamedColumns({"57600", "28800E"}),
       "The XFRATE.DAT File has a bad SPEEDS line after its from-date: \"SPEEDS,57600,28800e\" (file left as it is)"},
      {"two SPEEDS lines", history3 + kSpeeds3, NamedColumns({"57600", "57600E", "28800E"}),
       "The XFRATE.DAT File holds more than 234 rates, a from-date and a SPEEDS line: after "
       "\"SPEEDS,57600,57600E,...\" comes \"SPEEDS,57600,57600E,...\" (file left as it is)"},
      {"text after the SPEEDS line", history3 + "junk\r\n", NamedColumns({"57600", "57600E", "28800E"}),
       "The XFRATE.DAT File holds more than 234 rates, a from-date and a SPEEDS line: after "
       "\"SPEEDS,57600,57600E,...\" comes \"junk\" (file left as it is)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Load(c.bytes, c.run).problem, c.problem);
  }
  // The same labels with other caps are the same columns.
  SpeedColumns other_caps = NamedColumns({"57600", "57600E", "28800E"});
  // A cap isn't recorded in the SPEEDS line, so changing one must not cut the sysop off from the
  // history.
  other_caps.column[0].cap = 9999;
  EXPECT_EQ(Load(history3, other_caps).problem, "");
  EXPECT_EQ(Load(standard_history, standard_named).problem, "");
}

// Speeds named after the history's last column, where it holds only zeros,
// are taken on: the rates keep their speeds, and the save records the new
// columns. Columns that neither uses keep what they hold.
TEST(HistoryFileTest, SpeedsAddedAtEmptyColumnsAreTakenOn) {
  const struct {
    std::string_view what;
    std::string bytes;
    SpeedColumns run;
    // The run's columns less the history's: 4 - 3 = 1, 5 - 3 = 2, and 9 - 3 = 6 for the standard
    // nine.
    int added;
    // Empty for the standard nine, whose labels need no SPEEDS line. The short line that was
    // loaded goes away with the save, whether or not XFRATE.SPD names the speeds.
    std::string saved_after_date;
  } cases[] = {
      {"one speed added", HistoryText::WithRates({{'A', 1, 5000}, {'B', 1, 4000}}, "05-06-91") + kSpeeds3,
       NamedColumns({"57600", "57600E", "28800E", "14400E"}), 1, "SPEEDS,57600,57600E,28800E,14400E,,,,,\r\n"},
      {"two added, a column after them kept",
       HistoryText::WithRates({{'A', 1, 5000}, {'B', 1, 4000}, {'C', 6, 77}}, "05-06-91") + kSpeeds3,
       NamedColumns({"57600", "57600E", "28800E", "14400E", "9600E"}), 2,
       "SPEEDS,57600,57600E,28800E,14400E,9600E,,,,\r\n"},
      {"to the standard nine",
       HistoryText::WithRates({{'A', 1, 5000}, {'B', 1, 4000}}, "05-06-91") + "SPEEDS,300,1200,1200E\r\n",
       StandardNamed(), 6, ""},
      {"to the standard nine without XFRATE.SPD",
       HistoryText::WithRates({{'A', 1, 5000}, {'B', 1, 4000}}, "05-06-91") + "SPEEDS,300,1200,1200E\r\n",
       StandardSpeedColumns(), 6, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const RunPlace here = PlaceAt(dir.path);
    WriteFile(dir.File("XFRATE.DAT"), c.bytes);
    RatingTables tables;
    RunState state;
    state.speed_columns = c.run;
    ASSERT_EQ(RefusalLine([&] { LoadHistory(here, tables, state, std::nullopt); }), "");
    EXPECT_EQ(state.columns_added, c.added);
    EXPECT_EQ(tables.totals.At(1), 4500);
    EXPECT_EQ(tables.counts.At(1), 1);
    ASSERT_EQ(RefusalLine([&] { SaveHistory(here, tables, state, std::nullopt); }), "");
    const std::string date_line = "05-06-91\r\n";
    // Everything before the date is expected back byte for byte. This covers the 77 in column 6,
    // which lies after the five columns of its run.
    const std::string rates = c.bytes.substr(0, c.bytes.find(date_line));
    EXPECT_EQ(ReadFile(dir.File("XFRATE.DAT")), rates + date_line + c.saved_after_date);
  }
}

TEST(HistoryFileTest, MissingFilePointsToTheSetupTool) {
  TempDir dir;
  const RunPlace here = PlaceAt(dir.path);
  RatingTables tables;
  RunState state;
  EXPECT_EQ(RefusalLine([&] { LoadHistory(here, tables, state, std::nullopt); }),
            "The XFRATE.DAT File was not found in current path; xfsetup creates it");
  // A failed load must not leave an empty XFRATE.DAT behind, which the next run would refuse as
  // incomplete.
  EXPECT_FALSE(TestFiles::FileExists(dir.File("XFRATE.DAT")));
}

TEST(HistoryFileTest, LowerCaseFileIsLoadedAndReplacedInPlace) {
  TempDir dir;
  const RunPlace here = PlaceAt(dir.path);
  WriteFile(dir.File("xfrate.dat"), HistoryText::WithRates({{'A', 4, 7}}, "04-16-91"));
  RatingTables tables;
  RunState state;
  ASSERT_EQ(RefusalLine([&] { LoadHistory(here, tables, state, std::nullopt); }), "");
  // The changed rate makes the old and the new content differ, so the comparison below proves that
  // the lower-case file was really replaced.
  tables.best.At(4, 1) = 8;
  ASSERT_EQ(RefusalLine([&] { SaveHistory(here, tables, state, std::nullopt); }), "");
  EXPECT_EQ(ReadFile(dir.File("xfrate.dat")), HistoryText::WithRates({{'A', 4, 8}}, "04-16-91"));
  // By the names the directory lists: a file system that ignores case
  // would find an upper-case name too, and must keep the lower-case one.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path))
    names.push_back(entry.path().filename().string());
  EXPECT_NE(std::find(names.begin(), names.end(), "xfrate.dat"), names.end());
  // On a file system that tells case apart, a save under the upper-case name would leave two
  // histories side by side, with the old rates still in the lower-case one.
  EXPECT_EQ(std::find(names.begin(), names.end(), "XFRATE.DAT"), names.end());
}

}  // namespace
