// Both tools with the standard streams that a careless cron line or a
// pipeline gives them: closed descriptors, an output that fails part-way (a
// full disk, a file-size limit) or whose reader goes away, and too little
// memory to run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "child_process.h"
#include "emulator.h"
#include "fault_board.h"
#include "fault_files.h"
#include "test_files.h"

namespace {

using FaultBoard::Board;

ChildProcess::Result RunToEnd(const Board& board, const ChildProcess::Options& options) {
  return ChildProcess::Finish(board.Start(options));
}

std::string Closed(const std::vector<int>& fds) {
  std::string names;
  for (int fd : fds) names += std::to_string(fd) + " ";
  return "closed " + names;
}

TEST(StreamFault, ClosedStandardDescriptorsNeverTakeAFileOfTheTools) {
  // A closed descriptor 1 used to be taken by the temporary, which then got
  // the console's text before the history's bytes.
  for (const std::vector<int>& closed : {std::vector<int>{0}, {1}, {2}, {0, 1, 2}}) {
    SCOPED_TRACE(Closed(closed));
    Board board(FaultBoard::OneNode(FaultBoard::RaisingLog()));
    ChildProcess::Options rating = board.Options();
    rating.closed_descriptors = closed;
    ChildProcess::Result outcome = RunToEnd(board, rating);
    EXPECT_EQ(outcome.exit_status, 0) << outcome.out;
    EXPECT_EQ(board.History(), FaultBoard::RaisedHistory());
    EXPECT_EQ(board.Listing(), FaultBoard::kBoardFiles);

    ChildProcess::Options setup = board.SetupOptions(FaultBoard::kSetupAnswers);
    setup.closed_descriptors = closed;
    outcome = RunToEnd(board, setup);
    const bool no_answers = closed.front() == 0;
    if (no_answers) {
      EXPECT_EQ(outcome.exit_status, 1);
      EXPECT_EQ(board.History(), FaultBoard::RaisedHistory()) << "no answers: nothing written";
    } else {
      EXPECT_EQ(outcome.exit_status, 0);
      EXPECT_EQ(board.History(), FaultBoard::kSetupHistory);
      EXPECT_EQ(board.Backup(), FaultBoard::RaisedHistory());
    }
    if (closed.size() == 1 && no_answers) {
      EXPECT_NE(outcome.out.find("Input past end of file"), std::string::npos) << outcome.out;
    }
    if (closed.size() == 1 && !no_answers && closed.front() != 1) {
      EXPECT_NE(outcome.out.find(FaultBoard::kSetupCompleted), std::string::npos) << outcome.out;
    }
    EXPECT_EQ(board.Listing(), FaultBoard::BoardFiles(!no_answers));
  }
}

TEST(StreamFault, ReportNotWrittenWholeFailsTheRunAfterTheSave) {
  // xfsetup's dialogue is incidental: a console that fails is said, but the
  // history is written and the status stays.
  struct Case {
    const char* what;
    const char* output_file;      // standard output, else a file of the run's own
    std::optional<rlim_t> limit;  // on every file the run writes, the history too
    int error;
  };
  // The history (770 bytes) fits under the limit, the report (2 KiB) doesn't.
  const Case cases[] = {{"/dev/full", "/dev/full", std::nullopt, ENOSPC},
                        {"RLIMIT_FSIZE 1000", "", rlim_t{1000}, EFBIG}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board(FaultBoard::OneNode(FaultBoard::RaisingLog()));
    ChildProcess::Options rating = board.Options();
    rating.output_file = c.output_file;
    rating.file_size_limit = c.limit;
    ChildProcess::Result outcome = RunToEnd(board, rating);
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_EQ(outcome.err, "xfrate: the report could not be written whole to standard output: " +
                               std::string(std::strerror(c.error)) + "\n");
    if (c.limit) {
      EXPECT_EQ(outcome.out.size(), *c.limit);
    }
    EXPECT_EQ(board.History(), FaultBoard::RaisedHistory()) << "the rates are saved all the same";
    EXPECT_EQ(board.Listing(), FaultBoard::kBoardFiles);

    // The dialogue (747 bytes) is shorter than the backup and the history
    // it writes: under the limit all fail, and the history stays.
    ChildProcess::Options setup = board.SetupOptions(FaultBoard::kSetupAnswers);
    setup.output_file = c.output_file;
    setup.file_size_limit = c.limit ? std::optional<rlim_t>(200) : std::nullopt;
    outcome = RunToEnd(board, setup);
    EXPECT_EQ(outcome.exit_status, c.limit ? 1 : 0);
    EXPECT_EQ(outcome.err, (c.limit ? "xfsetup: Disk full (XFRATE.BAK not written; XFRATE.DAT unchanged)\n" : "") +
                               std::string("xfsetup: the dialogue could not be written whole to standard output: ") +
                               std::strerror(c.error) + "\n");
    EXPECT_EQ(board.History(), c.limit ? FaultBoard::RaisedHistory() : FaultBoard::kSetupHistory);
    EXPECT_EQ(board.Listing(), FaultBoard::BoardFiles(!c.limit));
  }
}

// xfrate with standard output into a pipe: `head -c 1` as its reader, or a
// reader that went away before the run began.
ChildProcess::Result RunIntoPipe(const Board& board, bool head_reads) {
  int pipe_fds[2];
  EXPECT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
  pid_t head = -1;
  if (head_reads) {
    head = fork();
    if (head == 0) {
      ChildProcess::Options options;
      options.program = "/usr/bin/head";
      options.arguments = {"-c", "1"};
      int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
      ChildProcess::ExecInChild(options, pipe_fds[0], null, 2);
    }
  }
  close(pipe_fds[0]);
  const std::string err_path = board.output.File("piped.err");
  int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  pid_t run = fork();
  if (run == 0) ChildProcess::ExecInChild(board.Options(), in, pipe_fds[1], err);
  close(pipe_fds[1]);
  close(err);
  close(in);
  int status = 0;
  waitpid(run, &status, 0);
  if (head > 0) waitpid(head, nullptr, 0);
  ChildProcess::Result outcome;
  if (WIFEXITED(status)) outcome.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  outcome.err = TestFiles::ReadFile(err_path);
  return outcome;
}

TEST(StreamFault, AReaderThatGoesAwayIsNoFailure) {
  // A legend of 20000 entries (about 700 KiB) overfills the pipe, so that
  // the run is still writing when head has read its byte and gone.
  std::string protocols;
  for (int i = 0; i < 20000; ++i) protocols += "Z,D,1024,Zmodem (batch) entry " + std::to_string(i) + ",Y,Y,N\r\n";
  for (bool head_reads : {true, false}) {
    SCOPED_TRACE(head_reads ? "| head -c 1" : "reader gone before the run");
    Board board(FaultBoard::OneNode(FaultBoard::RaisingLog()));
    TestFiles::WriteFile(board.dir.File("PCBPROT.DAT"), protocols);
    ChildProcess::Result outcome = RunIntoPipe(board, head_reads);
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(board.History(), FaultBoard::RaisedHistory());
  }
}

// Runs under RLIMIT_AS from 16 MiB down, until the program can't even be
// loaded: each run either goes through, or reports that memory ran out with
// exit 1 and no file harmed (`check_files`), or never starts (127). Never a
// crash or an abort. Returns how many runs reported it.
template <typename Check>
int RunShortOfMemory(const Board& board, const ChildProcess::Options& base, Check check_files) {
  constexpr rlim_t kStep = 64 * 1024;
  int reported = 0, completed = 0, not_started = 0;
  for (rlim_t limit = 16u << 20; limit > kStep && not_started < 4; limit -= kStep) {
    SCOPED_TRACE("RLIMIT_AS " + std::to_string(limit));
    TestFiles::WriteFile(board.dir.File("XFRATE.DAT"), board.old_history);
    std::remove(board.dir.File("XFRATE.BAK").c_str());
    ChildProcess::Options options = base;
    options.address_space_limit = limit;
    ChildProcess::Result outcome = RunToEnd(board, options);
    EXPECT_EQ(outcome.signal, 0) << outcome.err;
    if (outcome.exit_status == 127) {
      ++not_started;
      continue;
    }
    not_started = 0;
    if (outcome.exit_status == 0) {
      ++completed;
    } else {
      EXPECT_EQ(outcome.exit_status, 1) << outcome.err;
      ++reported;
    }
    check_files(outcome);
    if (testing::Test::HasFailure()) break;
  }
  EXPECT_GT(completed, 0);
  return reported;
}

// An XFRATE.DAT of gigabytes (a board user's sparse file, or a log copied
// over it) is no history: both tools say so at once, in little memory, and
// neither reads it through nor copies it.
TEST(StreamFault, AHistoryFarTooLargeIsNeitherReadNorCopied) {
#ifdef XFRATE_SANITIZED
  constexpr long kPeakKib = 64 * 1024;
#else
  constexpr long kPeakKib = 8 * 1024;
#endif
  constexpr off_t kSize = off_t{3} << 30;
  const std::string line = "The XFRATE.DAT File is not a history: it is " + std::to_string(kSize) +
                           " bytes long, and a history is never over 1 MiB (file left as it is)";
  for (bool rating : {true, false}) {
    SCOPED_TRACE(rating ? "xfrate" : "xfsetup");
    Board board(FaultBoard::OneNode(FaultBoard::RaisingLog()));
    const std::string history = board.dir.File("XFRATE.DAT");
    ASSERT_EQ(truncate(history.c_str(), kSize), 0);
    struct stat before {};
    ASSERT_EQ(stat(history.c_str(), &before), 0);
    ChildProcess::Result outcome = ChildProcess::RunMeasured(
        rating ? board.Options() : board.SetupOptions(FaultBoard::kSetupAnswers), board.output.File("run"));
    EXPECT_EQ(outcome.exit_status, 1);
    if (ChildProcess::MeasuresPeakMemory()) {
      std::printf("%s: peak memory %ld KiB\n", rating ? "xfrate" : "xfsetup", outcome.max_rss_kib);
      EXPECT_LT(outcome.max_rss_kib, kPeakKib);
    }
    EXPECT_NE(outcome.out.find(line + "\r\n"), std::string::npos) << outcome.out.substr(0, 2000);
    EXPECT_NE(outcome.err.find(std::string(rating ? "xfrate: " : "xfsetup: ") + line + "\n"), std::string::npos)
        << outcome.err;
    // xfsetup says it before the first question.
    EXPECT_EQ(outcome.out.find("Continue this SETUP program"), std::string::npos);
    struct stat after {};
    ASSERT_EQ(stat(history.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, kSize);
    EXPECT_EQ(after.st_blocks, before.st_blocks);
    EXPECT_EQ(board.Listing(), FaultBoard::kBoardFiles);
  }
}

TEST(StreamFault, OutOfMemoryIsReportedAndLeavesTheHistory) {
#ifdef XFRATE_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve more address space than any limit leaves";
#else
  if (Emulator::Active()) GTEST_SKIP() << Emulator::kMemoryIsTheEmulators;
  Board board(FaultBoard::OneNode(FaultBoard::RaisingLog()));
  int reported = RunShortOfMemory(board, board.Options(), [&](const ChildProcess::Result& outcome) {
    if (outcome.exit_status == 0) {
      EXPECT_EQ(board.History(), FaultBoard::RaisedHistory());
    } else {
      EXPECT_EQ(outcome.err, "xfrate: Out of string space\n");
      // Memory ran out before the save, or after it.
      EXPECT_TRUE(board.History() == board.old_history || board.History() == FaultBoard::RaisedHistory());
    }
    EXPECT_EQ(board.Listing(), FaultBoard::kBoardFiles);
  });
  EXPECT_GT(reported, 0);

  reported =
      RunShortOfMemory(board, board.SetupOptions(FaultBoard::kSetupAnswers), [&](const ChildProcess::Result& outcome) {
        if (outcome.exit_status == 0) {
          EXPECT_EQ(board.History(), FaultBoard::kSetupHistory);
          EXPECT_EQ(board.Backup(), board.old_history);
        } else {
          // The failure report: an empty line, then the message.
          EXPECT_NE(outcome.out.find("\r\nOut of string space\r\n"), std::string::npos) << outcome.out;
          EXPECT_EQ(board.History(), board.old_history);
        }
        // A backup may be made before memory runs out; no temporary is left.
        for (const std::string& name : board.Listing()) EXPECT_NE(name.front(), '.') << name;
      });
  EXPECT_GT(reported, 0);
#endif
}

// Runs in which one allocation fails, the N-th, for every N from the first
// (before main) to past the last of a whole run: each ends with 0, or with 1
// and "Out of string space" (`said`), never an abort; `check_files` judges
// what is on disk after it. The count of a whole run comes from a run that
// fails none.
template <typename Said, typename Check>
void FailEachAllocation(const Board& board, ChildProcess::Options base, Said said, Check check_files) {
  base.environment->push_back("LD_PRELOAD=" ALLOCATION_FAULT_LIBRARY);
  auto reset = [&] {
    TestFiles::WriteFile(board.dir.File("XFRATE.DAT"), board.old_history);
    std::remove(board.dir.File("XFRATE.BAK").c_str());
  };
  ChildProcess::Options counting = base;
  counting.environment->push_back("XFRATE_TEST_COUNT_ALLOCATIONS=1");
  reset();
  const ChildProcess::Result whole = RunToEnd(board, counting);
  ASSERT_EQ(whole.exit_status, 0) << whole.err;
  const std::size_t at = whole.err.rfind("allocations: ");
  ASSERT_NE(at, std::string::npos) << whole.err;
  const long count = std::stol(whole.err.substr(at + 13));
  int failed = 0;
  for (long n = 1; n <= count + 2; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(count) + " fails");
    reset();
    ChildProcess::Options options = base;
    options.environment->push_back("XFRATE_TEST_FAIL_ALLOCATION=" + std::to_string(n));
    const ChildProcess::Result outcome = RunToEnd(board, options);
    EXPECT_EQ(outcome.signal, 0) << outcome.err;
    if (outcome.exit_status != 0) {
      ++failed;
      EXPECT_EQ(outcome.exit_status, 1) << outcome.err;
      EXPECT_TRUE(said(outcome)) << outcome.out << outcome.err;
    }
    check_files(outcome);
    // No temporary left behind.
    for (const std::string& name : board.Listing()) EXPECT_NE(name.front(), '.') << name;
    if (testing::Test::HasFailure()) break;
  }
  EXPECT_GT(failed, 0);
}

TEST(StreamFault, AnAllocationThatFailsAnywhereIsOutOfStringSpace) {
#ifdef XFRATE_SANITIZED
  GTEST_SKIP() << "the sanitizers' allocator can't be preloaded over";
#else
  Board board(FaultBoard::OneNode(FaultBoard::RaisingLog()));
  FailEachAllocation(
      board, board.Options(),
      [](const ChildProcess::Result& outcome) {
        return outcome.err.find("xfrate: Out of string space\n") != std::string::npos;
      },
      [&](const ChildProcess::Result&) {
        EXPECT_TRUE(board.History() == board.old_history || board.History() == FaultBoard::RaisedHistory());
      });
  FailEachAllocation(
      board, board.SetupOptions(FaultBoard::kSetupAnswers),
      [](const ChildProcess::Result& outcome) {
        return outcome.out.find("\r\nOut of string space\r\n") != std::string::npos;
      },
      [&](const ChildProcess::Result& outcome) {
        if (outcome.exit_status == 0) {
          EXPECT_EQ(board.History(), FaultBoard::kSetupHistory);
        } else {
          EXPECT_TRUE(board.History() == board.old_history || board.History() == FaultBoard::kSetupHistory);
        }
      });
#endif
}

}  // namespace
