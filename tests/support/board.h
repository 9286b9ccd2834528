// A scratch board: a directory holding XFRATE.CFG, the protocol file, the
// caller logs and, where given, XFRATE.SPD and XFRATE.DAT, and runs of the
// real tools in it. Output files of measured runs go to a second scratch
// directory, so that the board's directory holds only the board.
#pragma once

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "child_process.h"
#include "test_files.h"

namespace TestBoard {

// The note that --verbose starts with for a run as the test's own user:
// "xfrate: running as root (uid 0, gid 0)".
inline std::string RunningAsNote(std::string_view tool = "xfrate") {
  const passwd* user = getpwuid(geteuid());
  const std::string name = user != nullptr ? user->pw_name : "user " + std::to_string(geteuid());
  return std::string(tool) + ": running as " + name + " (uid " + std::to_string(geteuid()) + ", gid " +
         std::to_string(getegid()) + ")\n";
}

// The one way the tests start a tool: `program` in `directory` with the
// console in `charset`, and of the environment only BaseEnvironment's, so
// that nothing of the test run's own settings reaches the tool.
inline ChildProcess::Options ToolOptions(std::string program, std::string directory, std::string_view charset) {
  ChildProcess::Options options;
  options.program = std::move(program);
  options.directory = std::move(directory);
  options.environment = ChildProcess::BaseEnvironment({"XFRATE_CHARSET=" + std::string(charset)});
  return options;
}

#ifdef XFSETUP_BINARY
// xfsetup in `directory`, answering from `answers`.
inline ChildProcess::Options SetupOptions(std::string directory, std::string answers,
                                          std::string_view charset = "cp437") {
  ChildProcess::Options options = ToolOptions(XFSETUP_BINARY, std::move(directory), charset);
  options.input = std::move(answers);
  return options;
}
#endif

// What a board is made of; files left out are not written.
struct Files {
  std::string config;     // XFRATE.CFG
  std::string protocols;  // what the config names first
  std::string protocol_file = "PCBPROT.DAT";
  std::vector<std::pair<std::string, std::string>> logs;  // name and content
  std::optional<std::string> history;                     // XFRATE.DAT
  std::optional<std::string> speeds;                      // XFRATE.SPD
};

struct Board {
  TestFiles::TempDir dir;
  TestFiles::TempDir output;
  std::string old_history;  // the history the board was made with

  explicit Board(const Files& files) : old_history(files.history.value_or("")) {
    TestFiles::WriteFile(dir.File("XFRATE.CFG"), files.config);
    TestFiles::WriteFile(dir.File(files.protocol_file), files.protocols);
    for (const auto& [name, content] : files.logs) TestFiles::WriteFile(dir.File(name), content);
    if (files.history) TestFiles::WriteFile(dir.File("XFRATE.DAT"), *files.history);
    if (files.speeds) TestFiles::WriteFile(dir.File("XFRATE.SPD"), *files.speeds);
  }

  std::string History() const { return TestFiles::ReadFile(dir.File("XFRATE.DAT")); }
  std::string Backup() const { return TestFiles::ReadFile(dir.File("XFRATE.BAK")); }
  // The names in the board's directory, sorted.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

#ifdef XFRATE_BINARY
  // xfrate in the board's directory with the console in `charset`.
  ChildProcess::Options Options(std::string_view charset = "cp437") const {
    return ToolOptions(XFRATE_BINARY, dir.path, charset);
  }
  ChildProcess::Result Run(std::string_view charset = "cp437") const { return ChildProcess::Run(Options(charset)); }
  // Run with its output through files in the output directory and its peak memory measured.
  ChildProcess::Result RunMeasured(std::string_view charset = "cp437") const {
    return ChildProcess::RunMeasured(Options(charset), output.File("xfrate"));
  }
  ChildProcess::Result RunAndKill(std::chrono::microseconds delay) const {
    return ChildProcess::RunAndKill(Options(), output.File("xfrate"), delay);
  }
  // Started, not waited for: its output goes to `stem` in the output directory.
  ChildProcess::Running Start(const ChildProcess::Options& options, std::string_view stem = "xfrate") const {
    return ChildProcess::Start(options, output.File(stem));
  }
#endif

#ifdef XFSETUP_BINARY
  // xfsetup in the board's directory, answering from `answers`.
  ChildProcess::Options SetupOptions(std::string answers) const {
    return TestBoard::SetupOptions(dir.path, std::move(answers));
  }
#endif
};

}  // namespace TestBoard
