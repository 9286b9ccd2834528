// Runs that meet: a second run while the first holds the history's lock, a
// sysop who restores the history by cp or mv while a run scans, a signal
// that ends a run during its save, and the temporaries that killed runs
// left. The first run is held at a named point (XFRATE_TEST_STOP: it stops
// itself there), so that nothing depends on timing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "fault_board.h"
#include "fault_files.h"
#include "history_text.h"
#include "test_files.h"

namespace {

using ChildProcess::Running;
using FaultBoard::Board;

ChildProcess::Options With(ChildProcess::Options options, const std::vector<std::string>& variables) {
  options.environment->insert(options.environment->end(), variables.begin(), variables.end());
  return options;
}

// Started, and stopped at `point` before the test goes on.
Running StartStopped(const Board& board, const ChildProcess::Options& options, std::string_view point,
                     std::string_view stem) {
  Running running = board.Start(With(options, {"XFRATE_TEST_STOP=" + std::string(point)}), stem);
  EXPECT_TRUE(ChildProcess::WaitUntilStopped(running)) << stem << " ended before " << point;
  return running;
}

ChildProcess::Result ContinueToEnd(const Running& running) {
  ChildProcess::Continue(running);
  return ChildProcess::Finish(running);
}

bool Holds(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

TEST(ConcurrencyFault, SecondRunGivesUpWhenTheWaitPassesAndTheHistoryStays) {
  Board board(FaultBoard::OneNode(FaultBoard::RaisingLog()));
  Running first = StartStopped(board, board.Options(), "history-loaded", "first");

  ChildProcess::Result rating = ChildProcess::Finish(board.Start(With(board.Options(), {"XFRATE_LOCK_WAIT=0"})));
  EXPECT_EQ(rating.exit_status, 1);
  EXPECT_TRUE(Holds(rating.out,
                    "The XFRATE.DAT File is in use by another run of xfrate or xfsetup, which did not "
                    "end within 0 s (XFRATE_LOCK_WAIT) (file left as it is)"))
      << rating.out;
  EXPECT_FALSE(Holds(rating.out, FaultBoard::kLegendHead)) << "nothing scanned or reported";

  ChildProcess::Result setup = ChildProcess::Finish(
      board.Start(With(board.SetupOptions(FaultBoard::kSetupAnswers), {"XFRATE_LOCK_WAIT=0"}), "xfsetup"));
  EXPECT_EQ(setup.exit_status, 1);
  EXPECT_TRUE(Holds(setup.out, "\r\nPermission denied (the file is in use by another run of xfrate or xfsetup)\r\n"))
      << setup.out;
  EXPECT_EQ(board.History(), board.old_history);

  ChildProcess::Result first_outcome = ContinueToEnd(first);
  EXPECT_EQ(first_outcome.exit_status, 0) << first_outcome.out;
  EXPECT_EQ(board.History(), FaultBoard::RaisedHistory());
  EXPECT_EQ(board.Listing(), FaultBoard::kBoardFiles);
}

// The waits here are short: neither tool says it waited (cron mails nothing).
TEST(ConcurrencyFault, SecondRunWaitsForTheFirstAndBuildsOnWhatItSaved) {
  Board board(FaultBoard::OneNode(FaultBoard::RaisingLog()));
  const std::vector<std::string> patient = {"XFRATE_LOCK_WAIT=600"};

  // xfsetup while xfrate scans: it waits, and its history replaces the one
  // xfrate saved instead of being undone by it.
  Running rating = StartStopped(board, board.Options(), "history-loaded", "first");
  Running setup =
      StartStopped(board, With(board.SetupOptions(FaultBoard::kSetupAnswers), patient), "lock-busy", "second");
  ChildProcess::Result outcome = ContinueToEnd(rating);
  EXPECT_EQ(outcome.exit_status, 0) << outcome.out;
  EXPECT_EQ(board.History(), FaultBoard::RaisedHistory());
  outcome = ContinueToEnd(setup);
  EXPECT_EQ(outcome.exit_status, 0) << outcome.out;
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(board.History(), FaultBoard::kSetupHistory);
  EXPECT_EQ(board.Backup(), FaultBoard::RaisedHistory()) << "what it replaced is what xfrate saved";

  // xfrate while xfsetup writes: it waits, then rates on the new history.
  TestFiles::WriteFile(board.dir.File("XFRATE.DAT"), board.old_history);
  setup = StartStopped(board, board.SetupOptions(FaultBoard::kSetupAnswers), "before-rename:XFRATE.DAT", "first");
  rating = StartStopped(board, With(board.Options(), patient), "lock-busy", "second");
  outcome = ContinueToEnd(setup);
  EXPECT_EQ(outcome.exit_status, 0) << outcome.out;
  outcome = ContinueToEnd(rating);
  EXPECT_EQ(outcome.exit_status, 0) << outcome.out;
  EXPECT_EQ(outcome.err, "");
  HistoryText::Table expected{};
  expected['X' - 'A'][3] = 241;
  EXPECT_EQ(board.History(), HistoryText::History(expected, "05-07-91"));
  EXPECT_EQ(board.Listing(), FaultBoard::kBoardFilesAndBackup);
}

// xfrate --verbose says at once that it waits, and for how long at most;
// xfsetup, waiting briefly, only warns about the setting.
TEST(ConcurrencyFault, LockWaitThatIsNoWholeNumberIsSaidAndTheDefaultServes) {
  struct Case {
    std::string value;
    int bound;  // the wait a second run says it will make
    bool warned;
  };
  const Case cases[] = {
      {"10s", 300, true}, {" 5", 300, true}, {"-1", 300, true}, {"1.5", 300, true},
      {"", 300, true},    {"7", 7, false},   {"007", 7, false}, {"99999999999999999999", 24 * 60 * 60, false}};
  for (const Case& c : cases) {
    for (const bool setup : {false, true}) {
      const std::string tool = setup ? "xfsetup" : "xfrate";
      SCOPED_TRACE(tool + " with XFRATE_LOCK_WAIT=\"" + c.value + "\"");
      Board board(FaultBoard::OneNode(FaultBoard::RaisingLog()));
      Running first = StartStopped(board, board.Options(), "history-loaded", "first");
      ChildProcess::Options options = setup ? board.SetupOptions(FaultBoard::kSetupAnswers) : board.Options();
      if (!setup) options.arguments = {"-v"};
      Running second = StartStopped(board, With(options, {"XFRATE_LOCK_WAIT=" + c.value}), "lock-busy", "second");
      EXPECT_EQ(ContinueToEnd(first).exit_status, 0);
      ChildProcess::Result outcome = ContinueToEnd(second);
      EXPECT_EQ(outcome.exit_status, 0) << outcome.out;
      const std::string warning =
          tool + ": XFRATE_LOCK_WAIT=\"" + c.value + "\" is not a whole number of seconds; using 300\n";
      const std::string waiting =
          setup ? ""
                : "xfrate: XFRATE.DAT is in use by another run of xfrate or xfsetup; waiting for it (at most " +
                      std::to_string(c.bound) + " s)\n";
      const std::string said = (setup ? "" : TestBoard::RunningAsNote()) + (c.warned ? warning : "") + waiting;
      EXPECT_EQ(outcome.err.substr(0, setup ? std::string::npos : said.size()), said);
    }
  }
  // Said also when no other run holds the history, so that it is seen before it matters.
  Board board(FaultBoard::OneNode(FaultBoard::RaisingLog()));
  ChildProcess::Result alone = ChildProcess::Finish(board.Start(With(board.Options(), {"XFRATE_LOCK_WAIT=10s"})));
  EXPECT_EQ(alone.exit_status, 0);
  EXPECT_EQ(alone.err, "xfrate: XFRATE_LOCK_WAIT=\"10s\" is not a whole number of seconds; using 300\n");
}

TEST(ConcurrencyFault, HistoryRestoredDuringTheScanIsKept) {
  HistoryText::Table restored_table{};
  restored_table['G' - 'A'][4] = 284;
  const std::string restored = HistoryText::History(restored_table, "01-02-91");
  struct Case {
    const char* what;
    const char* tool;  // cp rewrites the file in place, mv puts another in its place
    bool same_bytes;   // the "restore" holds the bytes that were loaded
  };
  for (const Case& c :
       {Case{"cp", "/bin/cp", false}, Case{"mv", "/bin/mv", false}, Case{"cp of the same bytes", "/bin/cp", true}}) {
    SCOPED_TRACE(c.what);
    Board board(FaultBoard::OneNode(FaultBoard::RaisingLog()));
    const std::string backup = board.output.File("XFRATE.OLD");
    TestFiles::WriteFile(backup, c.same_bytes ? board.old_history : restored);
    Running rating = StartStopped(board, board.Options(), "history-loaded", "xfrate");

    ChildProcess::Options restore;
    restore.program = c.tool;
    restore.arguments = {backup, board.dir.File("XFRATE.DAT")};
    ASSERT_EQ(ChildProcess::Run(restore).exit_status, 0);

    ChildProcess::Result outcome = ContinueToEnd(rating);
    if (c.same_bytes) {
      EXPECT_EQ(outcome.exit_status, 0) << outcome.out;
      EXPECT_EQ(board.History(), FaultBoard::RaisedHistory());
    } else {
      EXPECT_EQ(outcome.exit_status, 1);
      EXPECT_TRUE(Holds(outcome.out,
                        "The XFRATE.DAT File was replaced or changed by another program during this "
                        "run; this run's rates were not saved, and it keeps the newer content\r\n"))
          << outcome.out;
      EXPECT_TRUE(Holds(outcome.out, FaultBoard::kLegendHead)) << "the legend is still printed";
      EXPECT_EQ(board.History(), restored);
    }
    EXPECT_EQ(board.Listing(), FaultBoard::kBoardFiles);
  }
}

// A history that grew far too large while xfsetup asked its questions is
// refused as no history when its backup is made, with the same line as
// before the first question, and nothing is written.
TEST(ConcurrencyFault, HistoryGrownFarTooLargeDuringTheDialogueIsRefusedAsNoHistory) {
  Board board(FaultBoard::OneNode(FaultBoard::RaisingLog()));
  // Held at the first question, after the notice about the old history;
  // then on through the others.
  Running setup = StartStopped(board, board.SetupOptions(FaultBoard::kSetupAnswers), "prompt", "xfsetup");
  constexpr off_t kSize = (off_t{1} << 20) + 1;
  ASSERT_EQ(truncate(board.dir.File("XFRATE.DAT").c_str(), kSize), 0);
  const std::string grown = TestFiles::ReadFile(board.dir.File("XFRATE.DAT"));
  do {
    ChildProcess::Continue(setup);
  } while (ChildProcess::WaitUntilStopped(setup));
  ChildProcess::Result outcome = ChildProcess::Finish(setup);
  EXPECT_EQ(outcome.exit_status, 1);
  const std::string line = "The XFRATE.DAT File is not a history: it is " + std::to_string(kSize) +
                           " bytes long, and a history is never over 1 MiB (file left as it is)";
  EXPECT_EQ(outcome.err, "xfsetup: " + line + "\n");
  EXPECT_TRUE(Holds(outcome.out, "\r\n" + line + "\r\n")) << outcome.out;
  EXPECT_EQ(board.History(), grown);
  EXPECT_EQ(board.Listing(), FaultBoard::kBoardFiles) << "no backup, no temporary";
}

TEST(ConcurrencyFault, SignalDuringTheSaveRemovesTheTemporaryAndEndsTheRun) {
  // A signal ignored here would stay ignored in the runs (nohup keeps it so).
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(signal_number, SIG_DFL);
  ChildProcess::NoCoreFiles();
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    for (bool rating : {true, false}) {
      SCOPED_TRACE(std::string(rating ? "xfrate, " : "xfsetup, ") + strsignal(signal_number));
      Board board(FaultBoard::OneNode(FaultBoard::RaisingLog()));
      Running running = StartStopped(board, rating ? board.Options() : board.SetupOptions(FaultBoard::kSetupAnswers),
                                     "before-rename:XFRATE.DAT", "stopped");
      // The complete temporary, named for the run's process (xfsetup has
      // kept the old history as XFRATE.BAK by then).
      std::vector<std::string> names = board.Listing();
      ASSERT_EQ(names.size(), FaultBoard::BoardFiles(!rating).size() + 1);
      EXPECT_EQ(names.front().rfind(".XFRATE.DAT." + std::to_string(running.pid) + ".", 0), 0u) << names.front();

      kill(running.pid, signal_number);
      ChildProcess::Result outcome = ContinueToEnd(running);
      EXPECT_EQ(outcome.signal, signal_number) << "dies of the signal";
      EXPECT_EQ(board.History(), board.old_history);
      EXPECT_EQ(board.Listing(), FaultBoard::BoardFiles(!rating)) << "the temporary was removed";
    }
  }
}

// Two boards whose XFRATE.DAT is the running user's own link to one
// history in a third directory.
struct LinkedBoards {
  Board first{FaultBoard::OneNode(FaultBoard::RaisingLog())};
  Board second{FaultBoard::OneNode(FaultBoard::RaisingLog())};
  TestFiles::TempDir shared;
  std::string history = shared.File("XFRATE.DAT");

  explicit LinkedBoards(const std::string& content) {
    TestFiles::WriteFile(history, content);
    for (const Board* board : {&first, &second}) {
      std::filesystem::remove(board->dir.File("XFRATE.DAT"));
      std::filesystem::create_symlink(history, board->dir.File("XFRATE.DAT"));
    }
  }
};

TEST(ConcurrencyFault, RunsOnBoardsLinkedToOneHistoryWaitForEachOther) {
  LinkedBoards boards(*FaultBoard::OneNode().history);
  TestFiles::WriteFile(boards.second.dir.File("CALLER1"), FaultFiles::SessionStart("04-17-91", "EZRA VOSS", "9600E") +
                                                              FaultFiles::TransferLine("TIDES.ARC", 'Z', 0, 1050));
  Running first = StartStopped(boards.first, boards.first.Options(), "history-loaded", "first");
  Running second =
      StartStopped(boards.second, With(boards.second.Options(), {"XFRATE_LOCK_WAIT=600"}), "lock-busy", "second");
  ChildProcess::Result outcome = ContinueToEnd(first);
  EXPECT_EQ(outcome.exit_status, 0) << outcome.out;
  outcome = ContinueToEnd(second);
  EXPECT_EQ(outcome.exit_status, 0) << outcome.out;
  HistoryText::Table expected = FaultBoard::SomeRates();
  expected['X' - 'A'][3] = 241;
  expected['Z' - 'A'][6] = 1050;
  EXPECT_EQ(TestFiles::ReadFile(boards.history), HistoryText::History(expected, "04-16-91"));
}

TEST(ConcurrencyFault, BoardsLinkedToOneHistoryLoseNoRateUnderSimultaneousRuns) {
  // Pairs of runs, one on each board, start together, every run crediting
  // a rate of its own (a letter and a speed no other run has). A run that
  // ends with 0 has saved its rate; one that could not ends with 1.
  LinkedBoards boards(HistoryText::History(HistoryText::Table{}, "04-16-91"));
  constexpr int kPairs = 50;
  const char* const kSpeeds[] = {"300", "1200", "1200E", "2400"};  // caps 70 and more
  constexpr std::int32_t kRate = 50;
  HistoryText::Table expected{};
  for (int pair = 0; pair < kPairs; ++pair) {
    std::vector<Running> runs;
    for (const Board* board : {&boards.first, &boards.second}) {
      const int cell = 2 * pair + static_cast<int>(runs.size());
      TestFiles::WriteFile(board->dir.File("CALLER1"),
                           FaultFiles::SessionStart("04-17-91", "ODA PRUITT", kSpeeds[cell / 26]) +
                               FaultFiles::TransferLine("ORBIT.ZIP", static_cast<char>('A' + cell % 26), 0, kRate));
      runs.push_back(board->Start(board->Options(), "run" + std::to_string(runs.size())));
    }
    for (std::size_t run = 0; run < runs.size(); ++run) {
      SCOPED_TRACE("pair " + std::to_string(pair) + ", board " + std::to_string(run + 1));
      const ChildProcess::Result outcome = ChildProcess::Finish(runs[run]);
      ASSERT_TRUE(outcome.exit_status == 0 || outcome.exit_status == 1) << outcome.out;
      if (outcome.exit_status == 1) {
        EXPECT_TRUE(Holds(outcome.out, "this run's rates were not saved")) << outcome.out;
        continue;
      }
      const auto cell = static_cast<std::size_t>(2 * pair) + run;
      expected[cell % 26][cell / 26] = kRate;
    }
  }
  EXPECT_EQ(TestFiles::ReadFile(boards.history), HistoryText::History(expected, "04-16-91"));
}

// A pid that no process can have: above the largest pid_max Linux allows.
constexpr long kNoSuchProcess = 4194305;

void WriteAged(const std::string& path, long seconds_old) {
  TestFiles::WriteFile(path, "part of a history\r\n");
  timespec times[2];
  clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= seconds_old;
  times[1] = times[0];
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(ConcurrencyFault, StaleTemporariesGoWhenTheNextSaveBegins) {
  const std::string dead = std::to_string(kNoSuchProcess);
  const std::string live = std::to_string(getpid());
  constexpr long kTwoHours = 2 * 60 * 60;
  const struct {
    std::string name;
    long age;
    bool stays;
  } files[] = {
      {".XFRATE.DAT." + dead + ".AbC123", 0, false},          // its process is gone
      {".XFRATE.DAT." + live + ".XyZ789", 0, true},           // its run may still be saving
      {".XFRATE.DAT." + live + ".Old001", kTwoHours, false},  // older than an hour: the pid was reused
      {".XFRATE.DAT.q1W2e3", 0, true},                        // the older form, without a pid: by age only
      {".XFRATE.DAT.r4T5y6", kTwoHours, false},
      {".XFRATE.DAT.notes", kTwoHours, true},                // not a temporary's name
      {".XFRATE.CFG." + dead + ".AbC123", kTwoHours, true},  // another file's
      {".XFRATE.BAK." + dead + ".DeF456", 0, false},         // a backup's: not every setup makes one
  };
  for (bool rating : {true, false}) {
    SCOPED_TRACE(rating ? "xfrate" : "xfsetup");
    Board board(FaultBoard::OneNode(FaultBoard::RaisingLog()));
    std::vector<std::string> expected = FaultBoard::BoardFiles(!rating);
    for (const auto& file : files) {
      WriteAged(board.dir.File(file.name), file.age);
      if (file.stays) expected.push_back(file.name);
    }
    std::sort(expected.begin(), expected.end());
    ChildProcess::Result outcome =
        ChildProcess::Finish(board.Start(rating ? board.Options() : board.SetupOptions(FaultBoard::kSetupAnswers)));
    EXPECT_EQ(outcome.exit_status, 0) << outcome.out;
    EXPECT_EQ(board.Listing(), expected);
  }
}

}  // namespace
