// The field reader's replace-by-rename under faults, on a real file and in
// a real child process: a write, a sync or a rename that fails and a writer
// killed at random moments must leave the old file or the complete new one,
// never a mixture, and a failure must leave no temporary behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>

#include "child_process.h"
#include "fault_files.h"
#include "test_files.h"

namespace {

using std::chrono::microseconds;

const std::string kOldContent = [] {
  std::string text;
  for (int i = 0; i < 80; ++i) text += FaultFiles::Record("old history line " + std::to_string(i));
  return text;
}();

ChildProcess::Options Writer(const TestFiles::TempDir& dir, long lines) {
  ChildProcess::Options options;
  options.program = REPLACE_WRITER;
  options.arguments = {dir.File("TARGET.DAT"), std::to_string(lines)};
  options.directory = dir.path;
  options.environment = ChildProcess::BaseEnvironment();
  return options;
}

TEST(ReplaceFault, WriteFailingPartWayLeavesTheOldFileAndNoTemporary) {
  // Limits below the first write, inside it, and past the first block.
  for (rlim_t limit : {rlim_t{0}, rlim_t{1000}, rlim_t{100000}}) {
    SCOPED_TRACE("RLIMIT_FSIZE " + std::to_string(limit));
    TestFiles::TempDir dir;
    TestFiles::WriteFile(dir.File("TARGET.DAT"), kOldContent);
    ChildProcess::Options options = Writer(dir, 4000);  // 256000 bytes
    options.file_size_limit = limit;
    ChildProcess::Result outcome = ChildProcess::Run(options);
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_NE(outcome.err.find("Disk full"), std::string::npos) << outcome.err;
    EXPECT_EQ(TestFiles::ReadFile(dir.File("TARGET.DAT")), kOldContent);
    EXPECT_EQ(FaultFiles::ListDirectory(dir.path), std::vector<std::string>{"TARGET.DAT"});
  }
}

// The steps after the writing: the temporary's sync, and its rename over
// the target. Either failing leaves the old file and no temporary.
TEST(ReplaceFault, CommitFailingLeavesTheOldFileAndNoTemporary) {
  for (const char* call : {"fsync", "renameat"}) {
    SCOPED_TRACE(call);
    TestFiles::TempDir dir;
    TestFiles::WriteFile(dir.File("TARGET.DAT"), kOldContent);
    ChildProcess::Options options = Writer(dir, 100);
    options.environment->push_back("LD_PRELOAD=" COMMIT_FAULT_LIBRARY);
    options.environment->push_back(std::string("XFRATE_TEST_COMMIT_FAULT=") + call);
    options.environment->push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    ChildProcess::Result outcome = ChildProcess::Run(options);
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_EQ(outcome.err, dir.File("TARGET.DAT") + ": Device I/O error\n");
    EXPECT_EQ(TestFiles::ReadFile(dir.File("TARGET.DAT")), kOldContent);
    EXPECT_EQ(FaultFiles::ListDirectory(dir.path), std::vector<std::string>{"TARGET.DAT"});
  }
}

// Median of three undisturbed runs: how long a whole replacement takes.
microseconds RunTime(const TestFiles::TempDir& dir, const TestFiles::TempDir& output, long lines,
                     std::string& new_content) {
  std::vector<microseconds> times;
  for (int i = 0; i < 3; ++i) {
    TestFiles::WriteFile(dir.File("TARGET.DAT"), kOldContent);
    auto start = std::chrono::steady_clock::now();
    ChildProcess::Result outcome = ChildProcess::Finish(ChildProcess::Start(Writer(dir, lines), output.File("writer")));
    times.push_back(std::chrono::duration_cast<microseconds>(std::chrono::steady_clock::now() - start));
    EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
  }
  new_content = TestFiles::ReadFile(dir.File("TARGET.DAT"));
  std::sort(times.begin(), times.end());
  return times[1];
}

TEST(ReplaceFault, WriterKilledAtRandomMomentsLeavesTheOldOrTheNewFile) {
  TestFiles::TempDir dir;
  TestFiles::TempDir output;
  constexpr long kLines = 20000;  // 1.28 MB: the kill lands inside the writing too
  std::string new_content;
  microseconds run_time = RunTime(dir, output, kLines, new_content);
  ASSERT_EQ(new_content.size(), 64u * kLines);

  FaultFiles::KillDelays delays(20260417, run_time);
  int old_kept = 0, new_complete = 0, temporaries_left = 0;
  constexpr int kRuns = 100;
  for (int run = 0; run < kRuns; ++run) {
    TestFiles::WriteFile(dir.File("TARGET.DAT"), kOldContent);
    ChildProcess::RunAndKill(Writer(dir, kLines), output.File("writer"), delays.Next());
    std::string content = TestFiles::ReadFile(dir.File("TARGET.DAT"));
    ASSERT_TRUE(content == kOldContent || content == new_content)
        << "run " << run << ": a file of " << content.size() << " bytes";
    ++(content == kOldContent ? old_kept : new_complete);
    delays.Saw(content == kOldContent);
    // A killed writer can't remove its temporary; nothing else may appear.
    for (const std::string& name : FaultFiles::ListDirectory(dir.path)) {
      if (name == "TARGET.DAT") continue;
      ASSERT_EQ(name.rfind(".TARGET.DAT.", 0), 0u) << name;
      ++temporaries_left;
      std::remove(dir.File(name).c_str());
    }
  }
  RecordProperty("old_kept", old_kept);
  RecordProperty("new_complete", new_complete);
  RecordProperty("temporaries_left", temporaries_left);
  std::printf("%d kills: old kept %d, new complete %d, temporaries left %d\n", kRuns, old_kept, new_complete,
              temporaries_left);
  EXPECT_GT(old_kept, 0);
  EXPECT_GT(new_complete, 0);
}

}  // namespace
