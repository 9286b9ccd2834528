// xfrate as a sysop runs it: in a directory holding XFRATE.CFG, XFRATE.DAT,
// caller logs in the host's 64-byte record format and a protocol file, with
// the console in raw code page 437.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "child_process.h"
#include "cp437_text.h"
#include "test_files.h"

namespace {

using Cp437Text::FromUtf8;
using TestFiles::FileExists;
using TestFiles::ReadFile;
using TestFiles::TempDir;
using TestFiles::WriteFile;

// One host log record per line: 62 characters blank-padded, then CR LF.
std::string CallerLog(const std::vector<std::string_view>& lines) {
  std::string log;
  for (std::string_view line : lines) {
    std::string record(line.substr(0, 62));
    record.resize(62, ' ');
    log += record + "\r\n";
  }
  return log;
}

const std::string kSeparator(62, '*');

std::string CrLf(std::string_view text) { return FromUtf8(text); }

const std::string kZeroRow = " 0  0  0  0  0  0  0  0  0 \r\n";

// XFRATE.DAT with `rates` set (letter, column, rate) and the from-date.
struct StoredRate {
  char letter;
  int column;
  int rate;
};
std::string History(const std::vector<StoredRate>& rates, std::string_view from_date = "04-16-91") {
  std::string bytes;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    int row[10] = {};
    for (const StoredRate& stored : rates) {
      if (stored.letter == letter) row[stored.column] = stored.rate;
    }
    for (int column = 1; column <= 9; ++column) bytes += " " + std::to_string(row[column]) + " ";
    bytes += "\r\n";
  }
  return bytes + std::string(from_date) + "\r\n";
}

const std::string kProtocols =
    "A,I,128,Ascii,N,N,N\r\n"
    "X,I,128,Xmodem (Checksum),N,N,N\r\n"
    "C,I,128,Xmodem/CRC,N,N,N\r\n"
    "G,I,1024,Ymodem/G (Batch),Y,N,N\r\n"
    "Z,D,1024,Zmodem (external),N,Y,N\r\n";

const std::string kLegend = CrLf(
    "\n"
    "Protocol  Letters and their Descriptions\n"
    "────────────────────────────────────────\n"
    "A = Ascii\n"
    "X = Xmodem (Checksum)\n"
    "C = Xmodem/CRC\n"
    "G = Ymodem/G (Batch)\n"
    "Z = Zmodem (external)\n");

const std::string kLegendHeadOnly = CrLf(
    "\n"
    "Protocol  Letters and their Descriptions\n"
    "────────────────────────────────────────\n");

std::string Title(std::string_view nodes) {
  return CrLf("       PCBoard  File Transfer CPS  Ratings for Node(s) " + std::string(nodes) +
              "\n"
              "       Best CPS by protocol and link speed, Version 1.0 04/20/91\n"
              "       Best rates kept in XFRATE.DAT. For help see man xfrate\n"
              "┌───────────────────────────────────────────────────────────────────────┐\n");
}

const std::string kEmptyBox = CrLf(R"(│PROTOCOL   BAUD  BEST--RATE          from 04-16-91  to         │
│LETTER     300   1200   1200E  2400  2400E  4800E  9600E  19200E 38400E│
├────────┬──────┬──────┬──────┬──────┬──────┬──────┬──────┬──────┬──────┤
│OVERALL ╞══════╪══════╪══════╪══════╪══════╪══════╪══════╪══════╪══════╡
│AVERAGES│      │      │      │      │      │      │      │      │      │
╘════════╧══════╧══════╧══════╧══════╧══════╧══════╧══════╧══════╧══════╛
)");

ChildProcess::Result RunXfrate(const std::string& directory, const std::vector<std::string>& extra_environment = {},
                               const std::vector<std::string>& arguments = {}) {
  ChildProcess::Options options;
  options.program = XFRATE_BINARY;
  options.arguments = arguments;
  options.directory = directory;
  std::vector<std::string> environment = {"XFRATE_CHARSET=cp437"};
  environment.insert(environment.end(), extra_environment.begin(), extra_environment.end());
  options.environment = ChildProcess::BaseEnvironment(environment);
  return ChildProcess::Run(options);
}

std::set<std::string> Listing(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Nodes' logs of one day; node 3 has no log yet. Node 1's log ends with a
// logon at 2400E whose transfer node 2's log starts with (the speed label
// carries over); node 2's log ends part-way at a logon line with ")" before
// "(", after which nothing is credited. Node 4's log holds no dated line, so
// the to-date stays node 2's; its transfer at 14400E counts nowhere.
struct Board {
  TempDir dir;
  Board() {
    WriteFile(dir.File("XFRATE.CFG"), "PCBPROT.DAT\r\nCALLER1\r\nCALLER2\r\nCALLER3\r\nCALLER4\r\n");
    WriteFile(dir.File("XFRATE.DAT"), History({{'X', 4, 225}, {'Z', 7, 1020}}));
    WriteFile(dir.File("PCBPROT.DAT"), kProtocols);
    WriteFile(dir.File("CALLER1"),
              CallerLog({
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
              }));
    WriteFile(dir.File("CALLER2"),
              CallerLog({
                  "      (D) TREKKER.ZIP   Completed using X  T/E=0  CPS=236",
                  "      Minutes Used: 5",
                  kSeparator,
                  "04-20-91 (12:30) (2) HAL PRUITT (14400E) OGDEN, UT",
                  "      (D) BIGFILE.ZIP   Completed using Z  T/E=0  CPS=1400",
                  "04-20-91 (12:41) (2) HAL PRUITT Off Normally",
                  kSeparator,
                  "04-21-91 (08:15) (2) IDA FENWICK 2400) (BOISE, ID",
                  "      (D) LATE.ZIP      Completed using C  T/E=0  CPS=230",
              }));
    WriteFile(dir.File("CALLER4"), CallerLog({
                                       "      Bulletin Read: 3",
                                       "      (D) HUGEDEMO.ZIP  Completed using Y  T/E=0  CPS=1500",
                                   }));
  }
};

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

const std::string kBoardHistoryAfter = History({{'G', 4, 232}, {'X', 4, 232}, {'X', 5, 236}, {'Z', 4, 229}, {'Z', 7, 1050}});

TEST(XfrateRunTest, RatesTheBoardAndKeepsTheHistory) {
  Board board;
  const auto result = RunXfrate(board.dir.path);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, Title("1 2 3 4 ") + kBoardBox + kLegend);
  EXPECT_EQ(ReadFile(board.dir.File("XFRATE.DAT")), kBoardHistoryAfter);
  EXPECT_EQ(Listing(board.dir.path),
            (std::set<std::string>{"XFRATE.CFG", "XFRATE.DAT", "PCBPROT.DAT", "CALLER1", "CALLER2", "CALLER4"}));
}

TEST(XfrateRunTest, WithoutReadableLogsTheHistoryIsWrittenBackUnchanged) {
  TempDir dir;
  WriteFile(dir.File("XFRATE.CFG"), "NOPROT.DAT\r\nCALLER1\r\nCALLER2\r\n");
  const std::string history = History({});
  WriteFile(dir.File("XFRATE.DAT"), history);
  const auto result = RunXfrate(dir.path);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, Title("1 2 ") + kEmptyBox + kLegendHeadOnly);
  EXPECT_EQ(ReadFile(dir.File("XFRATE.DAT")), history);
}

TEST(XfrateRunTest, MissingConfigurationStopsWithItsLine) {
  for (const char* config : {static_cast<const char*>(nullptr), "", "   \x1A"}) {
    TempDir dir;
    if (config != nullptr) WriteFile(dir.File("XFRATE.CFG"), config);
    const std::string history = History({{'Z', 7, 1020}});
    WriteFile(dir.File("XFRATE.DAT"), history);
    const auto before = Listing(dir.path);
    const auto result = RunXfrate(dir.path);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, "The XFRATE.CFG File was not found in current path\r\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadFile(dir.File("XFRATE.DAT")), history);
    EXPECT_EQ(Listing(dir.path), before);
  }
}

TEST(XfrateRunTest, HistoryThatCannotBeLoadedIsLeftAlone) {
  std::string damaged = History({{'X', 4, 225}});
  damaged.replace(damaged.find("225"), 3, "9E99");
  // A thousands separator typed into a rate: one item too many.
  std::string shifted = History({{'X', 4, 1225}});
  shifted.replace(shifted.find("1225"), 4, "1,225");
  const std::string text_after_date = History({{'X', 4, 225}}) + "\r\nnotes: modem changed\r\n";
  const struct {
    std::string_view what;
    const char* bytes;  // nullptr: no file
    std::string line;
  } cases[] = {
      {"missing", nullptr, "The XFRATE.DAT File was not found in current path; xfsetup creates it"},
      {"cut short", " 0  0  0  0  0 \r\n",
       "The XFRATE.DAT File is incomplete: it ends after 5 of its 234 rates (file left as it is)"},
      {"damaged", damaged.c_str(),
       "The XFRATE.DAT File can't be read at rate 211 of 234: Overflow (file left as it is)"},
      {"a 235th item", shifted.c_str(),
       "The XFRATE.DAT File holds more than 234 rates and a from-date: after \"0\" comes \"04-16-91\" (file left as "
       "it is)"},
      {"text after the date", text_after_date.c_str(),
       "The XFRATE.DAT File holds more than 234 rates and a from-date: after \"04-16-91\" comes \"notes: modem "
       "changed\" (file left as it is)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    if (c.bytes == nullptr) {
      std::filesystem::remove(board.dir.File("XFRATE.DAT"));
    } else {
      WriteFile(board.dir.File("XFRATE.DAT"), c.bytes);
    }
    const auto before = Listing(board.dir.path);
    const auto result = RunXfrate(board.dir.path);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, Title("1 2 3 4 ") + c.line + "\r\n");
    EXPECT_EQ(Listing(board.dir.path), before);
    if (c.bytes != nullptr) {
      EXPECT_EQ(ReadFile(board.dir.File("XFRATE.DAT")), c.bytes);
    }
  }
}

TEST(XfrateRunTest, FailedSaveKeepsTheOldHistory) {
  Board board;
  const std::string history = ReadFile(board.dir.File("XFRATE.DAT"));
  const auto before = Listing(board.dir.path);
  ChildProcess::Options options;
  options.program = XFRATE_BINARY;
  options.directory = board.dir.path;
  options.environment = ChildProcess::BaseEnvironment({"XFRATE_CHARSET=cp437"});
  options.file_size_limit = 200;  // the new history needs more
  const auto result = ChildProcess::Run(options);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, Title("1 2 3 4 ") + kBoardBox +
                            "The XFRATE.DAT File could not be saved: Disk full; it keeps its previous content\r\n" +
                            kLegend);
  EXPECT_EQ(ReadFile(board.dir.File("XFRATE.DAT")), history);
  EXPECT_EQ(Listing(board.dir.path), before);  // no temporary left behind
}

TEST(XfrateRunTest, FindsItsFilesUnderLowerCaseNames) {
  Board board;
  for (const char* name : {"XFRATE.CFG", "XFRATE.DAT", "PCBPROT.DAT", "CALLER1", "CALLER2", "CALLER4"}) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::filesystem::rename(board.dir.File(name), board.dir.File(lower));
  }
  const auto result = RunXfrate(board.dir.path);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, Title("1 2 3 4 ") + kBoardBox + kLegend);
  EXPECT_EQ(ReadFile(board.dir.File("xfrate.dat")), kBoardHistoryAfter);
  EXPECT_FALSE(FileExists(board.dir.File("XFRATE.DAT")));
}

TEST(XfrateRunTest, DosNamesOnAMappedDrive) {
  TempDir dir;
  std::filesystem::create_directories(dir.File("drive_c/pcb"));
  WriteFile(dir.File("XFRATE.CFG"), "C:\\PCB\\PCBPROT.DAT\r\nC:\\PCB\\CALLER1\r\nC:\\PCB\\CALLER2\r\n");
  WriteFile(dir.File("XFRATE.DAT"), History({}));
  WriteFile(dir.File("drive_c/pcb/pcbprot.dat"), kProtocols);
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
  EXPECT_EQ(mapped.err, "");
  EXPECT_EQ(mapped.out, Title("1 2 ") + expected_box + kLegend);

  WriteFile(dir.File("XFRATE.DAT"), History({}));
  const auto unmapped = RunXfrate(dir.path);
  EXPECT_EQ(unmapped.exit_status, 0);
  EXPECT_EQ(unmapped.out, Title("1 2 ") + kEmptyBox + kLegendHeadOnly);
  // One hint for the drive, however many names use it.
  EXPECT_EQ(unmapped.err,
            "xfrate: C:\\PCB\\PCBPROT.DAT can't be read: drive C: is not mapped; set XFRATE_DRIVE_C to the "
            "directory that stands for it\n");
}

TEST(XfrateRunTest, MoreThanTenLogsWarnsOnce) {
  Board board;
  std::string config = "PCBPROT.DAT\r\n";
  for (int node = 1; node <= 12; ++node) config += "CALLER" + std::to_string(node) + "\r\n";
  WriteFile(board.dir.File("XFRATE.CFG"), config);
  const auto result = RunXfrate(board.dir.path);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "xfrate: XFRATE.CFG names more than 10 caller logs; the 11th and later are ignored\n");
  EXPECT_EQ(result.out, Title("1 2 3 4 5 6 7 8 9 0 ") + kBoardBox + kLegend);
}

TEST(XfrateRunTest, CommandLine) {
  Board board;
  const std::string history = ReadFile(board.dir.File("XFRATE.DAT"));

  const auto help = RunXfrate(board.dir.path, {}, {"--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: xfrate [--help | --version]\n")) << help.out;
  EXPECT_NE(help.out.find("man xfrate"), std::string::npos);
  EXPECT_EQ(help.err, "");

  const auto version = RunXfrate(board.dir.path, {}, {"--version"});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.out, "xfrate " XFRATE_VERSION " (report version 1.0 of 04/20/91)\n");
  EXPECT_EQ(version.err, "");

  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"-h"}, {"report"}, {"--help", "--version"}, {""}}) {
    const auto bad = RunXfrate(board.dir.path, {}, arguments);
    EXPECT_EQ(bad.exit_status, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_NE(bad.err.find("Usage: xfrate [--help | --version]"), std::string::npos) << bad.err;
    EXPECT_EQ(bad.err.find('\n'), bad.err.size() - 1);  // one line
  }
  EXPECT_EQ(ReadFile(board.dir.File("XFRATE.DAT")), history);
}

}  // namespace
