// Slow fault tests of xfrate: runs killed with SIGKILL at random moments,
// and a log of millions of transfers whose totals pass 32 bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "child_process.h"
#include "fault_board.h"
#include "fault_files.h"
#include "history_text.h"
#include "test_files.h"

namespace {

using FaultBoard::Board;
using std::chrono::microseconds;

TEST(XfrateKill, RunKilledAtRandomMomentsLeavesTheOldOrTheNewHistory) {
  // About 2 MB of log, so that a kill lands in the scan as often as in the
  // save; its last transfer changes the history.
  std::string log = FaultFiles::Sessions(200, 150, "2400", 'X', 231);
  log += FaultFiles::Sessions(1, 1, "9600E", 'Z', 1077);
  Board board(FaultBoard::OneNode(log));

  // How long an undisturbed run takes (median of three), and what it saves.
  std::vector<microseconds> times;
  for (int i = 0; i < 3; ++i) {
    TestFiles::WriteFile(board.dir.File("XFRATE.DAT"), board.old_history);
    auto start = std::chrono::steady_clock::now();
    // Started directly, as the killed runs are (Run adds a helper process).
    ChildProcess::Result outcome =
        ChildProcess::Finish(ChildProcess::Start(board.Options(), board.output.File("xfrate")));
    times.push_back(std::chrono::duration_cast<microseconds>(std::chrono::steady_clock::now() - start));
    ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
  }
  std::sort(times.begin(), times.end());
  const microseconds run_time = times[1];
  const std::string new_history = board.History();
  ASSERT_NE(new_history, board.old_history);

  // Half the kills anywhere in the run, half in its second half, where the
  // history is saved (the sync to disk takes a good part of a run).
  std::mt19937 random(19910420);
  std::uniform_int_distribution<microseconds::rep> anywhere(0, run_time.count());
  std::uniform_int_distribution<microseconds::rep> late(run_time.count() / 2, run_time.count());
  constexpr int kRuns = 200;
  int killed = 0, old_kept = 0, new_complete = 0, temporaries_left = 0;
  for (int run = 0; run < kRuns; ++run) {
    TestFiles::WriteFile(board.dir.File("XFRATE.DAT"), board.old_history);
    microseconds delay(run % 2 ? anywhere(random) : late(random));
    ChildProcess::Result outcome = board.RunAndKill(delay);
    if (outcome.signal == SIGKILL) ++killed;
    const std::string history = board.History();
    ASSERT_TRUE(history == board.old_history || history == new_history)
        << "run " << run << ", killed after " << delay.count() << " us: XFRATE.DAT of " << history.size()
        << " bytes";
    if (outcome.signal == 0) {
      ASSERT_EQ(history, new_history) << "a finished run";
    }
    ++(history == board.old_history ? old_kept : new_complete);
    // A killed run can't remove its temporary; it is hidden, and nothing
    // else may appear.
    for (const std::string& name : board.Listing()) {
      if (std::find(FaultBoard::kBoardFiles.begin(), FaultBoard::kBoardFiles.end(), name) !=
          FaultBoard::kBoardFiles.end()) {
        continue;
      }
      ASSERT_EQ(name.rfind(".XFRATE.DAT.", 0), 0u) << name;
      ++temporaries_left;
      std::remove(board.dir.File(name).c_str());
    }
  }
  std::printf("%d runs (%lld us each undisturbed): %d killed; old history kept %d, new complete %d; "
              "temporaries left %d\n",
              kRuns, static_cast<long long>(run_time.count()), killed, old_kept, new_complete, temporaries_left);
  RecordProperty("killed", killed);
  RecordProperty("old_kept", old_kept);
  RecordProperty("new_complete", new_complete);
  RecordProperty("temporaries_left", temporaries_left);
  EXPECT_GT(old_kept, 0);
  EXPECT_GT(new_complete, 0);
}

TEST(XfrateKill, MillionsOfTransfersPast32BitTotals) {
  // 2.5 million transfers at 38400E, rates 899 and 901 by turns: a total of
  // 2250000000, past 2^31, whose average is 900.
  Board board(FaultBoard::OneNode(FaultFiles::SessionStart("04-17-91", "ODA PRUITT", "38400E")));
  std::string block;
  for (int i = 0; i < 500; ++i) {
    block += FaultFiles::TransferLine("FAST.ZIP", 'Z', 0, 899) + FaultFiles::TransferLine("FAST.ZIP", 'Z', 0, 901);
  }
  FaultFiles::AppendRepeated(board.dir.File("CALLER1"), block, 2500);
  ChildProcess::Result outcome = board.RunMeasured();
  ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
  const std::string head = "AVERAGES\xB3";
  std::size_t at = outcome.out.find(head);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(outcome.out.substr(at + head.size() + 8 * 7, 6), "  900 ");
  HistoryText::Table expected = FaultBoard::SomeRates();
  expected['Z' - 'A'][8] = 901;
  EXPECT_EQ(board.History(), HistoryText::History(expected, "04-16-91"));
}

}  // namespace
