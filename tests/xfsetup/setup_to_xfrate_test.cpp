// The history file that xfsetup writes is the one that xfrate loads and
// keeps: an all-zero table that carries the date.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board.h"
#include "child_process.h"
#include "history_text.h"
#include "pty_session.h"
#include "setup_expectations.h"
#include "test_files.h"

namespace {

using SetupExpectations::InitialHistory;

// xfsetup in `dir`, answering from `answers`.
ChildProcess::Result RunSetup(const TestFiles::TempDir& dir, std::string answers, std::string_view charset = "utf-8") {
  return ChildProcess::Run(TestBoard::SetupOptions(dir.path, std::move(answers), charset));
}
ChildProcess::Result RunXfrate(const TestFiles::TempDir& dir, std::string_view charset = "utf-8") {
  return ChildProcess::Run(TestBoard::ToolOptions(XFRATE_BINARY, dir.path, charset));
}

// A host log record: 62 characters padded with blanks, then CR LF.
std::string Record(std::string_view text) {
  std::string record(text);
  record.resize(62, ' ');
  return record + "\r\n";
}

TEST(SetupThenXfrate, NothingToRateKeepsTheFileAsWritten) {
  for (std::string_view date : {"04-16-91", "", "Apr 16 1991"}) {
    TestFiles::TempDir dir;
    TestFiles::WriteFile(dir.File("XFRATE.CFG"), "NOPROT.DAT\r\nCALLER1\r\n");
    ASSERT_EQ(RunSetup(dir, "Y\n" + std::string(date) + "\nY\n").exit_status, 0);
    auto rating = RunXfrate(dir);
    // The log isn't there yet: the run says so, with status 1.
    EXPECT_EQ(rating.exit_status, 1) << rating.err;
    EXPECT_NE(rating.err.find("xfrate: no caller log could be opened"), std::string::npos) << rating.err;
    EXPECT_NE(rating.out.find("from " + std::string(date) + " "), std::string::npos) << rating.out;
    EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), InitialHistory(date));
  }
}

// The head line of xfrate's report on a code page 437 console, for a run
// without logons: the dates padded to eight, the blanks before the border
// fewer (down to one) by what the from-date takes beyond eight.
std::string HeadLine(std::string_view date) {
  std::string from(date);
  if (from.size() < 8) from.resize(8, ' ');
  const std::size_t beyond = from.size() - 8;
  return "\xB3PROTOCOL   BAUD  BEST--RATE          from " + from + "  to  " + std::string(8, ' ') +
         std::string(beyond < 6 ? 7 - beyond : 1, ' ') + "\xB3\r\n";
}

// A date typed at xfsetup is the date that xfrate shows and keeps: the file
// that xfsetup writes is the one xfrate writes back, byte for byte.
// The board's log is there but still empty.
void ExpectRoundTrip(const TestFiles::TempDir& dir, std::string_view date, std::string_view line) {
  const std::string written = TestFiles::ReadFile(dir.File("XFRATE.DAT"));
  EXPECT_EQ(written, InitialHistory(line));
  TestFiles::WriteFile(dir.File("CALLER1"), "");
  auto rating = RunXfrate(dir, "cp437");
  EXPECT_EQ(rating.exit_status, 0) << rating.out;
  if (date.size() <= 21) {  // the head line fits on one line
    EXPECT_NE(rating.out.find(HeadLine(date)), std::string::npos) << rating.out;
  } else if (date.size() > 36) {
    // Too long for the head's line: the date stands on a line of its own.
    EXPECT_NE(rating.out.find("\r\n" + std::string(date) + "\r\n  to  "), std::string::npos) << rating.out;
  }
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), written);
}

TEST(SetupThenXfrate, DatesRoundTripThroughBothTools) {
  const std::string commas(253, ',');
  const struct {
    std::string typed;
    std::string date;
    std::string line;  // the last line of XFRATE.DAT
  } cases[] = {
      {"04-16-91", "04-16-91", "04-16-91"},
      {"", "", ""},
      {"\"\"", "", ""},
      {"   Apr 16 1991  ", "Apr 16 1991", "Apr 16 1991"},
      {"\"05-06-91, Monday\"", "05-06-91, Monday", "\"05-06-91, Monday\""},
      {"\" 04,16, 91 \"", " 04,16, 91 ", "\" 04,16, 91 \""},
      {"\" 04-16-91\"", " 04-16-91", "\" 04-16-91\""},
      {"\"04-16-91 \"", "04-16-91 ", "\"04-16-91 \""},
      {"\"\t04-16-91\"", "\t04-16-91", "\"\t04-16-91\""},
      {"04-16-91\t", "04-16-91\t", "\"04-16-91\t\""},  // an unquoted answer keeps a tab at its end
      {"\t\"tab\"\t", "tab", "tab"},
      {"5\" disks", "5\" disks", "5\" disks"},
      {"5\" disks\t", "5\" disks\t", "5\" disks\t"},
      {"5\" disks \t\t", "5\" disks \t\t", "5\" disks \t\t"},
      {std::string(255, '5'), std::string(255, '5'), std::string(255, '5')},
      {"\"" + commas + "\"", commas, "\"" + commas + "\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    TestFiles::TempDir dir;
    TestFiles::WriteFile(dir.File("XFRATE.CFG"), "NOPROT.DAT\r\nCALLER1\r\n");
    auto setup = RunSetup(dir, "Y\n" + c.typed + "\nY\n", "cp437");
    EXPECT_EQ(setup.exit_status, 0) << setup.out;
    if (c.date.size() <= 29) {
      EXPECT_NE(setup.out.find(SetupExpectations::WithCrLf(SetupExpectations::Confirmation(c.date))), std::string::npos)
          << setup.out;
    }
    ExpectRoundTrip(dir, c.date, c.line);
  }
}

// Characters that code page 437 shows as the glyphs of CR, LF and Ctrl-Z
// (a note, a ring and an arrow), typed on a UTF-8 terminal, are no line
// ends in the file.
TEST(SetupThenXfrate, GlyphsTypedAtTheTerminalStayCharacters) {
  TestFiles::TempDir dir;
  TestFiles::WriteFile(dir.File("XFRATE.CFG"), "NOPROT.DAT\r\nCALLER1\r\n");
  PtySession::Options options;
  options.program = XFSETUP_BINARY;
  options.directory = dir.path;
  options.environment = ChildProcess::BaseEnvironment({"XFRATE_CHARSET=utf-8"});
  PtySession::Session session(options);
  ASSERT_TRUE(session.WaitFor("(Y/N) ? "));
  session.Send("Y\r");
  ASSERT_TRUE(session.WaitFor("(MM-DD-YY) ? "));
  session.Send(
      "05\xE2\x99\xAA"
      "06\xE2\x97\x99"
      "91\xE2\x86\x92\r");
  ASSERT_TRUE(session.WaitFor("You selected 05?06?91? as the beginning date.")) << session.output;
  ASSERT_TRUE(session.WaitFor("\r\n? "));
  session.Send("Y\r");
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_EQ(session.exit_status, 0);
  ExpectRoundTrip(dir, "05?06?91?", "05?06?91?");
}

TEST(SetupThenXfrate, FirstTransferIsTheBestAndTheOnlySample) {
  TestFiles::TempDir dir;
  TestFiles::WriteFile(dir.File("XFRATE.CFG"), "NOPROT.DAT\r\nCALLER1\r\n");
  TestFiles::WriteFile(dir.File("CALLER1"),
                       Record(std::string(62, '*')) + Record("04-17-91 (20:05) (1) NORA BLYTHE (2400) YUMA, AZ") +
                           Record("      (D) CACTUS.ZIP    Completed using Z  T/E=0  CPS=229") +
                           Record("04-17-91 (20:19) (1) NORA BLYTHE Off Normally"));
  ASSERT_EQ(RunSetup(dir, "Y\n04-16-91\nY\n").exit_status, 0);
  auto rating = RunXfrate(dir);
  EXPECT_EQ(rating.exit_status, 0) << rating.err;
  EXPECT_NE(rating.out.find("from 04-16-91  to  04-17-91"), std::string::npos) << rating.out;
  // Z is row 26, 2400 column 4; the stored zeros seeded no average.
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), HistoryText::WithRates({{'Z', 4, 229}}, "04-16-91"));
  EXPECT_NE(rating.out.find("AVERAGES│      │      │      │  229 │"), std::string::npos) << rating.out;
}

// A board of today's speeds set up from nothing: xfrate -v finds the
// speeds (without a history yet), the sysop writes XFRATE.SPD from them,
// xfsetup starts the history for those columns, and xfrate rates them.
TEST(SetupThenXfrate, ABoardOfOtherSpeedsIsSetUpFromNothing) {
  TestFiles::TempDir dir;
  TestFiles::WriteFile(dir.File("XFRATE.CFG"), "NOPROT.DAT\r\nCALLER1\r\n");
  TestFiles::WriteFile(dir.File("CALLER1"), Record("05-01-91 (21:10) (1) WANDA OKAFOR (57600) EUGENE, OR") +
                                                Record("      (D) QUILT.ZIP     Completed using Z  T/E=0  CPS=5120") +
                                                Record("      (D) YARN.TXT      Completed using Z  T/E=1  CPS=4870") +
                                                Record("05-01-91 (22:03) (1) ABEL TROUT (33600E) BEND, OR") +
                                                Record("      (D) FLIES.ZIP     Completed using X  T/E=0  CPS=3011"));

  ChildProcess::Options verbose = TestBoard::ToolOptions(XFRATE_BINARY, dir.path, "cp437");
  verbose.arguments = {"-v"};
  const auto survey = ChildProcess::Run(verbose);
  EXPECT_EQ(survey.exit_status, 1);
  EXPECT_TRUE(
      survey.err.ends_with("xfrate: transfers by speed in the caller logs, most frequent first:\n"
                           "xfrate:   57600: 2 transfers, the fastest at 5120 CPS\n"
                           "xfrate:   33600E: 1 transfer, the fastest at 3011 CPS\n"))
      << survey.err;
  EXPECT_FALSE(TestFiles::FileExists(dir.File("XFRATE.DAT")));

  TestFiles::WriteFile(dir.File("XFRATE.SPD"), "57600,6000\r\n33600E,3500\r\n");
  ASSERT_EQ(RunSetup(dir, "Y\n05-01-91\nY\n").exit_status, 0);
  auto rating = RunXfrate(dir, "cp437");
  EXPECT_EQ(rating.exit_status, 0) << rating.err;
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")),
            HistoryText::WithRates({{'X', 2, 3011}, {'Z', 1, 5120}}, "05-01-91") + "SPEEDS,57600,33600E,,,,,,,\r\n");
}

}  // namespace
