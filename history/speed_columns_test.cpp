/*
 * Checks the speed column rules from two sides: the label tests and searches directly on values,
 * and the reading of XFRATE.SPD through real files in a temporary directory. The two large tables
 * of file contents go through ReadSpeedFile, which writes the content, runs ReadSpeedColumns and
 * hands back the refusal's line, empty when there was none. Good contents are then compared
 * through Described, which turns a column set into one line of text, and bad ones by their full
 * problem text. The last tests take the SPEEDS line of the history from columns to text and back.
 * No test leaves state for another, so their order doesn't matter.
 */
#include "speed_columns.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "field_reader.h"
#include "run_failure.h"
#include "run_place.h"
#include "test_files.h"

namespace {

using TestFiles::TempDir;
using TestFiles::WriteFile;

// A column as the tests write it: "57600E:7000", or with the name its head
// shows: "57600:6000:TELNET".
std::string Described(const SpeedColumn& column) {
  // An unused column still gives a mark, so a set's text has nine parts and shows the position of
  // each column as well as its label.
  if (column.label.empty()) return "-";
  return column.label + ":" + std::to_string(column.cap) + (column.name.empty() ? "" : ":" + column.name);
}

std::string Described(const SpeedColumns& columns) {
  std::string text;
  // The text is empty only before the first column, since each column adds at least "-"; so the
  // blank goes between parts and not in front. One pair in use gives "57600:6000 - - - - - - - -".
  for (const SpeedColumn& column : columns.column) text += (text.empty() ? "" : " ") + Described(column);
  return text;
}

TEST(SpeedColumnsTest, StandardColumnsMatchTheirLabelsExactly) {
  const SpeedColumns standard = StandardSpeedColumns();
  // Column 0 stands for no match. The near misses differ from a real label by one thing each, such
  // as the case of the E, a blank at one end or a missing E: "9600" must not fall into the column
  // of "9600E".
  const struct {
    std::string_view label;
    int column;
  } cases[] = {
      {"300", 1},    {"1200", 2},   {"1200E", 3},  {"2400", 4},  {"2400E", 5}, {"4800E", 6}, {"9600E", 7},
      {"19200E", 8}, {"38400E", 9}, {"2400e", 0},  {" 2400", 0}, {"2400 ", 0}, {"4800", 0},  {"9600", 0},
      {"19200", 0},  {"38400", 0},  {"14400E", 0}, {"0", 0},     {"", 0},
  };
  // The quotes in the message make a blank at either end of a failing label visible.
  for (const auto& c : cases) EXPECT_EQ(SpeedColumnForLabel(standard, c.label), c.column) << '"' << c.label << '"';
  EXPECT_TRUE(HasStandardLabels(standard));
  EXPECT_FALSE(standard.from_speed_file);
}

TEST(SpeedColumnsTest, AnUnusedColumnMatchesNothing) {
  // All nine labels start empty here, so a plain comparison would find "" in column 1.
  // SpeedColumnForLabel returns 0 for an empty label before it compares anything.
  SpeedColumns columns;
  columns.column[0] = {"57600", 6000};
  EXPECT_EQ(SpeedColumnForLabel(columns, "57600"), 1);
  // The scanner's label before any logon line with a speed.
  EXPECT_EQ(SpeedColumnForLabel(columns, ""), 0);
  EXPECT_TRUE(ColumnInUse(columns, 1));
  EXPECT_FALSE(ColumnInUse(columns, 2));
  EXPECT_EQ(LabelList(columns), "57600");
}

TEST(SpeedColumnsTest, LabelsAreTheScannersForm) {
  // The limit of six counts digits only, after one E at the end is taken off: "999999E" has seven
  // characters and passes, while "1000000" has seven digits and fails.
  for (std::string_view good : {"1", "300", "2400E", "57600", "999999", "999999E", "115200E"}) {
    EXPECT_TRUE(IsSpeedLabel(good)) << good;
  }
  // Only one E is taken off, so "2400EE" leaves "2400E", which is not all digits, and "E" leaves
  // nothing. "0E" and "057600" fail on their first digit.
  for (std::string_view bad :
       {"", "E", "0", "0E", "057600", "1000000", "2400e", "24 00", "+2400", "2400EE", "2400.0", "E2400", "-300"}) {
    EXPECT_FALSE(IsSpeedLabel(bad)) << bad;
  }
}

// A label of capital letters alone is the column for the transfers that
// carry no speed; no logon line's speed has that form.
TEST(SpeedColumnsTest, ALabelOfLettersIsTheColumnWithoutASpeed) {
  // "NOSPEED" has seven letters, the most that a label of this kind may have. The three checks
  // together show that a label is of one kind or the other, which lets ReadName tell a name from
  // the next pair's speed.
  for (std::string_view good : {"T", "SSH", "TELNET", "NOSPEED"}) {
    EXPECT_TRUE(IsNoSpeedLabel(good)) << good;
    EXPECT_TRUE(IsColumnLabel(good)) << good;
    EXPECT_FALSE(IsSpeedLabel(good)) << good;
  }
  for (std::string_view bad : {"", "TELNETXX", "Telnet", "V34", "TEL NET", "E2400", "2400E", "TELNET-"}) {
    EXPECT_FALSE(IsNoSpeedLabel(bad)) << bad;
  }
  // NoSpeedColumn goes by the form of the label alone, so a column counts as soon as its label is
  // all letters. The standard labels each hold digits, hence the 0 for them at the end.
  SpeedColumns columns;
  columns.column[0] = {"57600", 6000};
  EXPECT_EQ(NoSpeedColumn(columns), 0);
  columns.column[1] = {"TELNET", 6000};
  EXPECT_EQ(NoSpeedColumn(columns), 2);
  EXPECT_EQ(NoSpeedColumn(StandardSpeedColumns()), 0);
}

// Reads `content` as XFRATE.SPD into `columns` and returns the problem line;
// both channels the reading uses are free again afterwards.
std::string ReadSpeedFile(const std::string& content, SpeedColumns& columns) {
  // The directory has to last until the end of the function, because the file in it is opened
  // again after the reading.
  TempDir dir;
  const RunPlace here = PlaceAt(dir.path);
  WriteFile(dir.File("XFRATE.SPD"), content);
  // The refusal is caught here and turned into text, so the channel check below also runs after a
  // bad file, where the guards had to close the channels while the exception passed.
  const std::string problem = RefusalLine([&] { ReadSpeedColumns(here, columns); });
  // Channel 1 reads the items and channel 2 finds the line of a problem. These opens stand outside
  // RefusalLine, so a failure in them fails the test instead of passing for a problem of the file.
  for (int channel : {1, 2}) {
    FieldReader::OpenForReading(channel, here, "XFRATE.SPD");
    FieldReader::Close(channel);
  }
  return problem;
}

// Starts without the blank that parts it from the quoted item; whoever appends it supplies that
// blank.
const std::string kBadSpeed =
    "(a speed is written as the logs show it: 1 to 999999, then E for an error-correcting link; or 1 to 7 capital "
    "letters, as in TELNET, for the transfers that carry no speed)";

// Each case fills either `columns` or `problem`. An empty `problem` is what marks the file as
// good, so a case with both empty would expect a good file and fail on its columns.
struct SpeedFileCase {
  std::string_view what;
  std::string content;
  std::string columns;  // as Described, when the file is good
  std::string problem;  // otherwise
};

TEST(SpeedColumnsTest, ReadsTheSpeedFile) {
  const std::string used3 = "57600:6000 57600E:7000 28800E:3400 - - - - - -";
  // The item after a cap decides most of these. In "57600,6000,28800E,3400,V34" the item 28800E
  // doesn't end its line and so opens pair 2, while V34 ends it, is no speed and becomes that
  // pair's name. Caps lose their leading zeros first: "0960" gives 960, "0" leaves no digit and is
  // refused, "12000" has five digits left and is refused. The byte-order mark is a string literal
  // of its own because a hex escape takes in all hex digits after it, and 57600 would become part
  // of \xBF.
  const SpeedFileCase cases[] = {
      {"three pairs", "57600,6000\r\n57600E,7000\r\n28800E,3400\r\n", used3, ""},
      {"LF line ends", "57600,6000\n57600E,7000\n28800E,3400\n", used3, ""},
      {"CR line ends and a byte-order mark",
       "\xEF\xBB\xBF"
       "57600,6000\r57600E,7000\r28800E,3400\r",
       used3, ""},
      {"no line end at the end", "57600,6000\r\n57600E,7000\r\n28800E,3400", used3, ""},
      {"blank lines passed over", "\r\n57600,6000\r\n\r\n  \r\n57600E,7000\r\n28800E,3400\r\n\r\n", used3, ""},
      {"pairs on one line", "57600,6000,57600E,7000,28800E,3400\r\n", used3, ""},
      {"blanks, tabs and quotes around items", " 57600 ,\t6000\t\r\n\"57600E\",\"7000\"\r\n28800E , 3400 \r\n", used3,
       ""},
      {"an empty cap means 9999", "57600,\r\n", "57600:9999 - - - - - - - -", ""},
      {"leading zeros in a cap", "14400E,0960\r\n", "14400E:960 - - - - - - - -", ""},
      {"nine pairs", "1,1\r\n2,2\r\n3,3\r\n4,4\r\n5,5\r\n6,6\r\n7,7\r\n8,8\r\n9E,9999\r\n\r\n",
       "1:1 2:2 3:3 4:4 5:5 6:6 7:7 8:8 9E:9999", ""},
      {"the standard labels with other caps",
       "300,30\r\n1200,125\r\n1200E,135\r\n2400,250\r\n2400E,300\r\n"
       "4800E,960\r\n9600E,1100\r\n19200E,1950\r\n38400E,4000\r\n",
       "300:30 1200:125 1200E:135 2400:250 2400E:300 4800E:960 9600E:1100 19200E:1950 38400E:4000", ""},
      {"a column for the transfers without a speed", "57600,6000\r\nTELNET,6000\r\n",
       "57600:6000 TELNET:6000 - - - - - - -", ""},
      {"a name for the head", "57600,6000,TELNET\r\n28800E,3400\r\n", "57600:6000:TELNET 28800E:3400 - - - - - - -",
       ""},
      {"a name after the last pair of a line", "57600,6000,28800E,3400,V34\r\n",
       "57600:6000 28800E:3400:V34 - - - - - - -", ""},
      {"a name with blanks around it", "57600 , 6000 , Telnet \r\nSSH,5000,Secure\r\n",
       "57600:6000:Telnet SSH:5000:Secure - - - - - - -", ""},
      {"a name never makes a pair", "57600,6000,TELNET\r\n", "57600:6000:TELNET - - - - - - - -", ""},
      // A last comma and blanks at the file's end: the name still ends its line.
      {"a name before a last comma and blanks", "57600,6000,TELNET,  ", "57600:6000:TELNET - - - - - - - -", ""},
      {"two columns without a speed", "TELNET,6000\r\n57600,6000\r\nSSH,5000\r\n", "",
       "The XFRATE.SPD File names two columns for the transfers that carry no speed, TELNET and SSH: on lines 1 and "
       "3 (one column takes them all)"},
      {"letters in lower case", "telnet,6000\r\n", "",
       "The XFRATE.SPD File has a bad speed on line 1: \"telnet\" " + kBadSpeed},
      {"eight letters", "TELNETXX,6000\r\n", "",
       "The XFRATE.SPD File has a bad speed on line 1: \"TELNETXX\" " + kBadSpeed},
      {"letters and digits", "V34,3400\r\n", "", "The XFRATE.SPD File has a bad speed on line 1: \"V34\" " + kBadSpeed},
      {"a name too long for the head", "57600,6000,TELNET-BRIDGE\r\n", "",
       "The XFRATE.SPD File has a bad name for 57600 on line 1: \"TELNET-BRIDGE\" (the name the report's head shows "
       "is 1 to 7 letters, digits or other plain characters but @, as in 57600,6000,TELNET)"},
      // A host would read "@X0F", even across two names, as a colour code.
      {"an @ in a name", "57600,6000,T@X0F\r\n", "",
       "The XFRATE.SPD File has a bad name for 57600 on line 1: \"T@X0F\" (the name the report's head shows "
       "is 1 to 7 letters, digits or other plain characters but @, as in 57600,6000,TELNET)"},
      // A speed at the end of the line is the next pair's, whose cap is missing.
      {"a speed where a name goes", "57600,6000,9600\r\n", "",
       "The XFRATE.SPD File ends after the speed 9600 on line 1 (pair 2): its cap is missing (write it after a comma, "
       "as in "
       "9600,9999)"},
      {"empty", "", "", "The XFRATE.SPD File names no speed: write one speed and its cap a line, as in 57600,6000"},
      {"blank lines only", "\r\n  \r\n\r\n", "",
       "The XFRATE.SPD File names no speed: write one speed and its cap a line, as in 57600,6000"},
      {"a lower-case e", "57600,6000\r\n28800e,3400\r\n", "",
       "The XFRATE.SPD File has a bad speed on line 2: \"28800e\" " + kBadSpeed},
      {"a leading zero", "057600,6000\r\n", "",
       "The XFRATE.SPD File has a bad speed on line 1: \"057600\" " + kBadSpeed},
      {"seven digits", "1152000,9999\r\n", "",
       "The XFRATE.SPD File has a bad speed on line 1: \"1152000\" " + kBadSpeed},
      {"a cap above 9999", "57600,6000\r\n57600E,12000\r\n", "",
       "The XFRATE.SPD File has a bad cap for 57600E on line 2: \"12000\" (a cap is a whole number from 1 to 9999)"},
      {"a cap of 0", "57600,0\r\n", "",
       "The XFRATE.SPD File has a bad cap for 57600 on line 1: \"0\" (a cap is a whole number from 1 to 9999)"},
      {"a cap with a point", "57600,600.5\r\n", "",
       "The XFRATE.SPD File has a bad cap for 57600 on line 1: \"600.5\" (a cap is a whole number from 1 to 9999)"},
      {"a signed cap", "57600,+6000\r\n", "",
       "The XFRATE.SPD File has a bad cap for 57600 on line 1: \"+6000\" (a cap is a whole number from 1 to 9999)"},
      // Without a comma the next line's label is read as the cap.
      {"a label without a comma", "57600\r\n57600E,7000\r\n", "",
       "The XFRATE.SPD File has a bad cap for 57600 on line 1: \"57600E\", on line 2 (a cap is a whole number from 1 "
       "to 9999)"},
      // The problem stays one line.
      {"a quote that is not closed", "\"57600,6000\r\n28800E,3400\r\n", "",
       "The XFRATE.SPD File has a bad speed on line 1: \"57600,6000...\" " + kBadSpeed},
      {"a label given twice", "57600,6000\r\n28800E,3400\r\n57600,5000\r\n", "",
       "The XFRATE.SPD File names 57600 twice: on lines 1 and 3"},
      {"ten pairs", "1,1\r\n2,2\r\n3,3\r\n4,4\r\n5,5\r\n6,6\r\n7,7\r\n8,8\r\n9,9\r\n10,10\r\n", "",
       "The XFRATE.SPD File names more than 9 speeds: pair 10, on line 10, is \"10\""},
      {"a label without its cap item", "57600,6000\r\n28800E", "",
       "The XFRATE.SPD File ends after the speed 28800E on line 2: its cap is missing (write it after a comma, as "
       "in 28800E,9999)"},
      {"a Ctrl-Z ends the file", "57600,6000\r\n28800E\x1A,3400\r\n", "",
       "The XFRATE.SPD File ends after the speed 28800E on line 2: its cap is missing (write it after a comma, as "
       "in 28800E,9999)"},
      {"an item past the text limit", "57600," + std::string(40000, '1') + "\r\n", "",
       "The XFRATE.SPD File can't be read on line 1: Illegal function call"},
  };
  for (const SpeedFileCase& c : cases) {
    // All cases fail at the same source lines, so the trace is what tells which one it was.
    SCOPED_TRACE(c.what);
    // A fresh standard set for each case, so that the checks below can tell a replaced set from
    // one left alone.
    SpeedColumns columns = StandardSpeedColumns();
    EXPECT_EQ(ReadSpeedFile(c.content, columns), c.problem);
    if (c.problem.empty()) {
      EXPECT_EQ(Described(columns), c.columns);
      // The flag is false in the standard set, so true shows that the set built while reading was
      // copied out whole.
      EXPECT_TRUE(columns.from_speed_file);
    } else {
      // ReadSpeedColumns gathers the pairs in a set of its own and assigns it only after the last
      // one. A mistake in pair 2 therefore leaves no trace of pair 1 in the caller's columns. Only
      // labels are compared here, not caps.
      EXPECT_TRUE(HasStandardLabels(columns)) << "a bad file changed the columns";
    }
  }
}

// The line is the one an editor shows: blank lines and every form of line
// end count; the pair is named too where it is not the line's number.
TEST(SpeedColumnsTest, AMistakeIsNamedByItsLine) {
  // The expected texts below stop at the closing quote of the excerpt, so the blank before the
  // explanation is added here.
  const std::string bad_speed = " " + kBadSpeed;
  const std::string bad_cap = " (a cap is a whole number from 1 to 9999)";
  const struct {
    std::string_view what;
    std::string content;
    std::string problem;  // after "The XFRATE.SPD File "
  } cases[] = {
      {"a thousands comma moves the pairs", "57,600,6000\r\n57600E,7000\r\n",
       "has a bad cap for 6000 on line 1 (pair 2): \"57600E\", on line 2" + bad_cap},
      {"a thousands comma on the last line", "57,600,6000\r\n",
       "ends after the speed 6000 on line 1 (pair 2): its cap is missing (write it after a comma, as in 6000,9999)"},
      {"blank lines before", "\r\n\r\n57600,6000\r\n \r\n28800e,3400\r\n",
       "has a bad speed on line 5 (pair 2): \"28800e\"" + bad_speed},
      {"pairs on one line", "57600,6000,57600E,7000,28800e,3400\r\n",
       "has a bad speed on line 1 (pair 3): \"28800e\"" + bad_speed},
      {"CR line ends", "\r57600,6000\r28800E,x\r", "has a bad cap for 28800E on line 3 (pair 2): \"x\"" + bad_cap},
      {"LF CR line ends", "\n\r57600,6000\n\r28800E,x\n\r",
       "has a bad cap for 28800E on line 3 (pair 2): \"x\"" + bad_cap},
      {"LF LF is two line ends", "57600,6000\n\n28800E,x\n",
       "has a bad cap for 28800E on line 3 (pair 2): \"x\"" + bad_cap},
      {"a byte-order mark", "\xEF\xBB\xBF\r\n57600,x\r\n",
       "has a bad cap for 57600 on line 2 (pair 1): \"x\"" + bad_cap},
      {"a cap on the next line", "\r\n57600\r\n6000x\r\n",
       "has a bad cap for 57600 on line 2 (pair 1): \"6000x\", on line 3" + bad_cap},
      {"a quote not closed", "57600,6000\r\n\r\n\"28800E,3400\r\n",
       "has a bad speed on line 3 (pair 2): \"28800E,3400\"" + bad_speed},
      {"twice on one line", "57600,6000,57600,7000\r\n", "names 57600 twice: on line 1 (pairs 1 and 2)"},
      {"two without a speed on one line", "TELNET,6000,SSH,6000\r\n",
       "names two columns for the transfers that carry no speed, TELNET and SSH: on line 1 (pairs 1 and 2) (one "
       "column takes them all)"},
      {"a bad name after blank lines", "\r\n\r\n57600,6000,TOO LONG\r\n",
       "has a bad name for 57600 on line 3 (pair 1): \"TOO LONG\" (the name the report's head shows is 1 to 7 "
       "letters, digits or other plain characters but @, as in 57600,6000,TELNET)"},
      {"twice after a blank line", "\r\n57600,6000\r\n28800E,3400\r\n57600,5000\r\n",
       "names 57600 twice: on lines 2 and 4 (pairs 1 and 3)"},
      {"ten pairs on nine lines", "1,1,2,2\r\n3,3\r\n4,4\r\n5,5\r\n6,6\r\n7,7\r\n8,8\r\n9,9\r\n10,10\r\n",
       "names more than 9 speeds: pair 10, on line 9, is \"10\""},
      {"an item past the text limit", "57600,6000\r\n\r\n28800E," + std::string(40000, '1') + "\r\n",
       "can't be read on line 3 (pair 2): Illegal function call"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SpeedColumns columns = StandardSpeedColumns();
    // Only the text is compared; the columns are there because the reading needs somewhere to put
    // its result.
    EXPECT_EQ(ReadSpeedFile(c.content, columns), "The XFRATE.SPD File " + c.problem);
  }
}

TEST(SpeedColumnsTest, WithoutTheFileTheColumnsStayAndAnyCaseIsFound) {
  TempDir dir;
  const RunPlace here = PlaceAt(dir.path);
  SpeedColumns columns = StandardSpeedColumns();
  // A file that isn't there is no problem: ReadSpeedColumns returns quietly on that one failure
  // and refuses on other failures to open.
  EXPECT_EQ(RefusalLine([&] { ReadSpeedColumns(here, columns); }), "");
  EXPECT_TRUE(HasStandardLabels(columns));
  EXPECT_FALSE(columns.from_speed_file);

  WriteFile(dir.File("xfrate.spd"), "57600,6000\r\n");
  EXPECT_EQ(RefusalLine([&] { ReadSpeedColumns(here, columns); }), "");
  // The same variable still held the nine standard columns, so a single label left shows that the
  // file replaces the set and doesn't merge with it.
  EXPECT_EQ(LabelList(columns), "57600");
}

TEST(SpeedColumnsTest, ADirectoryInItsPlaceCantBeOpened) {
  TempDir dir;
  const RunPlace here = PlaceAt(dir.path);
  std::filesystem::create_directory(dir.File("XFRATE.SPD"));
  SpeedColumns columns = StandardSpeedColumns();
  const std::string problem = RefusalLine([&] { ReadSpeedColumns(here, columns); });
  // Only the start is compared, because the rest is the message of the failure underneath.
  EXPECT_TRUE(problem.starts_with("The XFRATE.SPD File can't be opened: ")) << problem;
  EXPECT_TRUE(HasStandardLabels(columns));
}

TEST(SpeedColumnsTest, SpeedsLineRoundTrip) {
  SpeedColumns columns;
  columns.column[0] = {"57600", 6000};
  columns.column[1] = {"57600E", 7000};
  columns.column[2] = {"28800E", 3400};
  // Nine commas, one before each column's label: three labels and then six empty items.
  EXPECT_EQ(SpeedsLine(columns), "SPEEDS,57600,57600E,28800E,,,,,,");
  const std::optional<SpeedColumns> read = ColumnsFromSpeedsLine(SpeedsLine(columns));
  // An ASSERT leaves the test at once, so the dereference below isn't reached without a value.
  ASSERT_TRUE(read.has_value());
  // SameLabels and not Described, because the line carries no caps: the 6000 written from comes
  // back as 0.
  EXPECT_TRUE(SameLabels(*read, columns));
  EXPECT_EQ(SpeedsLine(StandardSpeedColumns()), "SPEEDS,300,1200,1200E,2400,2400E,4800E,9600E,19200E,38400E");
}

// The SPEEDS line keeps the column without a speed and never the head's
// names, which only XFRATE.SPD gives.
TEST(SpeedColumnsTest, SpeedsLineRoundTripWithAColumnWithoutASpeed) {
  SpeedColumns columns;
  // The name is given here only to show that it gets lost on the way through the line.
  columns.column[0] = {"57600", 6000, "BRIDGE"};
  columns.column[1] = {"TELNET", 6000};
  EXPECT_EQ(SpeedsLine(columns), "SPEEDS,57600,TELNET,,,,,,,");
  const std::optional<SpeedColumns> read = ColumnsFromSpeedsLine(SpeedsLine(columns));
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(SameLabels(*read, columns));
  EXPECT_EQ(read->column[0].name, "");
  // Writing again gives the same line although caps and names are gone, since SpeedsLine uses the
  // labels alone.
  EXPECT_EQ(SpeedsLine(*read), SpeedsLine(columns));
}

TEST(SpeedColumnsTest, SpeedsLinesThatNameASetAndOthers) {
  // ColumnsFromSpeedsLine counts items and used columns apart, and a label is accepted only while
  // the two are equal. With "SPEEDS,57600,,28800E" the third item arrives with two items passed
  // but one column used, so the line is refused. Empty items at the end use no column and do no
  // harm up to the ninth; a tenth is refused even when empty. "SPEEDS" alone and nine empty items
  // both end with no column used, which also gives nothing.
  const struct {
    std::string_view line;
    std::optional<std::string_view> labels;
  } cases[] = {
      {"SPEEDS,57600,28800E,,,,,,,", "57600 28800E"},
      {"SPEEDS,57600,28800E", "57600 28800E"},  // the empty items at the end may be left out
      {"  SPEEDS , 57600 ,\t28800E\t,,,,,,,", "57600 28800E"},
      {"SPEEDS,300,1200,1200E,2400,2400E,4800E,9600E,19200E,38400E",
       "300 1200 1200E 2400 2400E 4800E 9600E 19200E 38400E"},
      {"SPEEDS", std::nullopt},
      {"SPEEDS,,,,,,,,,", std::nullopt},
      {"SPEEDS,57600,,28800E,,,,,,", std::nullopt},  // a gap
      {"SPEEDS,57600,57600,,,,,,,", std::nullopt},
      {"SPEEDS,57600,28800e,,,,,,,", std::nullopt},
      {"SPEEDS,57600,,,,,,,,,", std::nullopt},  // ten items after SPEEDS
      {"SPEEDS,1,2,3,4,5,6,7,8,9,10", std::nullopt},
      {"SPEEDS,TELNET,57600", "TELNET 57600"},
      {"SPEEDS,TELNET,SSH", std::nullopt},  // one column without a speed at most
      {"SPEEDS,telnet", std::nullopt},
      {"SPEED,57600", std::nullopt},
      {"speeds,57600", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::optional<SpeedColumns> read = ColumnsFromSpeedsLine(c.line);
    // Stops the whole loop on a mismatch. Past it, a value in `read` means there is one in
    // `labels` too, so both can be dereferenced below.
    ASSERT_EQ(read.has_value(), c.labels.has_value());
    if (read) {
      EXPECT_EQ(LabelList(*read), *c.labels);
    }
  }
  // Only the text before the first comma counts, without the blanks around it, so a line can be a
  // SPEEDS line here and still name no usable set. The whole item has to match, which keeps
  // "SPEEDSX" out.
  EXPECT_TRUE(IsSpeedsLine(" SPEEDS ,junk"));
  EXPECT_FALSE(IsSpeedsLine("SPEEDSX,57600"));
}

}  // namespace
