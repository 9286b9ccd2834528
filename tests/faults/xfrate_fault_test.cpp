// xfrate under faults and hostile input, on real files in scratch
// directories: a save that fails part-way, a read error part-way through a
// log, totals past 32 bits, binary junk and huge lines in every file it
// reads, and control bytes bound for a UTF-8 terminal. (A log that grows
// while it is read is the scanner's test, through the reader's byte
// source.)
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "child_process.h"
#include "fault_board.h"
#include "fault_files.h"
#include "history_text.h"
#include "test_files.h"

namespace {

using FaultBoard::Board;
using FaultFiles::Record;
using FaultFiles::SessionStart;
using FaultFiles::TransferLine;

// The text of the averages cell of `column` (1..9) in a code page 437 report.
std::string AverageCell(const std::string& out, int column) {
  const std::string head = "AVERAGES\xB3";
  std::size_t at = out.find(head);
  if (at == std::string::npos) return "<no averages line>";
  return out.substr(at + head.size() + static_cast<std::size_t>(column - 1) * 7, 6);
}

std::string Junk(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

TEST(XfrateFault, SaveFailingPartWayKeepsTheOldHistoryAndSaysSo) {
  const std::string log = SessionStart("04-17-91", "ODA PRUITT", "2400") + TransferLine("ORBIT.ZIP", 'X', 0, 241);
  // No byte written, a few rows, all but the last line.
  for (rlim_t limit : {rlim_t{0}, rlim_t{200}, rlim_t{740}}) {
    SCOPED_TRACE("RLIMIT_FSIZE " + std::to_string(limit));
    Board board(FaultBoard::OneNode(log));
    ChildProcess::Options options = board.Options();
    options.file_size_limit = limit;
    ChildProcess::Result result = ChildProcess::Run(options);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.out.find("The XFRATE.DAT File could not be saved: Disk full"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(FaultBoard::kLegendHead), std::string::npos) << "the legend is still printed";
    EXPECT_EQ(board.History(), board.old_history);
    EXPECT_EQ(board.Listing(), FaultBoard::kBoardFiles) << "a temporary file was left behind";
  }
}

TEST(XfrateFault, ReadErrorPartWayThroughALogIsReported) {
  // 1000 records, then a transfer that the failing disk never gives.
  std::string log = SessionStart("04-17-91", "ODA PRUITT", "2400");
  while (log.size() < 1000 * 64) log += TransferLine("ORBIT.ZIP", 'X', 0, 231);
  log += TransferLine("COMET.ZIP", 'X', 0, 245);
  Board board(FaultBoard::OneNode(log));
  const std::string path = std::filesystem::canonical(board.dir.File("CALLER1")).string();
  ChildProcess::Options options = board.Options();
  options.environment->push_back("LD_PRELOAD=" READ_FAULT_LIBRARY);
  options.environment->push_back("XFRATE_TEST_READ_FAULT=64000:" + path);
  options.environment->push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  const ChildProcess::Result result = ChildProcess::Run(options);
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "xfrate: caller log CALLER1 cut short after line 1000 by a read error: Device I/O error\n");
  HistoryText::Table expected = FaultBoard::SomeRates();
  expected['X' - 'A'][3] = 231;
  EXPECT_EQ(board.History(), HistoryText::History(expected, "04-16-91"));
}

// A directory whose listing fails part-way is a read error, never the end
// of its entries: a file that is looked for in any case (the optional
// XFRATE.SPD, a log named in another case) is not taken for missing, nor
// does the save go on past the sweep of stale temporaries.
TEST(XfrateFault, ADirectoryThatFailsToBeListedIsAReadError) {
  const std::string kStandardSpeeds =
      "300,70\r\n1200,125\r\n1200E,135\r\n2400,250\r\n2400E,300\r\n4800E,960\r\n9600E,1100\r\n19200E,1950\r\n"
      "38400E,2100\r\n";
  const std::string not_saved =
      "xfrate: The XFRATE.DAT File could not be saved: Device I/O error (Input/output error); it keeps its previous "
      "content\n";
  const struct {
    const char* what;
    bool speed_file;
    const char* log_name;  // in XFRATE.CFG
    std::string err;
  } cases[] = {
      {"no XFRATE.SPD", false, "CALLER1", "xfrate: The XFRATE.SPD File can't be opened: Device I/O error\n"},
      {"the log named in lower case", true, "caller1",
       not_saved + "xfrate: can't open caller log caller1: Device I/O error (Input/output error)\n"
                   "xfrate: no caller log could be opened, so no transfer was rated\n"},
      {"the log named as it is", true, "CALLER1", not_saved},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestBoard::Files files = FaultBoard::OneNode(FaultBoard::RaisingLog());
    files.config = std::string("PCBPROT.DAT\r\n") + c.log_name + "\r\n";
    if (c.speed_file) files.speeds = kStandardSpeeds;
    Board board(files);
    ChildProcess::Options options = board.Options();
    options.environment->push_back("LD_PRELOAD=" DIRECTORY_READ_FAULT_LIBRARY);
    options.environment->push_back("XFRATE_TEST_DIRECTORY_READ_FAULT=" +
                                   std::filesystem::canonical(board.dir.path).string());
    options.environment->push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    const ChildProcess::Result result = ChildProcess::Run(options);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(board.History(), board.old_history);
  }
}

TEST(XfrateFault, TotalsPast32BitsAverageRight) {
  // 25000 rates of 99999 (implausible, but counted in the averages) and
  // 25000 of 1 at 38400E: a total of 2500000000 over 50000 transfers.
  std::string log = SessionStart("04-17-91", "ODA PRUITT", "38400E");
  const std::string high = TransferLine("BIG.TXT", 'Z', 0, 99999);
  const std::string low = TransferLine("SLOW.ZIP", 'Z', 0, 1);
  for (int i = 0; i < 25000; ++i) log += high + low;
  Board board(FaultBoard::OneNode(log));
  ChildProcess::Result outcome = board.RunMeasured();
  EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
  EXPECT_EQ(AverageCell(outcome.out, 9), "50000 ");
  HistoryText::Table expected = FaultBoard::SomeRates();
  expected['Z' - 'A'][8] = 1;
  EXPECT_EQ(board.History(), HistoryText::History(expected, "04-16-91"));
}

// Hostile files: no crash, memory within a small bound of a run on a tiny
// board (whatever the sanitizers add), and the history as it was.
class XfrateHostileInput : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    Board tiny(FaultBoard::OneNode(SessionStart("04-17-91", "ODA PRUITT", "2400")));
    baseline_kib_ = tiny.RunMeasured().max_rss_kib;
  }
  // Far below the 100 MiB that holding the longest input whole would take.
  static void ExpectBoundedMemory(const ChildProcess::Result& outcome) {
#ifdef XFRATE_SANITIZED
    constexpr long kSlackKib = 64 * 1024;
#else
    constexpr long kSlackKib = 16 * 1024;
#endif
    if (!ChildProcess::MeasuresPeakMemory()) return;
    std::printf("peak memory %ld KiB (tiny board: %ld KiB)\n", outcome.max_rss_kib, baseline_kib_);
    EXPECT_LT(outcome.max_rss_kib, baseline_kib_ + kSlackKib) << "baseline " << baseline_kib_ << " KiB";
  }
  static void ExpectNoCrash(const ChildProcess::Result& outcome) {
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_TRUE(outcome.exit_status == 0 || outcome.exit_status == 1) << outcome.exit_status;
  }
  static inline long baseline_kib_ = 0;
};

TEST_F(XfrateHostileInput, BinaryJunkInEachFile) {
  for (std::string_view file : {"CALLER1", "XFRATE.CFG", "PCBPROT.DAT", "XFRATE.DAT"}) {
    SCOPED_TRACE(file);
    Board board(FaultBoard::OneNode());
    const std::string junk = Junk(4 << 20, static_cast<unsigned>(file.size()));
    TestFiles::WriteFile(board.dir.File(file), junk);
    ChildProcess::Result outcome = board.RunMeasured("utf-8");
    ExpectNoCrash(outcome);
    ExpectBoundedMemory(outcome);
    // Nothing in the junk is a transfer: the history is as it was.
    EXPECT_EQ(board.History(), file == "XFRATE.DAT" ? junk : board.old_history);
    // Junk as XFRATE.CFG names no log that exists.
    EXPECT_EQ(outcome.exit_status, file == "XFRATE.DAT" || file == "XFRATE.CFG" ? 1 : 0) << outcome.out;
    EXPECT_EQ(board.Listing(), FaultBoard::kBoardFiles);
  }
}

TEST_F(XfrateHostileInput, HundredMebibyteLineWithoutLineEnd) {
  Board board(FaultBoard::OneNode());
  const std::string big = board.dir.File("BIGLINE");
  FaultFiles::AppendRepeated(big, std::string(1 << 20, 'x'), 100);
  // As caller log and protocol file, then as XFRATE.CFG, then as XFRATE.DAT.
  TestFiles::WriteFile(board.dir.File("XFRATE.CFG"), "BIGLINE\r\nBIGLINE\r\n");
  ChildProcess::Result outcome = board.RunMeasured();
  ExpectNoCrash(outcome);
  ExpectBoundedMemory(outcome);
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(board.History(), board.old_history);
  EXPECT_NE(outcome.err.find("xfrate: caller log BIGLINE: 1 line can't be taken apart and was skipped: line 1\n"),
            std::string::npos)
      << outcome.err;

  ASSERT_EQ(unlink(board.dir.File("XFRATE.CFG").c_str()), 0);
  ASSERT_EQ(link(big.c_str(), board.dir.File("XFRATE.CFG").c_str()), 0);
  outcome = board.RunMeasured();
  ExpectNoCrash(outcome);
  ExpectBoundedMemory(outcome);
  EXPECT_NE(outcome.out.find("The XFRATE.CFG File was not found in current path"), std::string::npos);
  EXPECT_EQ(board.History(), board.old_history);

  ASSERT_EQ(unlink(board.dir.File("XFRATE.CFG").c_str()), 0);  // not through the link
  TestFiles::WriteFile(board.dir.File("XFRATE.CFG"), "PCBPROT.DAT\r\nCALLER1\r\n");
  ASSERT_EQ(unlink(board.dir.File("XFRATE.DAT").c_str()), 0);
  ASSERT_EQ(link(big.c_str(), board.dir.File("XFRATE.DAT").c_str()), 0);
  outcome = board.RunMeasured();
  ExpectNoCrash(outcome);
  ExpectBoundedMemory(outcome);
  EXPECT_EQ(outcome.exit_status, 1);
  EXPECT_NE(outcome.out.find("The XFRATE.DAT File is not a history: it is 104857600 bytes long, and a history is "
                             "never over 1 MiB (file left as it is)"),
            std::string::npos)
      << outcome.out;
  struct stat status {};
  ASSERT_EQ(stat(big.c_str(), &status), 0);
  EXPECT_EQ(status.st_size, 100 << 20);
  EXPECT_EQ(status.st_nlink, 2u) << "XFRATE.DAT was replaced";
  ASSERT_EQ(unlink(board.dir.File("BIGLINE").c_str()), 0);
}

TEST_F(XfrateHostileInput, LogOfNulAndCtrlZBytes) {
  // 20 MiB of NUL (dropped: an empty line), a session whose lines hold NULs
  // (dropped, so the transfer counts), a Ctrl-Z, and a transfer after it
  // that is never read.
  Board board(FaultBoard::OneNode());
  const std::string log = board.dir.File("CALLER1");
  FaultFiles::AppendRepeated(log, std::string(1 << 20, '\0'), 20);
  std::string rest = "\r\n" + SessionStart("04-17-91", "ODA PRUITT", "2400") +
                     TransferLine("NULL.ZIP", 'X', 0, 240);
  for (std::size_t at = rest.size() - 10; at > 70; at -= 9) rest.insert(at, 1, '\0');
  rest += "\x1A" + TransferLine("AFTER.ZIP", 'X', 0, 249);
  FaultFiles::AppendRepeated(log, rest, 1);
  ChildProcess::Result outcome = board.RunMeasured();
  ExpectNoCrash(outcome);
  ExpectBoundedMemory(outcome);
  EXPECT_EQ(outcome.exit_status, 0);
  HistoryText::Table expected = FaultBoard::SomeRates();
  expected['X' - 'A'][3] = 240;
  EXPECT_EQ(board.History(), HistoryText::History(expected, "04-16-91"));

  // A log of nothing but Ctrl-Z and NUL bytes.
  std::string marks;
  for (int i = 0; i < 4096; ++i) marks += i % 3 ? '\0' : '\x1A';
  TestFiles::WriteFile(log, marks);
  TestFiles::WriteFile(board.dir.File("XFRATE.DAT"), board.old_history);
  outcome = board.RunMeasured();
  ExpectNoCrash(outcome);
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(board.History(), board.old_history);
}

// What a UTF-8 terminal would do with these bytes: nothing but text. Every
// byte below 0x20 is an LF; no DEL; no C1 control in the decoded text.
std::string TerminalUnsafe(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto byte = static_cast<unsigned char>(bytes[i]);
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F) return "control byte " + std::to_string(byte) + " at " + std::to_string(i);
    if (byte == 0xC2 && i + 1 < bytes.size() && static_cast<unsigned char>(bytes[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(bytes[i + 1]) <= 0x9F) {
      return "C1 control at " + std::to_string(i);
    }
  }
  return "";
}

TEST(XfrateTerminalSafety, ControlBytesFromFilesShowAsGlyphs) {
  // ESC, BEL, CSI-like bytes, DEL and a C1 byte in: a protocol description,
  // the first eight characters of a dated log line (the to-date), the last
  // character of a log path (the node list), an unmapped drive's path (the
  // hint on standard error), and the from-date.
  // A dated line ("-" at positions 3 and 6) whose to-date is ESC, BEL, "-",
  // ESC, "[", "-", "9", "1".
  const std::string log = Record("04-17\x1B[2J") + Record("\x1B\x07-\x1B[-91 (13:05) (1) ODA PRUITT (2400) X") +
                          TransferLine("ORBIT.ZIP", 'X', 0, 241);
  Board board(FaultBoard::OneNode(log));
  TestFiles::WriteFile(board.dir.File("PCBPROT.DAT"), "X,I,128,\x1B[31mXmodem\x07\x9B" "1m\x7F\x08\x0D,N,N,N\r\n");
  TestFiles::WriteFile(board.dir.File("CALLER\x1B"), log);
  TestFiles::WriteFile(board.dir.File("XFRATE.CFG"),
                       "PCBPROT.DAT\r\nCALLER1\r\nCALLER\x1B\r\nQ:\\LOGS\\\x1B[2J\x07\x9B\r\n");
  TestFiles::WriteFile(board.dir.File("XFRATE.DAT"), HistoryText::History(FaultBoard::SomeRates(), "\x1B[5m04-16\x7F"));
  ChildProcess::Result outcome = board.RunMeasured("utf-8");
  EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
  EXPECT_EQ(TerminalUnsafe(outcome.out), "");
  EXPECT_EQ(TerminalUnsafe(outcome.err), "");
  // Shown, not dropped: ESC as its arrow glyph, BEL as its dot, DEL as the house.
  EXPECT_NE(outcome.out.find("\xE2\x86\x90[31mXmodem\xE2\x80\xA2"), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find("\xE2\x8C\x82"), std::string::npos);
  EXPECT_NE(outcome.out.find("to  \xE2\x86\x90\xE2\x80\xA2-\xE2\x86\x90[-91"), std::string::npos) << "the to-date";
  EXPECT_NE(outcome.out.find("( 241)"), std::string::npos) << "the transfer after the dated line";
  EXPECT_NE(outcome.err.find("\xE2\x86\x90[2J"), std::string::npos) << outcome.err;
}

}  // namespace
