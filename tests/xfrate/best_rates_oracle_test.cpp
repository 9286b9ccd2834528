// xfrate held against an independent oracle: bench/best_rates.awk rates the
// same caller logs its own way, and the history xfrate saves must be the awk
// program's table byte for byte. The logs are a few MB of made-up traffic
// from the benchmark's generator and a sweep: every rate from 1 to 2200 at
// every speed, so each column's best is exactly its cap, and a cap off by
// one either way (or ">=" for ">") changes the table.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "caller_log_generator.h"
#include "child_process.h"
#include "history_text.h"
#include "test_files.h"

namespace {

using TestFiles::ReadFile;
using TestFiles::TempDir;
using TestFiles::WriteFile;

// One host log record per line: 62 characters blank-padded, then CR LF.
void AddRecord(std::string& log, std::string_view line) {
  std::string record(line.substr(0, CallerLogGenerator::kTextColumns));
  record.resize(CallerLogGenerator::kTextColumns, ' ');
  log += record + "\r\n";
}

// A caller at each speed the host writes, with and without a column in the
// report, who sends files with protocol Q (which the generator never uses)
// at every rate from 1 to 2200, more than any cap. Then a dated line with the
// ")" before the "(", which is skipped: the speed is none, so the P transfer
// after it counts nowhere, until the next logon line, behind a byte-order
// mark as where two logs were joined with cat, gives 2400 to the R transfer.
std::string CapSweepLog() {
  constexpr std::string_view kSpeeds[] = {"300",  "1200",  "1200E",  "2400",   "2400E", "4800E",
                                          "9600", "9600E", "14400E", "19200E", "38400E"};
  std::string log;
  for (std::string_view speed : kSpeeds) {
    AddRecord(log, std::string(CallerLogGenerator::kTextColumns, '*'));
    AddRecord(log, "05-08-91 (10:00) (3) SWEEP TESTER (" + std::string(speed) + ") TESTVILLE, KS");
    for (int rate = 2200; rate >= 1; --rate) {
      AddRecord(log, "      (D) SWEEP.ZIP     Completed using Q  T/E=0  CPS=" + std::to_string(rate));
    }
    AddRecord(log, "05-08-91 (11:00) (3) SWEEP TESTER Off Normally");
  }
  AddRecord(log, "05-08-91 (12:00) (3) ODD) TESTER (2400) TESTVILLE, KS");
  AddRecord(log, "      (D) AFTER.ZIP     Completed using P  T/E=0  CPS=200");
  log += "\xEF\xBB\xBF";
  AddRecord(log, "05-08-91 (12:30) (3) NEXT TESTER (2400) TESTVILLE, KS");
  AddRecord(log, "      (D) NEXT.ZIP      Completed using R  T/E=0  CPS=200");
  return log;
}

// The awk program's best-rate table of `arguments` (its -v settings and
// logs), run in `dir`.
std::string AwkBestRates(const std::string& dir, const std::vector<std::string>& arguments) {
  ChildProcess::Options options;
  options.program = XFRATE_AWK;
  options.arguments = {"-f", BEST_RATES_AWK};
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  options.directory = dir;
  ChildProcess::Result awk = ChildProcess::Run(options);
  EXPECT_EQ(awk.exit_status, 0) << awk.err;
  EXPECT_EQ(awk.err, "");
  return awk.out;
}

TEST(XfrateAgainstAwk, SavesTheBestRatesThatTheAwkProgramComputes) {
  ASSERT_EQ(std::string_view(XFRATE_AWK).find("NOTFOUND"), std::string_view::npos)
      << "neither mawk nor gawk is installed";
  TempDir dir;
  // The history from an earlier day's log; then a day of two nodes' logs
  // (3 MiB of a quiet board's, 1 MiB of a busy one's) and the sweep.
  CallerLogGenerator::WriteCallerLog(dir.File("EARLIER1"), 256 << 10, 2, 1);
  CallerLogGenerator::WriteCallerLog(dir.File("CALLER1"), 3 << 20, 1, 1);
  CallerLogGenerator::WriteCallerLog(dir.File("CALLER2"), 1 << 20, 1, 2, CallerLogGenerator::Mix::kBusy);
  WriteFile(dir.File("CALLER3"), CapSweepLog());
  WriteFile(dir.File("PROTOCOL.DAT"), "Q,I,1024,Sweep,N,N,N\r\nZ,D,1024,Zmodem,N,N,N\r\n");
  WriteFile(dir.File("XFRATE.CFG"), "PROTOCOL.DAT\r\nCALLER1\r\nCALLER2\r\nCALLER3\r\n");

  std::string history = AwkBestRates(dir.path, {"-v", "fromdate=05-01-91", "EARLIER1"});
  WriteFile(dir.File("XFRATE.DAT"), history);
  WriteFile(dir.File("EARLIER.DAT"), history);
  std::string expected = AwkBestRates(dir.path, {"-v", "history=EARLIER.DAT", "CALLER1", "CALLER2", "CALLER3"});

  ChildProcess::Options xfrate;
  xfrate.program = XFRATE_BINARY;
  xfrate.directory = dir.path;
  xfrate.environment = ChildProcess::BaseEnvironment();
  ChildProcess::Result run = ChildProcess::Run(xfrate);
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "xfrate: caller log CALLER3: 1 line can't be taken apart and was skipped: line 24234\n");
  EXPECT_EQ(ReadFile(dir.File("XFRATE.DAT")), expected);

  // The comparison means something: the sweep reached every column, the
  // day's logs brought new best rates, and some stored ones stayed.
  HistoryText::Table before{}, after{};
  ASSERT_TRUE(HistoryText::Parse(history, before)) << history;
  ASSERT_TRUE(HistoryText::Parse(expected, after)) << expected;
  for (int best : after['Q' - 'A']) EXPECT_GT(best, 0);
  for (int best : after['P' - 'A']) EXPECT_EQ(best, 0) << "the transfer after the skipped line";
  EXPECT_EQ(after['R' - 'A'][3], 200) << "the transfer after the mark";
  int raised = 0, kept = 0;
  for (std::size_t row = 0; row < before.size(); ++row) {
    for (std::size_t column = 0; column < before[row].size(); ++column) {
      raised += after[row][column] > before[row][column];
      kept += before[row][column] > 0 && after[row][column] == before[row][column];
    }
  }
  EXPECT_GE(raised, 30);
  EXPECT_GE(kept, 5);
}

}  // namespace
