// xfsetup typed at on a real pseudo-terminal: echo and editing, the beep,
// Ctrl+C, suspending, the "Hit any key" wait, and the terminal left as it
// was found.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "pty_session.h"
#include "setup_expectations.h"
#include "test_files.h"
#include "virtual_screen.h"

namespace {

using namespace SetupExpectations;
using PtySession::Session;

constexpr std::string_view kOldHistory = "old history, kept unless a new one is complete\r\n";
constexpr std::string_view kHitAnyKey = "Hit any key to return to system\r\n";

PtySession::Options TerminalRun(const TestFiles::TempDir& dir, std::string_view charset = "utf-8") {
  PtySession::Options options;
  options.program = XFSETUP_BINARY;
  options.directory = dir.path;
  options.environment = ChildProcess::BaseEnvironment({"XFRATE_CHARSET=" + std::string(charset)});
  return options;
}

// The terminal shows LF line ends as CR LF.
std::string Shown(std::string_view text) { return WithCrLf(text); }

// Types an answer once its prompt is shown.
void Answer(Session& session, std::string_view prompt, std::string_view keys) {
  ASSERT_TRUE(session.WaitFor(Shown(prompt))) << session.output;
  session.Send(keys);
}

void ExpectEndedWith(Session& session, int status) {
  ASSERT_TRUE(session.WaitForExit()) << session.output;
  EXPECT_EQ(session.exit_status, status) << session.output;
  EXPECT_TRUE(PtySession::SameSettings(session.Settings(), session.initial));
}

// What the terminal shows after the session's output, on a screen full of
// other text before: its rows from the top to the last with text.
std::vector<std::string> ScreenAfter(const Session& session, int columns = 80) {
  VirtualScreen screen(columns, 24);
  for (int row = 0; row < 24; ++row) screen.Feed(std::string(static_cast<std::size_t>(columns - 1), '#') + "\r\n");
  screen.Feed(session.output);
  return screen.Lines();
}

// The rows that `text` (LF line ends) fills, without trailing blanks.
std::vector<std::string> Rows(std::string_view text) {
  std::vector<std::string> rows;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string row(text.substr(0, end));
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return rows;
}

// The rows of the screen from the last one that starts with `start`.
std::vector<std::string> RowsFrom(const std::vector<std::string>& lines, std::string_view start) {
  for (std::size_t i = lines.size(); i-- > 0;) {
    if (lines[i].starts_with(start))
      return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(i), lines.end());
  }
  return {};
}

TEST(SetupOnTerminal, WholeDialogue) {
  TestFiles::TempDir dir;
  Session session(TerminalRun(dir));
  ASSERT_TRUE(session.WaitFor(Shown(kBanner)));
  Answer(session, kGoOnPrompt, "Y\r");
  ASSERT_TRUE(session.WaitFor("Y\r\n" + Shown(kExplanation)));
  Answer(session, kDatePrompt, "04-16-91\r");
  ASSERT_TRUE(session.WaitFor("04-16-91\r\n" + Shown(Confirmation("04-16-91"))));
  Answer(session, "? ", "Y\r");
  ASSERT_TRUE(session.WaitFor("Y\r\n" + Shown(kCompleted)));
  ExpectEndedWith(session, 0);
  // The screen was cleared for the banner, and holds the whole dialogue.
  EXPECT_EQ(ScreenAfter(session), Rows(Introduction(dir) + std::string(kGoOnPrompt) + "Y\n" +
                                       std::string(kExplanation) + std::string(kDatePrompt) + "04-16-91\n" +
                                       Confirmation("04-16-91") + "? Y\n" + std::string(kCompleted)));
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), InitialHistory("04-16-91"));
}

TEST(SetupOnTerminal, NoAtTheGoOnQuestionEndsAtOnce) {
  for (std::string_view no : {"  No", "n"}) {
    TestFiles::TempDir dir;
    TestFiles::WriteFile(dir.File("XFRATE.DAT"), kOldHistory);
    Session session(TerminalRun(dir));
    Answer(session, Introduction(dir, kKeepsOldHistory) + std::string(kGoOnPrompt), std::string(no) + "\r");
    ExpectEndedWith(session, 0);
    EXPECT_TRUE(session.output.ends_with(Shown(kGoOnPrompt) + std::string(no) + "\r\n")) << session.output;
    EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), kOldHistory);
    EXPECT_FALSE(TestFiles::FileExists(dir.File("XFRATE.BAK")));
  }
}

TEST(SetupOnTerminal, RedoFromStartAndTheLoopOnNo) {
  TestFiles::TempDir dir;
  Session session(TerminalRun(dir));
  Answer(session, kGoOnPrompt, "N,Y\r");
  ASSERT_TRUE(session.WaitFor("N,Y\r\n\r\nRedo from start\r\n" + Shown(kGoOnPrompt)));
  session.Send("\"N,Y\"x\r");
  ASSERT_TRUE(session.WaitFor("\r\n\r\nRedo from start\r\n" + Shown(kGoOnPrompt)));
  session.Send("y\r");
  Answer(session, kDatePrompt, "01-01-90\r");
  Answer(session, Confirmation("01-01-90") + "? ", "N\r");
  ASSERT_TRUE(session.WaitFor("N\r\n" + Shown(kExplanation)));
  Answer(session, kDatePrompt, "04-16-91\r");
  Answer(session, Confirmation("04-16-91") + "? ", "no\r");
  ASSERT_TRUE(session.WaitFor("no\r\n" + Shown(kExplanation)));
  Answer(session, kDatePrompt, "04-16-91\r");
  Answer(session, Confirmation("04-16-91") + "? ", "Yes\r");
  ExpectEndedWith(session, 0);
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), InitialHistory("04-16-91"));
}

// Longer than the eight characters the report's box is drawn for, too:
// said below the typed date.
TEST(SetupOnTerminal, FortyCharacterDateMovesTheQuestion) {
  TestFiles::TempDir dir;
  std::string date = "Tuesday, 16 April 1991 - first log kept";  // quoted below: it holds a comma
  date.resize(40, '.');
  Session session(TerminalRun(dir));
  Answer(session, kGoOnPrompt, "Y\r");
  Answer(session, kDatePrompt, "\"" + date + "\"\r");
  ASSERT_TRUE(session.WaitFor("\"\r\n" + Shown(kLongDateWarning) + "\r\nYou selected " + date +
                              "\r\n as the beginning date. Correct (Y/N) \r\n? "));
  session.Send("Y\r");
  ExpectEndedWith(session, 0);
  // Stored in double quotes, so that xfrate reads the comma as part of it.
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), InitialHistory("\"" + date + "\""));
}

TEST(SetupOnTerminal, EditingKeys) {
  TestFiles::TempDir dir;
  Session session(TerminalRun(dir));
  Answer(session, kGoOnPrompt, "Y\r");
  // Ctrl-U clears what is before the cursor; Ctrl-A and Home, Left and
  // Right, Backspace and Delete edit in the middle; Enter takes the whole
  // line from anywhere in it.
  Answer(session, kDatePrompt,
         "junk\x15"
         "4-1-9X1\x1b[D\x7f\x1b[C\x01"
         "0\x05\x1b[D\x1b[D\x1b[D"
         "6\x1b[H\x1b[3~\x1b[3~"
         "04\r");
  ASSERT_TRUE(session.WaitFor(Shown(Confirmation("04-16-91")))) << session.output;
  EXPECT_EQ(RowsFrom(ScreenAfter(session), "Enter the 1st date").front(), std::string(kDatePrompt) + "04-16-91");
  session.Send("Y\r");
  ExpectEndedWith(session, 0);
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), InitialHistory("04-16-91"));
}

TEST(SetupOnTerminal, EditsOfAWrappedLineShowOnScreen) {
  TestFiles::TempDir dir;
  PtySession::Options options = TerminalRun(dir);
  options.columns = 50;  // the date prompt leaves 8 columns on its row
  Session session(options);
  Answer(session, kGoOnPrompt, "Y\r");
  // Typed to the second row; text put in front, cut at the end, added at
  // the end and in the middle.
  std::string eighteen_left;
  for (int i = 0; i < 18; ++i) eighteen_left += "\x1b[D";
  Answer(session, kDatePrompt, "abcdefghijklmnopqrstuvwxyz\x01" "0123\x1b[F\x7f\x7f\x7f\x7fXY" + eighteen_left + "!\r");
  ASSERT_TRUE(session.WaitFor("Correct (Y/N) \r\n? "));
  std::vector<std::string> rows = RowsFrom(ScreenAfter(session, 50), "Enter the 1st date processed");
  ASSERT_GE(rows.size(), 6u);
  EXPECT_EQ(rows[0], "Enter the 1st date processed (MM-DD-YY) ? 0123abcd");
  EXPECT_EQ(rows[1], "ef!ghijklmnopqrstuvXY");
  // A date that long is warned about, across two rows of 50 columns.
  EXPECT_EQ(rows[2] + rows[3] + "\n", kLongDateWarning);
  EXPECT_EQ(rows[4], "");
  EXPECT_EQ(rows[5], "You selected 0123abcdef!ghijklmnopqrstuvXY as the");

  // A line cleared from its second row, then one that fills the prompt's row
  // exactly: the next line follows right below it.
  session.Send("N\r");
  Answer(session, kDatePrompt, std::string(30, 'z') + "\x15" "04-16-91\r");
  ASSERT_TRUE(session.WaitFor("Correct (Y/N) \r\n? "));
  rows = RowsFrom(ScreenAfter(session, 50), "Enter the 1st date processed");
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[0], "Enter the 1st date processed (MM-DD-YY) ? 04-16-91");
  EXPECT_EQ(rows[1], "");
  EXPECT_TRUE(rows[2].starts_with("You selected 04-16-91 as the")) << rows[2];
  session.Send("Y\r");
  ExpectEndedWith(session, 0);
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), InitialHistory("04-16-91"));
}

TEST(SetupOnTerminal, The256thCharacterBeeps) {
  struct Case {
    std::string_view charset;
    std::string typed_character;
    char stored;
  };
  for (const Case& c : {Case{"utf-8", "7", '7'}, Case{"utf-8", "\xc3\xa9", '\x82'}, Case{"cp437", "\x82", '\x82'}}) {
    TestFiles::TempDir dir;
    Session session(TerminalRun(dir, c.charset));
    Answer(session, kGoOnPrompt, "Y\r");
    std::string keys;
    for (int i = 0; i < 255; ++i) keys += c.typed_character;
    Answer(session, kDatePrompt, keys);
    // All 255 echoed first, so that the beep belongs to the 256th.
    std::string echo = c.charset == "utf-8" ? c.typed_character : std::string(1, c.stored);
    for (int i = 0; i < 255; ++i) ASSERT_TRUE(session.WaitFor(echo)) << i;
    EXPECT_EQ(session.output.find('\a'), std::string::npos);
    session.Send(c.typed_character);
    ASSERT_TRUE(session.WaitFor("\a")) << c.charset;
    session.Send("\r");
    ASSERT_TRUE(session.WaitFor("Correct (Y/N) "));
    session.Send("Y\r");
    ExpectEndedWith(session, 0);
    EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), InitialHistory(std::string(255, c.stored)));
  }
}

TEST(SetupOnTerminal, CtrlCBreaksOff) {
  TestFiles::TempDir dir;
  TestFiles::WriteFile(dir.File("XFRATE.DAT"), kOldHistory);
  Session session(TerminalRun(dir));
  Answer(session, kGoOnPrompt, "Y\r");
  Answer(session, kDatePrompt, "04-1\x03");
  ASSERT_TRUE(session.WaitFor(kHitAnyKey));
  EXPECT_EQ(RowsFrom(ScreenAfter(session), "Enter the 1st date"),
            (std::vector<std::string>{std::string(kDatePrompt) + "04-1*Break*", "Hit any key to return to system"}));
  EXPECT_TRUE(session.Running());
  session.Send("x");
  ExpectEndedWith(session, 130);
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), kOldHistory);
  EXPECT_EQ(session.output.find("Input past end"), std::string::npos);
}

TEST(SetupOnTerminal, CtrlCInTheMiddleOfTheLineShowsBreakAfterAllOfIt) {
  TestFiles::TempDir dir;
  Session session(TerminalRun(dir));
  Answer(session, kGoOnPrompt, "Yes\x01\x03");
  ASSERT_TRUE(session.WaitFor(kHitAnyKey)) << session.output;
  // With the cursor at the start of the answer, the break still stands
  // after all of it.
  EXPECT_EQ(RowsFrom(ScreenAfter(session), "Continue this SETUP"),
            (std::vector<std::string>{std::string(kGoOnPrompt) + "Yes*Break*", "Hit any key to return to system"}));
  session.Send("\r");
  ExpectEndedWith(session, 130);
  EXPECT_FALSE(TestFiles::FileExists(dir.File("XFRATE.DAT")));
}

TEST(SetupOnTerminal, FailureWaitsForAFreshKey) {
  TestFiles::TempDir dir;
  std::filesystem::create_directory(dir.File("XFRATE.DAT"));
  Session session(TerminalRun(dir));
  Answer(session, kGoOnPrompt, "Y\r");
  Answer(session, kDatePrompt, "04-16-91\r");
  // The key typed right after the confirmation comes before the wait and is
  // discarded with it.
  Answer(session, Confirmation("04-16-91") + "? ", "Y\rq");
  ASSERT_TRUE(session.WaitFor("Y\r\n\r\nPath/File access error\r\n" + std::string(kHitAnyKey)));
  ASSERT_FALSE(session.WaitForExit(PtySession::Timeout(500)));
  session.Send("k");
  ExpectEndedWith(session, 1);
  // The key is not echoed.
  EXPECT_TRUE(session.output.ends_with(kHitAnyKey)) << session.output;
}

TEST(SetupOnTerminal, TerminatingSignalsRestoreTheTerminal) {
  ChildProcess::NoCoreFiles();
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    TestFiles::TempDir dir;
    Session session(TerminalRun(dir));
    Answer(session, kGoOnPrompt, "Ye");
    ASSERT_TRUE(session.WaitFor("Ye"));
    EXPECT_FALSE(PtySession::SameSettings(session.Settings(), session.initial));  // raw while typing
    session.Signal(signal_number);
    ASSERT_TRUE(session.WaitForExit());
    EXPECT_EQ(session.signal, signal_number);
    EXPECT_TRUE(PtySession::SameSettings(session.Settings(), session.initial)) << signal_number;
  }
}

// A fault of the tool's own (an exception that nothing expects, thrown at a
// test stop) while the terminal is raw for a prompt: the terminal is put
// back, and one line says so.
TEST(SetupOnTerminal, InternalErrorAtAPromptRestoresTheTerminal) {
  TestFiles::TempDir dir;
  TestFiles::WriteFile(dir.File("XFRATE.DAT"), kOldHistory);
  PtySession::Options options = TerminalRun(dir);
  options.environment.push_back("XFRATE_TEST_STOP=throw:prompt");
  Session session(options);
  ExpectEndedWith(session, 1);
  EXPECT_TRUE(
      session.output.ends_with(Shown(kGoOnPrompt) + "xfsetup: internal error: thrown at the test stop prompt\r\n"))
      << session.output;
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), kOldHistory);
  EXPECT_FALSE(TestFiles::FileExists(dir.File("XFRATE.BAK")));
}

bool IsRaw(const termios& settings) { return (settings.c_lflag & (ICANON | ECHO | ISIG)) == 0; }

TEST(SetupOnTerminal, SuspendAndResumeKeepTheLine) {
  for (const bool typed : {false, true}) {
    SCOPED_TRACE(typed ? "Ctrl-Z typed" : "SIGTSTP from the shell");
    TestFiles::TempDir dir;
    PtySession::Options options = TerminalRun(dir);
    options.own_process_group = true;
    Session session(options);
    Answer(session, kGoOnPrompt, "Y\r");
    // Part of the date, the cursor moved back into it.
    Answer(session, kDatePrompt, "04-91\x1b[D\x1b[D\x1b[D");
    const std::string cursor_after_04 = "\r\x1b[" + std::to_string(kDatePrompt.size() + 2) + "C";
    ASSERT_TRUE(session.WaitFor("04-91") && session.WaitFor(cursor_after_04)) << session.output;
    ASSERT_TRUE(IsRaw(session.Settings()));

    if (typed) {
      session.Send("\x1a");
    } else {
      session.Signal(SIGTSTP);
    }
    ASSERT_TRUE(session.WaitForStop()) << session.output;
    EXPECT_TRUE(PtySession::SameSettings(session.Settings(), session.initial)) << "stopped in raw mode";

    // Resumed: raw mode again, and the prompt and the line shown again with
    // the cursor where it was.
    session.Signal(SIGCONT);
    ASSERT_TRUE(session.WaitFor("\r\x1b[0J" + std::string(kDatePrompt) + "04-91" + cursor_after_04)) << session.output;
    EXPECT_EQ(RowsFrom(ScreenAfter(session), "Enter the 1st date"),
              std::vector<std::string>{std::string(kDatePrompt) + "04-91"});
    EXPECT_TRUE(IsRaw(session.Settings()));
    session.Send("-16\r");
    Answer(session, Confirmation("04-16-91") + "? ", "Y\r");
    ExpectEndedWith(session, 0);
    EXPECT_EQ(RowsFrom(ScreenAfter(session), "Enter the 1st date").front(), std::string(kDatePrompt) + "04-16-91");
    EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), InitialHistory("04-16-91"));
  }
}

TEST(SetupOnTerminal, RedirectedStandardInputMeansNoWait) {
  TestFiles::TempDir dir;
  PtySession::Options options = TerminalRun(dir);
  options.piped_input = "Y\n";
  Session session(options);
  ExpectEndedWith(session, 1);
  EXPECT_TRUE(session.output.ends_with(Shown(std::string(kDatePrompt) + "\nInput past end of file\n")))
      << session.output;
}

TEST(SetupOnTerminal, RedirectedStandardOutputMeansNoWaitAndNoEscapes) {
  TestFiles::TempDir dir;
  std::filesystem::create_directory(dir.File("XFRATE.DAT"));
  PtySession::Options options = TerminalRun(dir);
  options.pipe_output = true;
  Session session(options);
  // The terminal's own line discipline echoes and edits the answers.
  session.Send("Y\r04-16-91\rY\r");
  ExpectEndedWith(session, 1);
  EXPECT_EQ(session.piped_output.find('\x1b'), std::string::npos);
  EXPECT_TRUE(session.piped_output.ends_with(Confirmation("04-16-91") + "? \n\nPath/File access error\n"))
      << session.piped_output;
}

}  // namespace
