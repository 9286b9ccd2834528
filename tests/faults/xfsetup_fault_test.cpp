// xfsetup under faults and hostile input, answers piped in: a history write
// that fails part-way, runs killed at random moments, junk, huge lines and
// control bytes as answers. An existing XFRATE.DAT must stay byte for byte
// unless a complete new one replaces it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "board.h"
#include "child_process.h"
#include "fault_files.h"
#include "history_text.h"
#include "test_files.h"

namespace {

using std::chrono::microseconds;

const std::string kAnswers = "Y\n04-16-91\nY\n";

// The history a board has after some runs: what a new setup must not harm.
std::string RatedHistory() { return HistoryText::WithRates({{'Z', 7, 1050}, {'X', 4, 232}}, "01-02-91"); }

struct SetupDir {
  TestFiles::TempDir dir;
  TestFiles::TempDir output;
  const std::string old_history = RatedHistory();
  SetupDir() { TestFiles::WriteFile(dir.File("XFRATE.DAT"), old_history); }

  ChildProcess::Options Options(std::string input, std::string_view charset = "cp437") const {
    return TestBoard::SetupOptions(dir.path, std::move(input), charset);
  }
  std::string History() const { return TestFiles::ReadFile(dir.File("XFRATE.DAT")); }
};

// A complete initial history: 26 rows of zeros (754 bytes) and a date line.
bool IsInitialHistory(const std::string& bytes) {
  const std::string rows = HistoryText::Rows(HistoryText::Table{});
  return bytes.size() >= rows.size() + 2 && bytes.starts_with(rows) &&
         bytes.find("\r\n", rows.size()) == bytes.size() - 2;
}

TEST(XfsetupFault, WriteFailingPartWayKeepsTheOldHistory) {
  // The rated history is longer than the new one, so its backup is what
  // fails; a short old file is kept, and then the new history fails. The
  // failure line says which, and no completion line comes before it.
  const std::string short_history = "short\r\n";
  const std::string backup_failed = "Disk full (XFRATE.BAK not written; XFRATE.DAT unchanged)";
  const std::string history_failed = "Disk full (XFRATE.BAK written; XFRATE.DAT unchanged)";
  for (bool rated : {true, false}) {
    for (rlim_t limit : {rlim_t{0}, rlim_t{300}, rlim_t{760}}) {
      if (!rated && limit == 0) continue;
      SCOPED_TRACE((rated ? "rated history, RLIMIT_FSIZE " : "short history, RLIMIT_FSIZE ") + std::to_string(limit));
      SetupDir setup;
      const std::string old_history = rated ? setup.old_history : short_history;
      TestFiles::WriteFile(setup.dir.File("XFRATE.DAT"), old_history);
      ChildProcess::Options options = setup.Options(kAnswers);
      options.file_size_limit = limit;
      ChildProcess::Result result = ChildProcess::Run(options);
      EXPECT_EQ(result.exit_status, 1);
      const std::string& line = rated ? backup_failed : history_failed;
      EXPECT_TRUE(result.out.ends_with("? \r\n\r\n" + line + "\r\n")) << result.out;
      EXPECT_EQ(result.err, "xfsetup: " + line + "\n");
      EXPECT_EQ(setup.History(), old_history);
      if (rated) {
        EXPECT_EQ(FaultFiles::ListDirectory(setup.dir.path), std::vector<std::string>{"XFRATE.DAT"});
      } else {
        EXPECT_EQ(TestFiles::ReadFile(setup.dir.File("XFRATE.BAK")), old_history);
        EXPECT_EQ(FaultFiles::ListDirectory(setup.dir.path), (std::vector<std::string>{"XFRATE.BAK", "XFRATE.DAT"}));
      }
    }
  }
}

TEST(XfsetupFault, KilledAtRandomMomentsLeavesTheOldOrTheNewHistory) {
  SetupDir setup;
  std::vector<microseconds> times;
  for (int i = 0; i < 3; ++i) {
    TestFiles::WriteFile(setup.dir.File("XFRATE.DAT"), setup.old_history);
    auto start = std::chrono::steady_clock::now();
    // Started directly, as the killed runs are (Run adds a helper process).
    ChildProcess::Result outcome =
        ChildProcess::Finish(ChildProcess::Start(setup.Options(kAnswers), setup.output.File("xfsetup")));
    times.push_back(std::chrono::duration_cast<microseconds>(std::chrono::steady_clock::now() - start));
    ASSERT_EQ(outcome.exit_status, 0) << outcome.out;
  }
  std::sort(times.begin(), times.end());
  const std::string new_history = setup.History();
  ASSERT_EQ(new_history.size(), 764u);

  FaultFiles::KillDelays delays(19910416, times[1]);
  constexpr int kRuns = 100;
  int old_kept = 0, new_complete = 0, temporaries_left = 0;
  for (int run = 0; run < kRuns; ++run) {
    TestFiles::WriteFile(setup.dir.File("XFRATE.DAT"), setup.old_history);
    std::remove(setup.dir.File("XFRATE.BAK").c_str());
    ChildProcess::RunAndKill(setup.Options(kAnswers), setup.output.File("xfsetup"), delays.Next());
    const std::string history = setup.History();
    ASSERT_TRUE(history == setup.old_history || history == new_history)
        << "run " << run << ": XFRATE.DAT of " << history.size() << " bytes";
    ++(history == setup.old_history ? old_kept : new_complete);
    delays.Saw(history == setup.old_history);
    // The backup is complete before the new history is put in place.
    const bool backed_up = TestFiles::FileExists(setup.dir.File("XFRATE.BAK"));
    if (backed_up) {
      ASSERT_EQ(TestFiles::ReadFile(setup.dir.File("XFRATE.BAK")), setup.old_history) << "run " << run;
    }
    ASSERT_TRUE(backed_up || history == setup.old_history) << "run " << run;
    for (const std::string& name : FaultFiles::ListDirectory(setup.dir.path)) {
      if (name == "XFRATE.DAT" || name == "XFRATE.BAK") continue;
      ASSERT_TRUE(name.rfind(".XFRATE.DAT.", 0) == 0 || name.rfind(".XFRATE.BAK.", 0) == 0) << name;
      ++temporaries_left;
      std::remove(setup.dir.File(name).c_str());
    }
  }
  std::printf("%d kills: old history kept %d, new complete %d, temporaries left %d\n", kRuns, old_kept,
              new_complete, temporaries_left);
  RecordProperty("old_kept", old_kept);
  RecordProperty("new_complete", new_complete);
  RecordProperty("temporaries_left", temporaries_left);
  EXPECT_GT(old_kept, 0);
  EXPECT_GT(new_complete, 0);
}

TEST(XfsetupFault, HostileAnswersNeitherCrashNorHarmTheHistory) {
  std::mt19937 random(7);
  std::string junk(1 << 20, '\0');
  for (char& c : junk) c = static_cast<char>(random() & 0xFF);
  const std::string huge(100 << 20, 'y');
  const struct {
    std::string_view what;
    std::string input;
  } cases[] = {
      {"binary junk", junk},
      {"a 100 MiB line without line end", huge},
      {"a 100 MiB date", "Y\n" + std::string(100 << 20, '7') + "\nY\n"},
      {"NUL and Ctrl-Z bytes", "Y\n\0\0" "04-16\0-91\n\0Y\x1A\nY\n"},
      {"only Ctrl-Z and NUL", std::string("\0\x1A\0\x1A", 4)},
  };
  SetupDir plain;
  const long baseline_kib =
      ChildProcess::RunMeasured(plain.Options(kAnswers), plain.output.File("xfsetup")).max_rss_kib;
#ifdef XFRATE_SANITIZED
  constexpr long kSlackKib = 64 * 1024;
#else
  constexpr long kSlackKib = 16 * 1024;
#endif
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetupDir setup;
    ChildProcess::Result outcome =
        ChildProcess::RunMeasured(setup.Options(c.input, "utf-8"), setup.output.File("xfsetup"));
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_TRUE(outcome.exit_status == 0 || outcome.exit_status == 1) << outcome.exit_status;
    if (ChildProcess::MeasuresPeakMemory()) {
      std::printf("%s: exit %d, peak memory %ld KiB (plain answers: %ld KiB)\n", std::string(c.what).c_str(),
                  outcome.exit_status, outcome.max_rss_kib, baseline_kib);
      EXPECT_LT(outcome.max_rss_kib, baseline_kib + kSlackKib);
    }
    const std::string history = setup.History();
    EXPECT_TRUE(history == setup.old_history || IsInitialHistory(history)) << history.size() << " bytes";
    EXPECT_EQ(outcome.exit_status == 0, history != setup.old_history) << outcome.out.substr(0, 2000);
  }
}

TEST(XfsetupTerminalSafety, ControlBytesInTheDateShowAsGlyphs) {
  SetupDir setup;
  // In UTF-8 mode the answer is read as UTF-8: the lone byte 0x9B has no
  // character and is stored as "?".
  const std::string date = "\x1B[2J\x07" "04-16\x7F\x9B" "31m";
  ChildProcess::Result outcome =
      ChildProcess::RunMeasured(setup.Options("Y\n" + date + "\nY\n", "utf-8"), setup.output.File("xfsetup"));
  EXPECT_EQ(outcome.exit_status, 0) << outcome.out;
  for (std::size_t i = 0; i < outcome.out.size(); ++i) {
    auto byte = static_cast<unsigned char>(outcome.out[i]);
    ASSERT_TRUE(byte >= 0x20 || byte == '\n') << "control byte " << int{byte} << " at " << i;
    ASSERT_NE(byte, 0x7F);
  }
  EXPECT_NE(outcome.out.find("You selected \xE2\x86\x90[2J\xE2\x80\xA2" "04-16\xE2\x8C\x82"), std::string::npos)
      << outcome.out;
  // Stored as typed: the file keeps the raw bytes.
  EXPECT_EQ(setup.History(), HistoryText::History(HistoryText::Table{},
                                                  "\x1B[2J\x07"
                                                  "04-16\x7F?31m"));
}

}  // namespace
