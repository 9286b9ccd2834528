// xfrate as a sysop runs it: in a directory holding XFRATE.CFG, XFRATE.DAT,
// caller logs in the host's 64-byte record format and a protocol file, with
// the console in raw code page 437.
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <locale.h>
#include <sys/vfs.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board.h"
#include "child_process.h"
#include "cp437_text.h"
#include "emulator.h"
#include "history_text.h"
#include "pty_session.h"
#include "test_files.h"

namespace {

using Cp437Text::FromUtf8;
using TestBoard::Board;
using TestFiles::FileExists;
using TestFiles::ReadFile;
using TestFiles::TempDir;
using TestFiles::WriteFile;

// One host log record per line: 62 characters blank-padded, then CR LF.
std::string CallerLog(const std::vector<std::string_view>& lines) {
  // Each record comes out as exactly 64 bytes: at most 62 characters of the line, blanks up to 62,
  // then CR LF. "      Minutes Used: 5" has 21 characters, so it gets 41 blanks.
  std::string log;
  for (std::string_view line : lines) {
    // substr cuts a longer line without a word, so a test line that grows can lose the end of its
    // CPS figure. The COMETS.TXT line with its "(B)" fills the 62 characters exactly: one more
    // character in the file name would turn CPS=1187 into CPS=118.
    std::string record(line.substr(0, 62));
    record.resize(62, ' ');
    log += record + "\r\n";
  }
  return log;
}

// The parentheses matter: they choose the constructor of a count and a character. Braces would
// make a string of the two characters with the codes 62 and '*'. At 62 stars the record needs no
// padding in CallerLog.
const std::string kSeparator(62, '*');

// Expected screen text is written in this source as UTF-8 with bare "\n" and goes through here
// before it is compared, since the runs print in code page 437. Text added to such a constant
// afterwards as a plain literal has to carry its own "\r\n", as the extra legend lines in later
// tests do.
std::string CrLf(std::string_view text) { return FromUtf8(text); }

// XFRATE.DAT with `rates` set and the from-date.
std::string History(const std::vector<HistoryText::Rate>& rates, std::string_view from_date = "04-16-91") {
  // A rate is a letter, a column counted from 1 and a CPS figure. With the standard columns {'X',
  // 4, 225} is X at 2400, the fourth of 300, 1200, 1200E, 2400, and column 7 is 9600E. On a board
  // with its own XFRATE.SPD the same number means that file's column, so {'Z', 1, 4800} there is Z
  // at 57600.
  return HistoryText::WithRates(rates, from_date);
}

// Seven items a line, of which the legend shows the first, the letter, and the fourth, the
// description. The lines are deliberately not in alphabetical order: the legend keeps the file's
// order, A X C G Z, while the rows of the box are sorted by letter.
const std::string kProtocols =
    "A,I,128,Ascii,N,N,N\r\n"
    "X,I,128,Xmodem (Checksum),N,N,N\r\n"
    "C,I,128,Xmodem/CRC,N,N,N\r\n"
    "G,I,1024,Ymodem/G (Batch),Y,N,N\r\n"
    "Z,D,1024,Zmodem (external),N,Y,N\r\n";

// Starts with the blank line that parts it from the box, so that a whole report is Title, box and
// legend simply joined. It must be kept in step with kProtocols, line for line.
const std::string kLegend = CrLf(
    "\n"
    "Protocol  Letters and their Descriptions\n"
    "────────────────────────────────────────\n"
    "A = Ascii\n"
    "X = Xmodem (Checksum)\n"
    "C = Xmodem/CRC\n"
    "G = Ymodem/G (Batch)\n"
    "Z = Zmodem (external)\n");

// What is left of the legend when no protocol could be read: the heading is printed all the same.
// A test whose protocol file yields other entries adds them to this constant.
const std::string kLegendHeadOnly = CrLf(
    "\n"
    "Protocol  Letters and their Descriptions\n"
    "────────────────────────────────────────\n");

// The node list is passed with a blank after each node, the last one too, as in "1 2 3 4 ",
// because the program prints it so. The text ends with the box's top border, since that is already
// out when a history fails to load: the failure line then follows the border directly.
std::string Title(std::string_view nodes) {
  return CrLf("       PCBoard  File Transfer CPS  Ratings for Node(s) " + std::string(nodes) +
              "\n"
              "       Best CPS by protocol and link speed, Version 1.0 04/20/91\n"
              "       The best rate in each speed column is in (parentheses)\n"
              "┌───────────────────────────────────────────────────────────────────────┐\n");
}

// The box of a run that rated nothing: no letter rows, empty averages, and a blank to-date because
// no logon line was read. The from-date is the default one of History, so a test that uses another
// date can't compare with this box.
const std::string kEmptyBox = CrLf(R"(│PROTOCOL   BAUD  BEST--RATE          from 04-16-91  to                 │
│LETTER     300   1200   1200E  2400  2400E  4800E  9600E  19200E 38400E│
├────────┬──────┬──────┬──────┬──────┬──────┬──────┬──────┬──────┬──────┤
│OVERALL ╞══════╪══════╪══════╪══════╪══════╪══════╪══════╪══════╪══════╡
│AVERAGES│      │      │      │      │      │      │      │      │      │
╘════════╧══════╧══════╧══════╧══════╧══════╧══════╧══════╧══════╧══════╛
)");

// Runs the program in a directory the test filled itself, or with options and variables that a
// plain board.Run() doesn't take. Standard output, standard error and the exit status come back
// separately in the result, and the tests check each of them.
ChildProcess::Result RunXfrate(const std::string& directory, const std::vector<std::string>& extra_environment = {},
                               const std::vector<std::string>& arguments = {}) {
  ChildProcess::Options options;
  options.program = XFRATE_BINARY;
  options.arguments = arguments;
  options.directory = directory;
  // Code page 437 is set for each run, so that the box characters match what CrLf made of the
  // expected text whatever the locale of the machine that runs the tests.
  std::vector<std::string> environment = {"XFRATE_CHARSET=cp437"};
  environment.insert(environment.end(), extra_environment.begin(), extra_environment.end());
  options.environment = ChildProcess::BaseEnvironment(environment);
  return ChildProcess::Run(options);
}

// Names only: a test that cares for a file's content reads it as well. Compared before and after a
// run, the set shows a temporary or a backup left behind. A set is used because directory_iterator
// gives the entries in no defined order.
std::set<std::string> Listing(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Nodes' logs of one day; node 3 has no log yet. Node 1's log ends with a
// logon at 2400E whose transfer node 2's log starts with (the speed label
// carries over). Node 2's log has a logon line with ")" before "(": it sets
// the to-date, but its speed is none, so the transfer after it counts
// nowhere. Node 4's log holds no dated line, so the to-date stays node 2's
// and the speed none: its transfer counts nowhere either.
TestBoard::Files NodesOfOneDay() {
  // What counts: node 1 gives five credited transfers. ASTEROID.LZH was aborted and NEWSLTR.TXT
  // has two errors, so both are left out. COMETS.TXT at 1187 is above the 1100 cap of 9600E and
  // goes into the average only, so Z's best there is 1050. Node 2 adds TREKKER.ZIP at 236 under
  // 2400E, carried over from node 1; its 14400E has no column. Many tests share these files, so a
  // changed line here changes kBoardBox, kBoardHistoryAfter, BoardNotes and the counts of the
  // verbose test.
  return {.config = "PCBPROT.DAT\r\nCALLER1\r\nCALLER2\r\nCALLER3\r\nCALLER4\r\n",
          .protocols = kProtocols,
          .protocol_file = "PCBPROT.DAT",
          .logs =
              {
                  {"CALLER1", CallerLog({
                                  kSeparator,
                                  "04-20-91 (09:12) (1) MARTHA QUILLEN (2400) SALINA, KS",
                                  "      => CONNECT 2400",
                                  "      Caller Number: 1,204",
                                  "      Caller Security: 30",
                                  "      (D) SPACEWAR.ZIP  Completed using Z  T/E=0  CPS=229",
                                  "      (D) STARMAP.ARC   Completed using X  T/E=0  CPS=232",
                                  "      (D) GALAXY.ZIP    Completed using G  T/E=0  CPS=232",
                                  "      (D) ASTEROID.LZH  Aborted using Z  T/E=3  CPS=112",
                                  "      (U) NEWSLTR.TXT   Completed using Z  T/E=2  CPS=240",
                                  "      Minutes Used: 15",
                                  "04-20-91 (09:27) (1) MARTHA QUILLEN Off Normally",
                                  kSeparator,
                                  "04-20-91 (10:03) (1) ROY DELACROIX (9600E) TAOS, NM",
                                  "      => CONNECT 9600/ARQ",
                                  "      Opened Door (MAIL) at 10:05",
                                  "      Back from DOS at 10:09",
                                  "      (D) ORBITS.ZIP    Completed using Z  T/E=0  CPS=1050",
                                  "      (D) COMETS.TXT    Completed using Z (B)  T/E=0  CPS=1187",
                                  "      Batch Dnld: 1  Bytes: 76526  Avg. CPS: 1187",
                                  "04-20-91 (10:20) (1) ROY DELACROIX Off Normally",
                                  kSeparator,
                                  "04-20-91 (11:40) (1) ELSIE VANDERMEER (2400E) PUEBLO, CO",
                              })},
                  {"CALLER2", CallerLog({
                                  "      (D) TREKKER.ZIP   Completed using X  T/E=0  CPS=236",
                                  "      Minutes Used: 5",
                                  kSeparator,
                                  "04-20-91 (12:30) (2) HAL PRUITT (14400E) OGDEN, UT",
                                  "      (D) BIGFILE.ZIP   Completed using Z  T/E=0  CPS=1400",
                                  "04-20-91 (12:41) (2) HAL PRUITT Off Normally",
                                  kSeparator,
                                  "04-21-91 (08:15) (2) IDA FENWICK 2400) (BOISE, ID",
                                  "      (D) LATE.ZIP      Completed using C  T/E=0  CPS=230",
                              })},
                  {"CALLER4", CallerLog({
                                  "      Bulletin Read: 3",
                                  "      (D) HUGEDEMO.ZIP  Completed using Y  T/E=0  CPS=1500",
                              })},
              },
          .history = History({{'X', 4, 225}, {'Z', 7, 1020}}),
          .speeds = std::nullopt};
}

// 2400: 225 from the history and 229, 232, 232 average 229.5, shown as 230.
// 9600E: 1020 from the history, 1050 and the implausible 1187 give 1085.67.
const std::string kBoardBox = CrLf(R"(│PROTOCOL   BAUD  BEST--RATE          from 04-16-91  to  04-21-91       │
│LETTER     300   1200   1200E  2400  2400E  4800E  9600E  19200E 38400E│
├────────┬──────┬──────┬──────┬──────┬──────┬──────┬──────┬──────┬──────┤
│ G      │      │      │      │( 232)│      │      │      │      │      │
├────────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┤
│ X      │      │      │      │  232 │( 236)│      │      │      │      │
├────────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┤
│ Z      │      │      │      │  229 │      │      │(1050)│      │      │
├────────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┤
│OVERALL ╞══════╪══════╪══════╪══════╪══════╪══════╪══════╪══════╪══════╡
│AVERAGES│      │      │      │  230 │  236 │      │ 1086 │      │      │
╘════════╧══════╧══════╧══════╧══════╧══════╧══════╧══════╧══════╧══════╛
)");

// The history holds the best rates, not the averages: X at 2400 rises from 225 to 232 and Z at
// 9600E from 1020 to 1050, not to the 1187 above the cap. The from-date stays as it was. These
// best rates are what the next run's averages start from, as 225 and 1020 were in this one.
const std::string kBoardHistoryAfter = History({{'G', 4, 232}, {'X', 4, 232}, {'X', 5, 236}, {'Z', 4, 229}, {'Z', 7, 1050}});

// What the board's run says on standard error.
std::string BoardNotes(const Board& board) {
  // Lines are counted from 1, separators included: Ida Fenwick's logon line is the eighth of
  // CALLER2. The note on skipped lines comes before the one on the log that couldn't be opened.
  // The text holds the board's own directory, so it has to be made anew for each Board.
  return "xfrate: caller log CALLER2: 1 line can't be taken apart and was skipped: line 8\n"
         "xfrate: can't open caller log CALLER3 at " +
         board.dir.File("CALLER3") + ": File not found\n";
}

// The plain case that the later tests vary: one missing log and one unreadable line are worth a
// note each, but the status stays 0 as long as some log could be opened.
TEST(XfrateRunTest, RatesTheBoardAndKeepsTheHistory) {
  Board board(NodesOfOneDay());
  const auto result = board.Run();
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, BoardNotes(board));
  EXPECT_EQ(result.out, Title("1 2 3 4 ") + kBoardBox + kLegend);
  EXPECT_EQ(ReadFile(board.dir.File("XFRATE.DAT")), kBoardHistoryAfter);
  // The same six files as before the run: no temporary from the save, no backup, and no empty
  // CALLER3 made by trying to open it.
  EXPECT_EQ(Listing(board.dir.path),
            (std::set<std::string>{"XFRATE.CFG", "XFRATE.DAT", "PCBPROT.DAT", "CALLER1", "CALLER2", "CALLER4"}));
}

TEST(XfrateRunTest, WithoutReadableLogsTheRunSaysSoAndFails) {
  TempDir dir;
  // Neither the protocol file nor a log exists, so the run has a configuration and a history to
  // work with and nothing else.
  WriteFile(dir.File("XFRATE.CFG"), "NOPROT.DAT\r\nCALLER1\r\nCALLER2\r\n");
  const std::string history = History({});
  WriteFile(dir.File("XFRATE.DAT"), history);
  const auto result = RunXfrate(dir.path);
  // The whole report, the history written back unchanged, status 1.
  EXPECT_EQ(result.exit_status, 1);
  // Both nodes stand in the title although neither log could be opened: the list follows the
  // configuration, not what was read.
  EXPECT_EQ(result.out, Title("1 2 ") + kEmptyBox + kLegendHeadOnly);
  EXPECT_EQ(ReadFile(dir.File("XFRATE.DAT")), history);
  // The order is fixed too: the logs as the configuration names them, then the protocol file,
  // which is needed for the legend only, and the summary that explains the status last.
  EXPECT_EQ(result.err, "xfrate: can't open caller log CALLER1 at " + dir.File("CALLER1") +
                            ": File not found\n"
                            "xfrate: can't open caller log CALLER2 at " +
                            dir.File("CALLER2") +
                            ": File not found\n"
                            "xfrate: can't open protocol file NOPROT.DAT at " +
                            dir.File("NOPROT.DAT") +
                            ": File not found\n"
                            "xfrate: no caller log could be opened, so no transfer was rated\n");

  // None named at all: the protocol file alone, or followed by empty items.
  for (const char* config : {"NOPROT.DAT\r\n", "NOPROT.DAT\n\n\n"}) {
    // The directory is used again as it is, which works because the run before wrote the history
    // back unchanged.
    WriteFile(dir.File("XFRATE.CFG"), config);
    const auto none = RunXfrate(dir.path);
    EXPECT_EQ(none.exit_status, 1);
    // Only this line is looked for, because the missing protocol file has its own note in the same
    // output.
    EXPECT_NE(none.err.find("xfrate: XFRATE.CFG names no caller log, so no transfer was rated\n"), std::string::npos)
        << none.err;
  }
}

// With --verbose the sysop also learns where it was looked for.
TEST(XfrateRunTest, MissingConfigurationStopsWithItsLine) {
  // Shared by the two cases in which the file exists but holds no name; it differs from the note
  // for a missing file, which standard output doesn't tell apart.
  const std::string empty =
      ": names nothing; it holds the protocol file's path, then the caller logs' paths, one a line\n";
  // A null config means that no file is written, an empty string that an empty one is: the two get
  // the same line on standard output and different notes under -v. The third case is blanks
  // followed by 0x1A, the DOS end-of-file character, which must not be taken for a file name.
  const struct {
    const char* config;  // none: no file
    std::string note;
  } cases[] = {{nullptr, ": File not found (xfrate reads it from the directory it is run in)\n"},
               {"", empty},
               {"   \x1A", empty}};
  for (const auto& [config, note] : cases) {
    TempDir dir;
    if (config != nullptr) WriteFile(dir.File("XFRATE.CFG"), config);
    // A good history lies ready, so that the check at the end can show that a run without a
    // configuration leaves it alone.
    const std::string history = History({{'Z', 7, 1020}});
    WriteFile(dir.File("XFRATE.DAT"), history);
    const auto before = Listing(dir.path);
    const auto result = RunXfrate(dir.path);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, "The XFRATE.CFG File was not found in current path\r\n");
    // Standard output is no terminal here: the line goes to standard error too.
    EXPECT_EQ(result.err, "xfrate: The XFRATE.CFG File was not found in current path\n");
    // The plain run wrote nothing, so the verbose one starts from the same files. It must repeat
    // the plain lines, after the note on the user, and only then add the path it tried and the
    // reason.
    const auto verbose = RunXfrate(dir.path, {}, {"-v"});
    EXPECT_EQ(verbose.exit_status, 1);
    EXPECT_EQ(verbose.out, result.out);
    EXPECT_EQ(verbose.err,
              TestBoard::RunningAsNote() + result.err + "xfrate: XFRATE.CFG at " + dir.File("XFRATE.CFG") + note);
    EXPECT_EQ(ReadFile(dir.File("XFRATE.DAT")), history);
    EXPECT_EQ(Listing(dir.path), before);
  }
}

// Every way a history can be damaged is a case of the history's own tests;
// here, one such run: it stops with the title, and no file changes.
TEST(XfrateRunTest, HistoryThatCannotBeLoadedIsLeftAlone) {
  std::string damaged = History({{'X', 4, 225}});
  // 9E99 is a well-formed number that is too large for a rate, so the failure is an overflow and
  // not a syntax error. The replacement hits the right place because 225 occurs first as the rate:
  // the other rates are zero and the date doesn't contain it.
  damaged.replace(damaged.find("225"), 3, "9E99");
  // The history has 26 letters by 9 columns, 234 rates, counted letter by letter. X is the 24th
  // letter and 2400 the 4th column, so the damaged one is number 23 * 9 + 4 = 211.
  const std::string line = "The XFRATE.DAT File can't be read at rate 211 of 234: Overflow (file left as it is)";
  Board board(NodesOfOneDay());
  WriteFile(board.dir.File("XFRATE.DAT"), damaged);
  const auto before = Listing(board.dir.path);
  const auto result = board.Run();
  EXPECT_EQ(result.exit_status, 1);
  // The title is out before the history is loaded, so the line follows it, and neither box nor
  // legend comes after. On standard error the notes on the logs are missing, because the logs
  // weren't scanned.
  EXPECT_EQ(result.out, Title("1 2 3 4 ") + line + "\r\n");
  EXPECT_EQ(result.err, "xfrate: " + line + "\n");
  EXPECT_EQ(Listing(board.dir.path), before);
  EXPECT_EQ(ReadFile(board.dir.File("XFRATE.DAT")), damaged);
}

TEST(XfrateRunTest, FailedSaveKeepsTheOldHistory) {
  Board board(NodesOfOneDay());
  const std::string history = ReadFile(board.dir.File("XFRATE.DAT"));
  const auto before = Listing(board.dir.path);
  ChildProcess::Options options = board.Options();
  // Even 234 rates of one digit with a separator each take 468 bytes, so 200 are too few for any
  // history, whatever its rates are.
  options.file_size_limit = 200;  // the new history needs more
  const auto result = ChildProcess::Run(options);
  EXPECT_EQ(result.exit_status, 1);
  // The rating itself succeeded, so the box is printed, the failure line follows it, and the
  // legend still comes. On standard error the failure stands before the notes on the logs.
  EXPECT_EQ(result.out, Title("1 2 3 4 ") + kBoardBox +
                            "The XFRATE.DAT File could not be saved: Disk full; it keeps its previous content\r\n" +
                            kLegend);
  EXPECT_EQ(result.err, "xfrate: The XFRATE.DAT File could not be saved: Disk full; it keeps its previous content\n" +
                            BoardNotes(board));
  EXPECT_EQ(ReadFile(board.dir.File("XFRATE.DAT")), history);
  EXPECT_EQ(Listing(board.dir.path), before);  // no temporary left behind
}

// The board's files renamed to lower case, as a Linux copy of a board may
// have them.
void LowerTheBoardsNames(const Board& board) {
  // CALLER3 is left out because the board has no such file, and renaming a missing file throws.
  // Only the names on disk change: XFRATE.CFG still names the files in upper case, so the program
  // has to match them without regard to case.
  for (const char* name : {"XFRATE.CFG", "XFRATE.DAT", "PCBPROT.DAT", "CALLER1", "CALLER2", "CALLER4"}) {
    std::string lower = name;
    // The cast to unsigned char is what std::tolower asks for: a negative char would be undefined
    // behaviour.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::filesystem::rename(board.dir.File(name), board.dir.File(lower));
  }
}

TEST(XfrateRunTest, FindsItsFilesUnderLowerCaseNames) {
  Board board(NodesOfOneDay());
  LowerTheBoardsNames(board);
  const auto result = board.Run();
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, Title("1 2 3 4 ") + kBoardBox + kLegend);
  // The save goes to the name that was found. A second file XFRATE.DAT beside xfrate.dat would
  // leave the board with two histories, and the check after this one rules that out.
  EXPECT_EQ(ReadFile(board.dir.File("xfrate.dat")), kBoardHistoryAfter);
  EXPECT_FALSE(FileExists(board.dir.File("XFRATE.DAT")));
}

// A directory too large for one read of its entries (the system gives them
// some 32 KiB at a time, in ext4's hash order), so that the files are found
// in later reads too: where 32-bit builds once stopped without a word.
TEST(XfrateRunTest, FindsItsFilesUnderLowerCaseNamesAmongThousandsOfEntries) {
  Board board(NodesOfOneDay());
  // The file system is asked about the directory the board really lies in, since TMPDIR decides
  // where that is. On tmpfs the test would pass without having tried anything, so it is skipped
  // there with a hint.
  struct statfs file_system {};
  ASSERT_EQ(statfs(board.dir.path.c_str(), &file_system), 0);
  if (file_system.f_type == TMPFS_MAGIC) {
    GTEST_SKIP() << board.dir.path << " is on tmpfs, which gives a directory's entries in one read: "
                 << "set TMPDIR to a directory on a disk's file system (ext4)";
  }
  LowerTheBoardsNames(board);
  // Counting from 10000 gives all names the same length, 30 characters. In the 64-bit form of
  // Linux's directory records each takes 56 bytes, so 2000 of them make about 112,000 bytes: more
  // than three reads of 32 KiB.
  for (int i = 0; i < 2000; ++i) {
    WriteFile(board.dir.File("message-base-extract-" + std::to_string(10000 + i) + ".txt"), "");
  }
  const auto result = board.Run();
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, Title("1 2 3 4 ") + kBoardBox + kLegend);
  EXPECT_EQ(ReadFile(board.dir.File("xfrate.dat")), kBoardHistoryAfter);
}

TEST(XfrateRunTest, DosNamesOnAMappedDrive) {
  TempDir dir;
  // The directory and the files in it are in lower case while XFRATE.CFG writes C:\PCB in upper
  // case, so each part of the path, not just the last, has to be matched without regard to case.
  std::filesystem::create_directories(dir.File("drive_c/pcb"));
  WriteFile(dir.File("XFRATE.CFG"), "C:\\PCB\\PCBPROT.DAT\r\nC:\\PCB\\CALLER1\r\nC:\\PCB\\CALLER2\r\n");
  WriteFile(dir.File("XFRATE.DAT"), History({}));
  WriteFile(dir.File("drive_c/pcb/pcbprot.dat"), kProtocols);
  // CALLER1 only: the configuration also names CALLER2, whose absence shows how a missing file on
  // a mapped drive is reported.
  WriteFile(dir.File("drive_c/pcb/caller1"),
            CallerLog({"04-20-91 (09:12) (1) MARTHA QUILLEN (2400E) SALINA, KS",
                       "      (D) STARMAP.ARC   Completed using X  T/E=0  CPS=236"}));
  const std::string expected_box = CrLf(R"(│PROTOCOL   BAUD  BEST--RATE          from 04-16-91  to  04-20-91       │
│LETTER     300   1200   1200E  2400  2400E  4800E  9600E  19200E 38400E│
├────────┬──────┬──────┬──────┬──────┬──────┬──────┬──────┬──────┬──────┤
│ X      │      │      │      │      │( 236)│      │      │      │      │
├────────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┤
│OVERALL ╞══════╪══════╪══════╪══════╪══════╪══════╪══════╪══════╪══════╡
│AVERAGES│      │      │      │      │  236 │      │      │      │      │
╘════════╧══════╧══════╧══════╧══════╧══════╧══════╧══════╧══════╧══════╛
)");

  const auto mapped = RunXfrate(dir.path, {"XFRATE_DRIVE_C=" + dir.File("drive_c")});
  EXPECT_EQ(mapped.exit_status, 0);
  // The path in the note mixes both forms: drive_c/pcb as found on disk, then CALLER2 as the
  // configuration writes it, because there is no such file to take the name from.
  EXPECT_EQ(mapped.err, "xfrate: can't open caller log C:\\PCB\\CALLER2 at " + dir.File("drive_c/pcb/CALLER2") +
                            ": File not found\n");
  EXPECT_EQ(mapped.out, Title("1 2 ") + expected_box + kLegend);

  // The mapped run saved X at 236, which would show up in the box of the next run. A fresh history
  // makes kEmptyBox the right answer again.
  WriteFile(dir.File("XFRATE.DAT"), History({}));
  const auto unmapped = RunXfrate(dir.path);
  EXPECT_EQ(unmapped.exit_status, 1);
  EXPECT_EQ(unmapped.out, Title("1 2 ") + kEmptyBox + kLegendHeadOnly);
  // One hint for the drive, however many names use it, before the report;
  // after it, each file that couldn't be opened.
  EXPECT_EQ(unmapped.err,
            "xfrate: C:\\PCB\\PCBPROT.DAT can't be read: drive C: is not mapped; set XFRATE_DRIVE_C to the "
            "directory that stands for it\n"
            "xfrate: can't open caller log C:\\PCB\\CALLER1 (drive C: is not mapped; set XFRATE_DRIVE_C): Path not "
            "found\n"
            "xfrate: can't open caller log C:\\PCB\\CALLER2 (drive C: is not mapped; set XFRATE_DRIVE_C): Path not "
            "found\n"
            "xfrate: can't open protocol file C:\\PCB\\PCBPROT.DAT (drive C: is not mapped; set XFRATE_DRIVE_C): "
            "Path not found\n"
            "xfrate: no caller log could be opened, so no transfer was rated\n");
}

TEST(XfrateRunTest, MoreThanTenLogsWarnsOnce) {
  Board board(NodesOfOneDay());
  std::string config = "PCBPROT.DAT\r\n";
  // Twelve logs, of which only 1, 2 and 4 exist. Nodes 5 to 10 are opened in vain and add nothing
  // to the box, so the report is the usual one apart from the title.
  for (int node = 1; node <= 12; ++node) config += "CALLER" + std::to_string(node) + "\r\n";
  WriteFile(board.dir.File("XFRATE.CFG"), config);
  const auto result = board.Run();
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_TRUE(
      result.err.starts_with("xfrate: XFRATE.CFG names more than 10 caller logs; the 11th and later are ignored\n"))
      << result.err;
  // A log that was tried and not found is named on standard error, so the absence of CALLER11
  // shows that the eleventh wasn't tried at all.
  EXPECT_EQ(result.err.find("CALLER11"), std::string::npos) << result.err;
  // The tenth node is shown by its last digit, 0, and nothing follows it: the two ignored logs are
  // missing from the title as well.
  EXPECT_EQ(result.out, Title("1 2 3 4 5 6 7 8 9 0 ") + kBoardBox + kLegend);
}

TEST(XfrateRunTest, CommandLine) {
  Board board(NodesOfOneDay());
  const std::string history = ReadFile(board.dir.File("XFRATE.DAT"));

  const auto help = RunXfrate(board.dir.path, {}, {"--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: xfrate [-vqn] [-b FILE] [--colour MODE] [--html FILE] | --help|--version\n"))
      << help.out;
  EXPECT_NE(help.out.find("man xfrate"), std::string::npos);
  EXPECT_EQ(help.err, "");
  std::istringstream help_lines(help.out);
  // The help has to fit an 80-column screen. The size is counted in bytes, so this holds for plain
  // ASCII help text.
  for (std::string line; std::getline(help_lines, line);) EXPECT_LE(line.size(), 80u) << line;

  const auto version = RunXfrate(board.dir.path, {}, {"--version"});
  EXPECT_EQ(version.exit_status, 0);
  // XFRATE_VERSION has to be a string literal given by the build, as it is joined to its
  // neighbours by the compiler.
  EXPECT_EQ(version.out, "xfrate " XFRATE_VERSION " (report version 1.0 of 04/20/91)\n");
  EXPECT_EQ(version.err, "");

  struct Bad {
    std::vector<std::string> arguments;
    std::string complaint;
  };
  // The rules behind the table: --help and --version stand alone; an option may be given once,
  // whether in its short or long form or within a bundle, and the complaint names the second one;
  // a bundle with an unknown letter is refused whole, as with -qx. A FILE must not be empty or
  // start like an option: in "-qb -v" the -v isn't taken as the name.
  const Bad bad_lines[] = {
      {{"-h"}, "unexpected argument '-h'"},
      {{"report"}, "unexpected argument 'report'"},
      {{"--help", "--version"}, "unexpected argument '--version'"},
      {{"-q", "--help"}, "unexpected argument '--help'"},
      {{""}, "unexpected argument ''"},
      {{"-v", "-v"}, "unexpected argument '-v'"},
      {{"-qv", "--quiet"}, "unexpected argument '--quiet'"},
      {{"-qx"}, "unexpected argument '-qx'"},
      {{"--quiet=yes"}, "unexpected argument '--quiet=yes'"},
      {{"-b", "BLT1", "--bulletin", "BLT2"}, "unexpected argument '--bulletin'"},
      {{"-b"}, "-b needs a FILE"},
      {{"-qb", "-v"}, "-b needs a FILE"},
      {{"--bulletin"}, "--bulletin needs a FILE"},
      {{"--bulletin="}, "--bulletin needs a FILE"},
      {{"--bulletin", ""}, "--bulletin needs a FILE"},
  };
  for (const Bad& bad_line : bad_lines) {
    const auto bad = RunXfrate(board.dir.path, {}, bad_line.arguments);
    // Status 2 sets a wrong command line apart from a run that failed, which ends with 1. Nothing
    // goes to standard output, so a redirected report holds no stray text.
    EXPECT_EQ(bad.exit_status, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, "xfrate: " + bad_line.complaint +
                           " (usage: xfrate [-vqn] [-b FILE] [--colour MODE] [--html FILE] | --help|--version)\n");
  }
  // No BLT1 was made and the history is unchanged: a bad command line is refused before any file
  // is touched, even where a valid option stands before the wrong one.
  EXPECT_EQ(board.Listing(),
            (std::vector<std::string>{"CALLER1", "CALLER2", "CALLER4", "PCBPROT.DAT", "XFRATE.CFG", "XFRATE.DAT"}));
  EXPECT_EQ(ReadFile(board.dir.File("XFRATE.DAT")), history);
}

// The board's files as a Linux editor, a converter or a modern host's
// import leaves them: every line-end form, with and without a byte-order
// mark. The run gives the same report, history and notes as the CR LF board.
TEST(XfrateRunTest, EveryLineEndFormGivesTheSameRun) {
  // The reference run has a board of its own, made and dropped inside the lambda, because a run
  // changes the history and would spoil the start of the runs it is compared with.
  const auto expected = [] {
    Board board(NodesOfOneDay());
    return board.Run();
  }();
  for (const TestFiles::Variant& variant : TestFiles::kLineEndVariants) {
    SCOPED_TRACE(TestFiles::Describe(variant));
    Board board(NodesOfOneDay());
    for (const char* name : {"XFRATE.CFG", "XFRATE.DAT", "PCBPROT.DAT", "CALLER1", "CALLER2", "CALLER4"}) {
      // The history is converted too, not only the files that are just read. Further down it must
      // come back in the one form of kBoardHistoryAfter: a save doesn't keep the line ends or the
      // mark that were read.
      WriteFile(board.dir.File(name), TestFiles::Converted(ReadFile(board.dir.File(name)), variant));
    }
    const auto result = board.Run();
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, expected.out);
    // Compared with the notes for this board and not with expected.err, since the notes hold the
    // directory's path, which differs from board to board.
    EXPECT_EQ(result.err, BoardNotes(board));
    EXPECT_EQ(ReadFile(board.dir.File("XFRATE.DAT")), kBoardHistoryAfter);
  }
}

TEST(XfrateRunTest, VerboseTellsWhatEachFileGaveAndChangesNothingElse) {
  Board board(NodesOfOneDay());
  // The blank line at the end is an empty fifth item: it counts as a caller log in the note on
  // XFRATE.CFG, and the note on log 5 says that none is named.
  WriteFile(board.dir.File("XFRATE.CFG"), "PCBPROT.DAT\r\nCALLER1\r\nCALLER2\r\nCALLER3\r\nCALLER4\r\n\r\n");
  const auto plain = board.Run();
  const std::string history = ReadFile(board.dir.File("XFRATE.DAT"));
  // The plain run has saved its rates. Without the old history put back the verbose run would
  // start from five best rates instead of two, and the averages would differ.
  WriteFile(board.dir.File("XFRATE.DAT"), History({{'X', 4, 225}, {'Z', 7, 1020}}));
  for (const char* option : {"--verbose", "-v"}) {
    SCOPED_TRACE(option);
    const auto verbose = RunXfrate(board.dir.path, {}, {option});
    EXPECT_EQ(verbose.exit_status, plain.exit_status);
    EXPECT_EQ(verbose.out, plain.out);
    // Has to be read before the next line puts the old history back for the second spelling of the
    // option.
    EXPECT_EQ(ReadFile(board.dir.File("XFRATE.DAT")), history);
    WriteFile(board.dir.File("XFRATE.DAT"), History({{'X', 4, 225}, {'Z', 7, 1020}}));
    // The whole text is compared, so the order of the notes is fixed: the user, the plain notes,
    // the files in the order they are read, then the speeds. Speeds with equal counts come in the
    // text order of their labels, 14400E before 2400E. The list takes in what the box leaves out:
    // 1187 above the cap and 14400E without a column. ASTEROID.LZH, an aborted transfer, isn't
    // counted in any note.
    EXPECT_EQ(verbose.err, TestBoard::RunningAsNote() + BoardNotes(board) + "xfrate: XFRATE.CFG at " +
                               board.dir.File("XFRATE.CFG") +
                               ": a protocol file and 5 caller logs\n"
                               "xfrate: XFRATE.SPD at " +
                               board.dir.File("XFRATE.SPD") +
                               ": none, so the standard nine speed columns\n"
                               "xfrate: XFRATE.DAT at " +
                               board.dir.File("XFRATE.DAT") +
                               ": 2 best rates, from-date 04-16-91\n"
                               "xfrate: caller log 1, CALLER1 at " +
                               board.dir.File("CALLER1") +
                               ": 23 lines, 3 logon lines, 5 transfers credited\n"
                               "xfrate:   first logon 04-20-91, last logon 04-20-91\n"
                               "xfrate:   of those, counted in the averages only: 1 over the speed's cap\n"
                               "xfrate:   transfers counted nowhere: 1 with two or more errors\n"
                               "xfrate: caller log 2, CALLER2 at " +
                               board.dir.File("CALLER2") +
                               ": 9 lines, 2 logon lines, 1 transfer credited\n"
                               "xfrate:   first logon 04-20-91, last logon 04-21-91\n"
                               "xfrate:   transfers counted nowhere: 1 at speeds without a column (14400E 1), 1 after "
                               "a logon line that could not be read\n"
                               "xfrate:   1 line skipped\n"
                               "xfrate: caller log 3, CALLER3 at " +
                               board.dir.File("CALLER3") +
                               ": not opened: File not found\n"
                               "xfrate: caller log 4, CALLER4 at " +
                               board.dir.File("CALLER4") +
                               ": 2 lines, 0 logon lines, 0 transfers credited\n"
                               "xfrate:   transfers counted nowhere: 1 after a logon line that could not be read\n"
                               "xfrate: caller log 5: none named (an empty item in XFRATE.CFG)\n"
                               "xfrate: protocol file PCBPROT.DAT at " +
                               board.dir.File("PCBPROT.DAT") +
                               ": 5 protocols\n"
                               "xfrate: transfers by speed in the caller logs, most frequent first:\n"
                               "xfrate:   2400: 3 transfers, the fastest at 232 CPS\n"
                               "xfrate:   9600E: 2 transfers, the fastest at 1187 CPS\n"
                               "xfrate:   14400E: 1 transfer, the fastest at 1400 CPS\n"
                               "xfrate:   2400E: 1 transfer, the fastest at 236 CPS\n");
  }
}

// Bob's logon line can't be taken apart (a ")" in his name before the
// speed's "("): his transfers, here and in the next log, count nowhere
// rather than at the speed of the caller before him. The next log is two
// joined with cat, each starting with a byte-order mark: Ruth's logon line
// behind the second one still sets her speed and the to-date.
TEST(XfrateRunTest, AnUnreadableLogonLineCountsItsCallerNowhere) {
  TempDir dir;
  WriteFile(dir.File("XFRATE.CFG"), "PCBPROT.DAT\r\nCALLER1\r\nCALLER2\r\n");
  WriteFile(dir.File("XFRATE.DAT"), History({}));
  WriteFile(dir.File("PCBPROT.DAT"), kProtocols);
  WriteFile(dir.File("CALLER1"), CallerLog({
                                     "05-02-91 (19:04) (1) NELL OSTRANDER (9600E) YUMA, AZ",
                                     "      (D) CACTI.ZIP     Completed using Z  T/E=0  CPS=1010",
                                     "05-02-91 (19:30) (1) NELL OSTRANDER Off Normally",
                                     "05-02-91 (20:11) (1) BOB :) (2400) LAREDO, TX",
                                     "      (D) TACOS.ZIP     Completed using X  T/E=0  CPS=231",
                                 }));
  const std::string mark = "\xEF\xBB\xBF";
  // The second mark sits in the middle of the file, as cat leaves it, and shifts the records after
  // it off the multiples of 64 bytes. Ruth's line is therefore found only by going from line end
  // to line end and passing over the mark before her date.
  WriteFile(dir.File("CALLER2"), mark +
                                     CallerLog({
                                         "      (D) SALSA.ZIP     Completed using X  T/E=0  CPS=228",
                                         "05-02-91 (20:40) (1) BOB :) Off Normally",
                                     }) +
                                     mark +
                                     CallerLog({
                                         "05-03-91 (07:55) (1) RUTH ABERNATHY (2400E) MESA, AZ",
                                         "      (D) ADOBE.ZIP     Completed using X  T/E=0  CPS=236",
                                     }));
  // Bob's line is the fourth of CALLER1. The line "BOB :) Off Normally" in CALLER2 isn't reported:
  // it is no logon line, so there is no speed to be taken from it.
  const std::string skipped = "xfrate: caller log CALLER1: 1 line can't be taken apart and was skipped: line 4\n";

  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{{}, {"-v"}}) {
    SCOPED_TRACE(arguments.empty() ? "plain" : "-v");
    // Each pass starts from an empty history, or the second would find the rates of the first
    // already stored.
    WriteFile(dir.File("XFRATE.DAT"), History({}));
    const auto run = RunXfrate(dir.path, {}, arguments);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    // Bob's X transfers at 231 and 228 are missing here. Had the speed of the caller before him
    // been kept, there would be an X rate in column 7, Nell's 9600E, as well.
    EXPECT_EQ(ReadFile(dir.File("XFRATE.DAT")), History({{'X', 5, 236}, {'Z', 7, 1010}}));
    EXPECT_NE(run.out.find("to  05-03-91"), std::string::npos) << run.out;
    const std::string first = arguments.empty() ? skipped : TestBoard::RunningAsNote() + skipped;
    EXPECT_TRUE(run.err.starts_with(first)) << run.err;
    // The plain run has that one note and nothing else. The mark inside CALLER2 is mentioned under
    // -v only, since it did no harm.
    if (arguments.empty()) {
      EXPECT_EQ(run.err, skipped);
      continue;
    }
    const std::string notes = "xfrate: caller log 1, CALLER1 at " + dir.File("CALLER1") +
                              ": 5 lines, 2 logon lines, 1 transfer credited\n"
                              "xfrate:   first logon 05-02-91, last logon 05-02-91\n"
                              "xfrate:   transfers counted nowhere: 1 after a logon line that could not be read\n"
                              "xfrate:   1 line skipped\n"
                              "xfrate: caller log 2, CALLER2 at " +
                              dir.File("CALLER2") +
                              ": 4 lines, 1 logon line, 1 transfer credited\n"
                              "xfrate:   first logon 05-03-91, last logon 05-03-91\n"
                              "xfrate:   transfers counted nowhere: 1 after a logon line that could not be read\n"
                              "xfrate:   1 line after the first began with a byte-order mark, passed over\n";
    EXPECT_NE(run.err.find(notes), std::string::npos) << run.err;
  }
}

TEST(XfrateRunTest, WarningsForFilesThatCantBeRead) {
  Board board(NodesOfOneDay());
  // A directory in the place of a log exists but can't be read as a file, so the message is
  // "Path/File access error" and not "File not found".
  std::filesystem::create_directory(board.dir.File("CALLER3"));
  // The first item is always the protocol file's place. An empty first line therefore means that
  // none is named; CALLER1 doesn't move up to take its place.
  WriteFile(board.dir.File("XFRATE.CFG"), "\r\nCALLER1\r\nCALLER3\r\n");
  // The unknown character set is only warned about: the run goes on in code page 437, and the
  // status stays 0 because CALLER1 could be read.
  const auto result = board.Run("latin1");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err,
            "xfrate: XFRATE_CHARSET=\"latin1\" is not a known character set (use utf-8 or cp437); using cp437\n"
            "xfrate: can't open caller log CALLER3 at " +
                board.dir.File("CALLER3") +
                ": Path/File access error\n"
                "xfrate: XFRATE.CFG names no protocol file: its first item is empty\n");
}

// Where the failure lines go: once on a terminal, once into a file that
// takes both standard output and standard error.
TEST(XfrateRunTest, FailureLinesAreShownOnce) {
  Board board(NodesOfOneDay());
  // Without its history the run stops with one failure line, which goes to both outputs. That
  // makes it a fit case for the question of when the copy on standard error has to be left out.
  std::filesystem::remove(board.dir.File("XFRATE.DAT"));
  const std::string line = "The XFRATE.DAT File was not found in current path; xfsetup creates it";

  PtySession::Options terminal;
  terminal.program = XFRATE_BINARY;
  terminal.directory = board.dir.path;
  terminal.environment = ChildProcess::BaseEnvironment({"XFRATE_CHARSET=cp437", "TERM=vt100"});
  PtySession::Session session(terminal);
  // The exit status and the whole output can be relied on only once the program has ended, so this
  // wait comes before all checks of the session.
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_EQ(session.exit_status, 1);
  const std::size_t first = session.output.find(line);
  ASSERT_NE(first, std::string::npos) << session.output;
  // The second search starts one character after the first hit, so it would find a repeated line
  // anywhere behind it.
  EXPECT_EQ(session.output.find(line, first + 1), std::string::npos) << session.output;

  ChildProcess::Options both;
  both.program = "/bin/sh";
  // The order of the redirections counts: standard output goes to the file first, then standard
  // error is made the same open file. With exec the program takes the shell's place, so the status
  // checked below is its own. ShellWords makes the path of the program fit for the shell's command
  // line.
  both.arguments = {"-c", "exec " + Emulator::ShellWords(XFRATE_BINARY) + " >report.txt 2>&1"};
  both.directory = board.dir.path;
  both.environment = ChildProcess::BaseEnvironment({"XFRATE_CHARSET=cp437"});
  EXPECT_EQ(ChildProcess::Run(both).exit_status, 1);
  EXPECT_EQ(ReadFile(board.dir.File("report.txt")), Title("1 2 3 4 ") + line + "\r\n");
}

// Two boards whose XFRATE.DAT are one file under two names (hard links)
// part at the first save, as every replaced file does: said under -v and
// to a sysop at a terminal, and, since a snapshot made with hard links
// rightly stays as it was, not to cron.
TEST(XfrateRunTest, AHardLinkedHistoryIsNoted) {
  const std::string note =
      "xfrate: XFRATE.DAT has 2 names (hard links): a save replaces this name only, and the others keep the old "
      "history; boards share one history through symbolic links\n";
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{{}, {"-v"}}) {
    SCOPED_TRACE(arguments.empty() ? "plain" : "-v");
    Board board(NodesOfOneDay());
    // BOARD2.DAT is a second name of the same file. The save puts a new file under the name
    // XFRATE.DAT, so BOARD2.DAT goes on showing the old content, which the last two checks of the
    // loop confirm.
    std::filesystem::create_hard_link(board.dir.File("XFRATE.DAT"), board.dir.File("BOARD2.DAT"));
    const auto run = RunXfrate(board.dir.path, {}, arguments);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, Title("1 2 3 4 ") + kBoardBox + kLegend);
    if (arguments.empty()) {
      // Neither -v nor a terminal here, so the notes are the usual ones and the link isn't
      // mentioned.
      EXPECT_EQ(run.err, BoardNotes(board));
    } else {
      // -v says first whose run it was.
      ASSERT_TRUE(run.err.starts_with("xfrate: running as ")) << run.err;
      // The rest after the first line: that line names the user and is only checked for its start.
      // The note on the links must follow directly after the board's usual notes, which come first
      // in either case.
      const std::string after_user = run.err.substr(run.err.find('\n') + 1);
      EXPECT_TRUE(after_user.starts_with(BoardNotes(board) + note)) << run.err;
    }
    EXPECT_EQ(ReadFile(board.dir.File("XFRATE.DAT")), kBoardHistoryAfter);
    EXPECT_EQ(ReadFile(board.dir.File("BOARD2.DAT")), board.old_history);
  }

  Board board(NodesOfOneDay());
  std::filesystem::create_hard_link(board.dir.File("XFRATE.DAT"), board.dir.File("BOARD2.DAT"));
  PtySession::Options terminal;
  terminal.program = XFRATE_BINARY;
  terminal.directory = board.dir.path;
  terminal.environment = ChildProcess::BaseEnvironment({"XFRATE_CHARSET=cp437", "TERM=vt100"});
  PtySession::Session session(terminal);
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_EQ(session.exit_status, 0);
  std::string shown_note = note;
  // A terminal's output turns "\n" into "\r\n". The note ends with its only newline, so one "\r"
  // put in before the last character gives the text as the session sees it.
  shown_note.insert(shown_note.size() - 1, "\r");
  EXPECT_NE(session.output.find(shown_note), std::string::npos) << session.output;
  // Once the names have parted, there is nothing more to say.
  EXPECT_EQ(RunXfrate(board.dir.path, {}, {"-v"}).err.find("hard links"), std::string::npos);
}

// A protocol file of an older host, four items a line, pairs the legend
// wrongly: a warning says so, naming the file as XFRATE.CFG does, and the
// legend stays as the items pair up.
TEST(XfrateRunTest, AProtocolFileOfFourItemsALineIsWarnedAbout) {
  TestBoard::Files files = NodesOfOneDay();
  // Only the first item of the configuration changes to lower case; the file on disk stays
  // PCBPROT.DAT. The warning must use the name as the configuration writes it, which differs here
  // from the name on disk.
  files.config.replace(0, files.config.find('\r'), "pcbprot.dat");
  // Twelve items, taken seven at a time: the first seven are X, I, 128, Xmodem, C, I, 128 and give
  // "X = Xmodem". The five left over begin with "Xmodem/CRC" and make no entry, so C and Z are
  // missing from the legend.
  files.protocols = "X,I,128,Xmodem\r\nC,I,128,Xmodem/CRC\r\nZ,D,1024,Zmodem\r\n";
  Board board(files);
  const auto run = board.Run();
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, Title("1 2 3 4 ") + kBoardBox + kLegendHeadOnly + "X = Xmodem\r\n");
  EXPECT_EQ(run.err, BoardNotes(board) + "xfrate: pcbprot.dat: 4 items a line, not 7: is it from an older host?\n");
}

// A board under a PC emulator: the emulator's modem connects every caller at
// 57600, a dial-up node at 57600E and 28800E. Its XFRATE.SPD names those
// three; the history was kept for them.
const std::string kSpeedFile = "57600,6000\r\n57600E,7000\r\n28800E,3400\r\n";
// The line that a history for other than the standard speeds ends with: nine items after the word
// SPEEDS, one for each column, with the unused ones left empty. Three labels are followed by six
// empty items.
const std::string kSpeedsLine = "SPEEDS,57600,57600E,28800E,,,,,,\r\n";

// Six of the seven transfers are credited. FAQ.TXT at 7104 is above the cap of 6000 and counts in
// the average only, and CHESS.ZIP at 2400 has no column in kSpeedFile. The log has 18 lines and 4
// logon lines, figures that the verbose tests repeat and that change with any line added here.
TestBoard::Files TelnetNodes() {
  return {.config = "PCBPROT.DAT\r\nCALLER1\r\n",
          .protocols = kProtocols,
          .protocol_file = "PCBPROT.DAT",
          .logs = {{"CALLER1", CallerLog({
                                   kSeparator,
                                   "05-07-91 (00:45) (1) OTTO KRAMBECK (57600) FERNLEY, NV",
                                   "      => CONNECT 57600",
                                   "      (D) DOOMWAD.ZIP   Completed using Z  T/E=0  CPS=5230",
                                   "      (D) FAQ.TXT       Completed using Z  T/E=0  CPS=7104",
                                   "      (D) TETRIS.ZIP    Completed using G (B)  T/E=0  CPS=4410",
                                   "05-07-91 (01:02) (1) OTTO KRAMBECK Off Normally",
                                   kSeparator,
                                   "05-07-91 (01:20) (1) LORNA VESPUCCI (57600E) ALTOONA, PA",
                                   "      (D) ATLAS.ZIP     Completed using Z  T/E=0  CPS=6120",
                                   kSeparator,
                                   "05-07-91 (02:02) (1) GUS HALVORSEN (28800E) TOMAH, WI",
                                   "      => CONNECT 28800/ARQ/V34/LAPM/V42BIS",
                                   "      (D) STARS.LZH     Completed using X  T/E=0  CPS=3317",
                                   "      (D) MOONS.LZH     Completed using Z  T/E=0  CPS=3290",
                                   kSeparator,
                                   "05-07-91 (03:10) (1) IDA PLUMMER (2400) BOISE, ID",
                                   "      (D) CHESS.ZIP     Completed using C  T/E=0  CPS=229",
                               })}},
          .history = History({{'Z', 1, 4800}}, "05-06-91") + kSpeedsLine,
          .speeds = kSpeedFile};
}

// 57600: the stored 4800 and 5230, 7104 (above the cap) and 4410 average
// 5386; 28800E: 3317 and 3290 average 3303.5, shown as 3304. The stored
// 4800 is beaten; 2400 has no column here, so C counts nowhere.
const std::string kTelnetBox = CrLf(R"(│PROTOCOL   BAUD  BEST--RATE          from 05-06-91  to  05-07-91       │
│LETTER    57600 57600E 28800E                                          │
├────────┬──────┬──────┬──────┬──────┬──────┬──────┬──────┬──────┬──────┤
│ G      │ 4410 │      │      │      │      │      │      │      │      │
├────────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┤
│ X      │      │      │(3317)│      │      │      │      │      │      │
├────────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┤
│ Z      │(5230)│(6120)│ 3290 │      │      │      │      │      │      │
├────────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┤
│OVERALL ╞══════╪══════╪══════╪══════╪══════╪══════╪══════╪══════╪══════╡
│AVERAGES│ 5386 │ 6120 │ 3304 │      │      │      │      │      │      │
╘════════╧══════╧══════╧══════╧══════╧══════╧══════╧══════╧══════╧══════╛
)");

TEST(XfrateRunTest, RatesTheBoardsOwnSpeedColumns) {
  Board board(TelnetNodes());
  const auto result = board.Run();
  EXPECT_EQ(result.exit_status, 0);
  // A speed without a column is no reason for a note in a plain run: only --verbose speaks of
  // CHESS.ZIP.
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, Title("1 ") + kTelnetBox + kLegend);
  // The stored rates are numbered by the columns of XFRATE.SPD, so the SPEEDS line has to be
  // written back with them: without it, column 1 would mean 300 and not 57600.
  EXPECT_EQ(ReadFile(board.dir.File("XFRATE.DAT")),
            History({{'G', 1, 4410}, {'X', 3, 3317}, {'Z', 1, 5230}, {'Z', 2, 6120}, {'Z', 3, 3290}}, "05-06-91") +
                kSpeedsLine);
}

// XFRATE.SPD as a Linux editor or a modern host leaves it, with the rest of
// the board: the same run.
TEST(XfrateRunTest, TheSpeedFileInEveryLineEndForm) {
  for (const TestFiles::Variant& variant : TestFiles::kLineEndVariants) {
    SCOPED_TRACE(TestFiles::Describe(variant));
    Board board(TelnetNodes());
    for (const char* name : {"XFRATE.CFG", "XFRATE.SPD", "XFRATE.DAT", "PCBPROT.DAT", "CALLER1"}) {
      // The history is among the files, so its SPEEDS line, too, is read with each kind of line
      // end.
      WriteFile(board.dir.File(name), TestFiles::Converted(ReadFile(board.dir.File(name)), variant));
    }
    const auto result = board.Run();
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, Title("1 ") + kTelnetBox + kLegend);
  }
}

// The last notes of a --verbose run on the board: every speed, whatever the
// columns, with the fastest rate before any cap.
const std::string kTelnetSpeeds =
    "xfrate: transfers by speed in the caller logs, most frequent first:\n"
    "xfrate:   57600: 3 transfers, the fastest at 7104 CPS\n"
    "xfrate:   28800E: 2 transfers, the fastest at 3317 CPS\n"
    "xfrate:   2400: 1 transfer, the fastest at 229 CPS\n"
    "xfrate:   57600E: 1 transfer, the fastest at 6120 CPS\n";

// With --verbose the notes name the board's columns, and a speed they
// leave out is one without a column in XFRATE.SPD.
TEST(XfrateRunTest, VerboseNamesTheBoardsColumns) {
  Board board(TelnetNodes());
  // A copy in lower case, then the original removed: the note must call the file XFRATE.SPD and
  // yet give the path under which it was found.
  WriteFile(board.dir.File("xfrate.spd"), ReadFile(board.dir.File("XFRATE.SPD")));
  std::filesystem::remove(board.dir.File("XFRATE.SPD"));
  const auto result = RunXfrate(board.dir.path, {}, {"--verbose"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, Title("1 ") + kTelnetBox + kLegend);
  // One credited transfer less than the log holds, and the note says why: 2400 isn't among the
  // three columns. The speeds at the end list it all the same, because that list is made without
  // regard to the columns.
  EXPECT_EQ(result.err, TestBoard::RunningAsNote() + "xfrate: XFRATE.CFG at " + board.dir.File("XFRATE.CFG") +
                            ": a protocol file and 1 caller log\n"
                            "xfrate: XFRATE.SPD at " +
                            board.dir.File("xfrate.spd") +
                            ": 3 speed columns: 57600 (cap 6000), 57600E (cap 7000), 28800E (cap 3400)\n"
                            "xfrate: XFRATE.DAT at " +
                            board.dir.File("XFRATE.DAT") +
                            ": 1 best rate, from-date 05-06-91\n"
                            "xfrate: caller log 1, CALLER1 at " +
                            board.dir.File("CALLER1") +
                            ": 18 lines, 4 logon lines, 6 transfers credited\n"
                            "xfrate:   first logon 05-07-91, last logon 05-07-91\n"
                            "xfrate:   of those, counted in the averages only: 1 over the speed's cap\n"
                            "xfrate:   transfers counted nowhere: 1 at speeds without a column in XFRATE.SPD "
                            "(2400 1)\n"
                            "xfrate: protocol file PCBPROT.DAT at " +
                            board.dir.File("PCBPROT.DAT") + ": 5 protocols\n" + kTelnetSpeeds);
}

// A board of the modern host: one transfer log beside its configuration,
// UTF-8 and CR LF, a comma in some names; its protocol file has the 8K
// Zmodem's digit, and XFRATE.SPD a column for the transfers without a speed.
const std::string kTransferLog =
    "(D),NORA QUINTANA,08-14-2026,21:05,ROGUE.ZIP,Z,0,5230\r\n"
    "(D),NORA QUINTANA,08-14-2026,21:06,NETHACK.ZIP,Z,0,5230\r\n"
    "(U),NORA QUINTANA,08-14-2026,21:10,MYMAP.WAD,Z,1,4410\r\n"
    "(D),\xC3\x89MILE CARON,08-15-2026,19:40,DOOM, THE MANUAL.TXT,X,0,7104\r\n"
    "(D),\xC3\x89MILE CARON,08-15-2026,19:45,QUAKE.ZIP,8,0,5800\r\n"
    "(D),BAO, TRAN,08-16-2026,22:00,CHESS.ZIP,G,0,3317\r\n"
    "(D),BAO, TRAN,08-16-2026,22:01,ATLAS.ZIP,G,3,900\r\n";
// One column labelled TELNET and eight empty ones: nine items, as in kSpeedsLine.
const std::string kTelnetColumn = "SPEEDS,TELNET,,,,,,,,\r\n";

// TELNET is the label that takes transfers carrying no speed, as a transfer log's do. The history
// keeps two-digit years while the log writes four, so 08-14-2026 has to become 08-14-26 before the
// dates can be compared or shown.
TestBoard::Files ModernHost() {
  return {.config = "PROTOCOL.DAT\r\ntransfer.log\r\n",
          .protocols = kProtocols + "8,D,8192,Zmodem 8K (external),N,Y,N\r\n",
          .protocol_file = "PROTOCOL.DAT",
          .logs = {{"transfer.log", kTransferLog}},
          .history = History({}, "08-01-26") + kTelnetColumn,
          .speeds = "TELNET,6000\r\n"};
}

// The batch of ROGUE.ZIP and NETHACK.ZIP is one sample: 5230, 4410, 7104
// (above the cap), 5800 (no row for 8) and 3317 average 5172. The transfer
// with three errors counts nowhere; the to-date is the last line's.
const std::string kModernBox = CrLf(R"(│PROTOCOL   BAUD  BEST--RATE          from 08-01-26  to  08-16-26       │
│LETTER   TELNET                                                        │
├────────┬──────┬──────┬──────┬──────┬──────┬──────┬──────┬──────┬──────┤
│ G      │ 3317 │      │      │      │      │      │      │      │      │
├────────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┤
│ Z      │(5230)│      │      │      │      │      │      │      │      │
├────────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┤
│OVERALL ╞══════╪══════╪══════╪══════╪══════╪══════╪══════╪══════╪══════╡
│AVERAGES│ 5172 │      │      │      │      │      │      │      │      │
╘════════╧══════╧══════╧══════╧══════╧══════╧══════╧══════╧══════╧══════╛
)");

TEST(XfrateRunTest, ATransferLogRatesTheColumnWithoutASpeed) {
  Board board(ModernHost());
  const auto result = board.Run();
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  // The 8K Zmodem's digit has its line in the legend but no row in the box, whose rows are for the
  // letters A to Z. Its 5800 counts in the average only.
  EXPECT_EQ(result.out, Title("T ") + kModernBox + kLegend + "8 = Zmodem 8K (external)\r\n");
  EXPECT_EQ(board.History(), History({{'G', 1, 3317}, {'Z', 1, 5230}}, "08-01-26") + kTelnetColumn);

  // With --dry-run nothing is saved, so the history keeps the rates and the from-date of the first
  // run. Six transfers are credited where the average has five samples: the batch's second file is
  // credited but makes no sample of its own.
  const auto verbose = RunXfrate(board.dir.path, {}, {"--verbose", "--dry-run"});
  EXPECT_NE(verbose.err.find("transfer.log at " + board.dir.File("transfer.log") +
                             ": 7 lines, 0 logon lines, 7 transfer log lines, 6 transfers credited\n"
                             "xfrate:   first transfer 08-14-26, last transfer 08-16-26\n"
                             "xfrate:   of those, counted in the averages only: 1 over the speed's cap, 1 with a "
                             "letter outside A to Z\n"
                             "xfrate:   of those, 1 after the first file of their batch, one sample of the averages "
                             "with it\n"
                             "xfrate:   transfers counted nowhere: 1 with two or more errors\n"),
            std::string::npos)
      << verbose.err;
  EXPECT_NE(verbose.err.find("xfrate:   no speed (transfer logs): 6 transfers, the fastest at 7104 CPS\n"),
            std::string::npos)
      << verbose.err;
  // The from-date 08-01-26 lies before all the log's transfers, so the question mustn't be asked
  // here. The next run, with a later from-date, is the counterpart.
  EXPECT_EQ(verbose.err.find("is it an old log"), std::string::npos) << verbose.err;

  // A transfer log whose every line is older than the history, as a
  // logon-dated log would be, gets the same word.
  WriteFile(board.dir.File("XFRATE.DAT"), History({}, "09-01-26") + kTelnetColumn);
  const auto old_log = RunXfrate(board.dir.path, {}, {"--verbose", "--dry-run"});
  EXPECT_NE(old_log.err.find("xfrate:   first transfer 08-14-26, last transfer 08-16-26\n"
                             "xfrate:   all its transfers are dated before the history's from-date 09-01-26 (the "
                             "latest is 08-16-26): is it an old log, or another board's?\n"),
            std::string::npos)
      << old_log.err;
}

// A third item on a line of XFRATE.SPD names the column in the head only:
// the label, the matching and the history stay the label's.
TEST(XfrateRunTest, AColumnsNameChangesOnlyTheHead) {
  Board board(TelnetNodes());
  // BRIDGE is as wide as a label can be in the head, six characters. The other two lines have no
  // third item, so their labels stay in the head.
  WriteFile(board.dir.File("XFRATE.SPD"), "57600,6000,BRIDGE\r\n57600E,7000\r\n28800E,3400\r\n");
  const auto result = board.Run();
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  std::string box = kTelnetBox;
  const std::string head = CrLf("│LETTER    57600 57600E 28800E");
  // Replaces the head of the expected box in place. Both texts go through CrLf because the box is
  // already in code page 437, and they are equally long, as the name is set to the right in its
  // column: "    57600" becomes "   BRIDGE".
  box.replace(box.find(head), head.size(), CrLf("│LETTER   BRIDGE 57600E 28800E"));
  EXPECT_EQ(result.out, Title("1 ") + box + kLegend);
  EXPECT_EQ(ReadFile(board.dir.File("XFRATE.DAT")),
            History({{'G', 1, 4410}, {'X', 3, 3317}, {'Z', 1, 5230}, {'Z', 2, 6120}, {'Z', 3, 3290}}, "05-06-91") +
                kSpeedsLine);
}

// A classic board that names a transfer log between its caller logs and
// has no column for it rates as before: the speed carries from CALLER1 to
// CALLER2 across it, the to-date is the last caller log's, and only the
// title's node list and the notes know it; --verbose says where its
// transfers would count.
TEST(XfrateRunTest, AClassicBoardWithATransferLogRatesAsBefore) {
  TestBoard::Files files = NodesOfOneDay();
  // The transfer log stands between the log that ends with Elsie's logon at 2400E and the one that
  // begins with her transfer. If it reset the speed, TREKKER.ZIP would count nowhere and the 236
  // in the box would be missing.
  files.config = "PCBPROT.DAT\r\nCALLER1\r\ntransfer.log\r\nCALLER2\r\nCALLER3\r\nCALLER4\r\n";
  files.logs.emplace_back("transfer.log", kTransferLog);
  Board board(files);
  const auto result = board.Run();
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, Title("1 T 2 3 4 ") + kBoardBox + kLegend);
  // Without --verbose there is no word about the seven lines that counted nowhere.
  EXPECT_EQ(result.err, BoardNotes(board));
  EXPECT_EQ(board.History(), kBoardHistoryAfter);

  // All seven lines of the log are accounted for in the note: six without a speed to count at, and
  // one left out for its three errors before the speed matters.
  const auto verbose = RunXfrate(board.dir.path, {}, {"--verbose", "--dry-run"});
  EXPECT_NE(verbose.err.find("xfrate:   transfers counted nowhere: 6 that carry no speed (the standard columns have "
                             "none for them; an XFRATE.SPD of the board's speeds and a line TELNET,7200 would take "
                             "them), 1 with two or more errors\n"),
            std::string::npos)
      << verbose.err;
}

// An XFRATE.SPD that names the standard nine changes nothing: the standard
// board's report and history, byte for byte.
TEST(XfrateRunTest, ASpeedFileOfTheStandardNineChangesNothing) {
  Board board(NodesOfOneDay());
  // The caps of the standard columns, as the other tests rely on them: 1187 at 9600E is above 1100
  // and so no best rate, while 232 at 2400 is within 250. The saved history gets no SPEEDS line,
  // since these columns are the standard ones.
  WriteFile(board.dir.File("xfrate.spd"),
            "300,70\r\n1200,125\r\n1200E,135\r\n2400,250\r\n2400E,300\r\n4800E,960\r\n9600E,1100\r\n19200E,1950\r\n"
            "38400E,2100\r\n");
  const auto result = board.Run();
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, Title("1 2 3 4 ") + kBoardBox + kLegend);
  EXPECT_EQ(ReadFile(board.dir.File("XFRATE.DAT")), kBoardHistoryAfter);
}

TEST(XfrateRunTest, ABadSpeedFileStopsTheRunBeforeAnythingElse) {
  const struct {
    std::string_view what;
    std::string content;
    std::string line;
  } cases[] = {
      {"empty", "", "The XFRATE.SPD File names no speed: write one speed and its cap a line, as in 57600,6000"},
      {"a cap too large after a blank line", "57600,6000\r\n\r\n28800E,34000\r\n",
       "The XFRATE.SPD File has a bad cap for 28800E on line 3 (pair 2): \"34000\" (a cap is a whole number from 1 to "
       "9999)"},
      {"a thousands comma", "57,600,6000\r\n33600E,4000\r\n",
       "The XFRATE.SPD File has a bad cap for 6000 on line 1 (pair 2): \"33600E\", on line 2 (a cap is a whole number "
       "from 1 to 9999)"},
      {"a speed twice", "57600,6000\r\n57600,7000\r\n", "The XFRATE.SPD File names 57600 twice: on lines 1 and 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Board board(TelnetNodes());
    WriteFile(board.dir.File("XFRATE.SPD"), c.content);
    const std::string history = ReadFile(board.dir.File("XFRATE.DAT"));
    const auto before = Listing(board.dir.path);
    const auto result = board.Run();
    EXPECT_EQ(result.exit_status, 1);
    // The line stands alone, without the title: the speeds are checked before any part of the
    // report is printed. A history for other columns, in the next test, is found out only after
    // the title.
    EXPECT_EQ(result.out, c.line + "\r\n");
    EXPECT_EQ(result.err, "xfrate: " + c.line + "\n");
    EXPECT_EQ(ReadFile(board.dir.File("XFRATE.DAT")), history);
    EXPECT_EQ(Listing(board.dir.path), before);
  }
}

// The sysop added, removed or edited XFRATE.SPD after the history was
// started: the rates would change their speeds, so nothing is scanned or
// saved, and the line says how to go on.
TEST(XfrateRunTest, AHistoryOfOtherColumnsIsLeftAlone) {
  const std::string standard = "300 1200 1200E 2400 2400E 4800E 9600E 19200E 38400E";
  // The same advice ends each of the lines, whichever way the columns differ.
  const std::string ways_out =
      " (file left as it is): put XFRATE.SPD back as it was, or start a new history with xfsetup, which keeps this "
      "one as XFRATE.BAK";
  // Rates are stored by column number, so a changed list would put them under other speeds: with
  // 57600E taken out, 28800E moves from column 3 to column 2, and its old rates would stay behind
  // in 3. In the last case the names agree as far as they go, but Y's 1200 in column 3 belongs to
  // a speed nobody names any more, so the column can't be given to 28800E.
  const struct {
    std::string_view what;
    std::string speed_file;  // empty: none
    std::string history;
    std::string line;
  } cases[] = {
      {"XFRATE.SPD removed", "", History({{'Z', 1, 4800}}, "05-06-91") + kSpeedsLine,
       "The XFRATE.DAT File holds rates for the speeds 57600 57600E 28800E, but there is no XFRATE.SPD, which means "
       "the standard speeds " +
           standard + ways_out},
      {"XFRATE.SPD added", kSpeedFile, History({{'X', 4, 225}}, "05-06-91"),
       "The XFRATE.DAT File holds rates for the standard speeds " + standard +
           ", but XFRATE.SPD names the speeds 57600 57600E 28800E" + ways_out},
      {"XFRATE.SPD edited", "57600,6000\r\n28800E,3400\r\n", History({{'Z', 1, 4800}}, "05-06-91") + kSpeedsLine,
       "The XFRATE.DAT File holds rates for the speeds 57600 57600E 28800E, but XFRATE.SPD names the speeds 57600 "
       "28800E" +
           ways_out},
      // Column 3 kept the rates of a speed that the SPEEDS line no longer names.
      {"a speed added at a column that holds rates", kSpeedFile,
       History({{'Z', 1, 4800}, {'Y', 3, 1200}}, "05-06-91") + "SPEEDS,57600,57600E\r\n",
       "The XFRATE.DAT File holds rates for the speeds 57600 57600E, but XFRATE.SPD names the speeds 57600 57600E "
       "28800E, and the history holds rates in column 3, which is for 28800E now" +
           ways_out},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Board board(TelnetNodes());
    // TelnetNodes brings an XFRATE.SPD along, so the case without one has to remove it.
    if (c.speed_file.empty()) {
      std::filesystem::remove(board.dir.File("XFRATE.SPD"));
    } else {
      WriteFile(board.dir.File("XFRATE.SPD"), c.speed_file);
    }
    WriteFile(board.dir.File("XFRATE.DAT"), c.history);
    const auto before = Listing(board.dir.path);
    const auto result = board.Run();
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, Title("1 ") + c.line + "\r\n");
    EXPECT_EQ(result.err, "xfrate: " + c.line + "\n");
    EXPECT_EQ(ReadFile(board.dir.File("XFRATE.DAT")), c.history);
    EXPECT_EQ(Listing(board.dir.path), before);
  }
}

// A speed the board took up later, named after the history's last column,
// where the history holds only zeros: the run goes on and the history
// takes the column on.
TEST(XfrateRunTest, ASpeedAddedAtAnEmptyColumnIsTakenOn) {
  Board board(TelnetNodes());
  // The SPEEDS line names two speeds while XFRATE.SPD has three. The only rate is in column 1, so
  // column 3 is free and 28800E can take it. In the test before, a single rate in that column was
  // enough to stop the run.
  WriteFile(board.dir.File("XFRATE.DAT"), History({{'Z', 1, 4800}}, "05-06-91") + "SPEEDS,57600,57600E,,,,,,,\r\n");
  const auto result = RunXfrate(board.dir.path, {}, {"-v"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, Title("1 ") + kTelnetBox + kLegend);
  // The saved history is the same as that of a board which had all three columns from the start,
  // the longer SPEEDS line included.
  EXPECT_EQ(ReadFile(board.dir.File("XFRATE.DAT")),
            History({{'G', 1, 4410}, {'X', 3, 3317}, {'Z', 1, 5230}, {'Z', 2, 6120}, {'Z', 3, 3290}}, "05-06-91") +
                kSpeedsLine);
  EXPECT_NE(result.err.find("xfrate: XFRATE.DAT at " + board.dir.File("XFRATE.DAT") +
                            ": 1 best rate, from-date 05-06-91\n"
                            "xfrate:   speed column 3 added for 28800E, where the history held only zeros; the save "
                            "writes the longer SPEEDS line: SPEEDS,57600,57600E,28800E,,,,,,\n"),
            std::string::npos)
      << result.err;
}

// A run that stops before the rating still scans the logs under --verbose,
// so that a board finds its speeds before it has a history: into tables
// of its own, saving nothing and printing no box, with the same status.
TEST(XfrateRunTest, VerboseListsTheSpeedsAlsoWhenTheRunStops) {
  // The text holds {dir} in place of the board's directory, because the table is built before
  // there is a board. The lambda expand, below, puts the path in.
  const auto history_line = [](std::string_view how) {
    return "XFRATE.DAT at {dir}/XFRATE.DAT: " + std::string(how) + ", so nothing was rated or saved\n";
  };
  // The credited transfers show which columns the notes counted with. The standard nine take only
  // CHESS.ZIP at 2400: 1. The three of kSpeedFile take all but that one: 6. With 57600 and 28800E
  // alone, ATLAS.ZIP at 57600E drops out as well: 5. After a bad XFRATE.SPD the standard nine are
  // used, for the notes only.
  const struct {
    std::string_view what;
    std::string speed_file;  // empty: none
    std::string history;     // empty: none
    std::string speed_note;  // without "XFRATE.SPD at {dir}/XFRATE.SPD: "
    std::string history_note;
    std::string log_note;
  } cases[] = {
      {"no history, no XFRATE.SPD", "", "", "none, so the standard nine speed columns\n", history_line("not loaded"),
       "1 transfer credited\n"},
      {"a damaged history", kSpeedFile, "1 2 3\r\n",
       "3 speed columns: 57600 (cap 6000), 57600E (cap 7000), 28800E (cap 3400)\n", history_line("not loaded"),
       "6 transfers credited\n"},
      {"a bad XFRATE.SPD", "57600,6000\r\n57600,7000\r\n", History({{'Z', 1, 4800}}, "05-06-91") + kSpeedsLine,
       "can't be used, so these notes count the standard nine speed columns\n", history_line("not read"),
       "1 transfer credited\n"},
      {"a history for other speeds", "57600,6000\r\n28800E,3400\r\n",
       History({{'Z', 1, 4800}}, "05-06-91") + kSpeedsLine, "2 speed columns: 57600 (cap 6000), 28800E (cap 3400)\n",
       history_line("not loaded"), "5 transfers credited\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Board board(TelnetNodes());
    const auto expand = [&](std::string text) {
      // Replaces each {dir} in turn until none is left. The loop ends because the path put in
      // doesn't itself contain {dir}.
      for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, board.dir.path);
      return text;
    };
    // Both files come with TelnetNodes, so they are removed first and written again only where the
    // case has a content for them.
    std::filesystem::remove(board.dir.File("XFRATE.SPD"));
    std::filesystem::remove(board.dir.File("XFRATE.DAT"));
    if (!c.speed_file.empty()) WriteFile(board.dir.File("XFRATE.SPD"), c.speed_file);
    if (!c.history.empty()) WriteFile(board.dir.File("XFRATE.DAT"), c.history);
    // The plain run comes first and gives the expected text. It stops before saving, so the
    // verbose run finds the same files.
    const auto plain = board.Run();
    const auto before = Listing(board.dir.path);

    const auto result = RunXfrate(board.dir.path, {}, {"-v"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, plain.out) << "no box";
    EXPECT_EQ(result.out.find("┌"), std::string::npos);
    EXPECT_EQ(Listing(board.dir.path), before);
    if (!c.history.empty()) {
      EXPECT_EQ(ReadFile(board.dir.File("XFRATE.DAT")), c.history);
    }
    // The failure line first, as without --verbose.
    const std::string notes =
        plain.err + expand(
                        "xfrate: XFRATE.CFG at {dir}/XFRATE.CFG: a protocol file and 1 caller log\n"
                        "xfrate: XFRATE.SPD at {dir}/XFRATE.SPD: " +
                        c.speed_note + "xfrate: " + c.history_note +
                        "xfrate: caller log 1, CALLER1 at {dir}/CALLER1: 18 lines, 4 logon "
                        "lines, " +
                        c.log_note);
    EXPECT_TRUE(result.err.starts_with(TestBoard::RunningAsNote() + notes)) << result.err;
    // The list of speeds is the same in each case and the same as after a good run: it depends on
    // the log alone, so a sysop can write XFRATE.SPD from it.
    EXPECT_TRUE(result.err.ends_with(kTelnetSpeeds)) << result.err;
  }
}

// Without XFRATE_CHARSET the locale the run starts in decides the
// console's text: UTF-8 in a UTF-8 locale, code page 437 in another.
TEST(XfrateRunTest, WithoutACharsetTheLocaleDecides) {
  // Asks the system whether it has the locale at all: without it the program would start in the C
  // locale, and the comparison would fail for a reason that isn't the program's.
  const locale_t probe = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (probe == static_cast<locale_t>(0)) GTEST_SKIP() << "no C.UTF-8 locale here";
  freelocale(probe);
  const Board board(NodesOfOneDay());
  // An empty charset means that XFRATE_CHARSET isn't set, which is different from setting it to
  // nothing. Only standard output is returned, as the character set of the report is what is
  // compared.
  const auto report = [&board](std::string_view locale, std::string_view charset = {}) {
    ChildProcess::Options options = board.Options();
    // Four runs share one board, so none of them may save: the second would otherwise start from
    // other rates than the first, and the reports would differ for that reason.
    options.arguments = {"--dry-run"};
    // The environment is put together from nothing here, so that neither XFRATE_CHARSET nor a
    // locale variable of the caller slips in. LC_ALL overrides LANG and the other LC_ variables.
    std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "LC_ALL=" + std::string(locale)};
    if (!charset.empty()) environment.push_back("XFRATE_CHARSET=" + std::string(charset));
    options.environment = environment;
    return ChildProcess::Run(options).out;
  };
  const std::string utf8 = report("C.UTF-8");
  EXPECT_EQ(utf8, report("C.UTF-8", "utf-8"));
  // Equal reports alone could both be in code page 437. The box corner in its UTF-8 form shows
  // that the text really is UTF-8.
  EXPECT_NE(utf8.find("┌"), std::string::npos) << utf8;
  // The counterpart: the C locale gives the same bytes as code page 437 asked for by name, and the
  // name wins over the UTF-8 locale it is set in.
  EXPECT_EQ(report("C"), report("C.UTF-8", "cp437"));
}

}  // namespace
