// A board for fault tests of xfrate: XFRATE.CFG naming PCBPROT.DAT and one
// caller log CALLER1, all in one scratch directory, and runs of the real
// binary in it. Output files of the runs go to a second scratch directory,
// so that the board's directory holds only the board.
#pragma once

#include <pwd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "fault_files.h"
#include "history_text.h"
#include "test_files.h"

namespace FaultBoard {

inline const std::vector<std::string> kBoardFiles = {"CALLER1", "PCBPROT.DAT", "XFRATE.CFG", "XFRATE.DAT"};
// With the copy of the old history that xfsetup keeps when it replaces one.
inline const std::vector<std::string> kBoardFilesAndBackup = {"CALLER1", "PCBPROT.DAT", "XFRATE.BAK", "XFRATE.CFG",
                                                              "XFRATE.DAT"};
inline const std::vector<std::string>& BoardFiles(bool backed_up) {
  return backed_up ? kBoardFilesAndBackup : kBoardFiles;
}

inline const std::string kProtocols =
    "X,I,128,Xmodem (Checksum),N,N,N\r\n"
    "Z,D,1024,Zmodem (batch),Y,Y,N\r\n";

inline const std::string kLegendHead = "Protocol  Letters and their Descriptions";

// A history of zeros but for a few rates, dated 04-16-91.
inline HistoryText::Table SomeRates() {
  HistoryText::Table table{};
  table['X' - 'A'][3] = 229;   // 2400
  table['Z' - 'A'][6] = 1020;  // 9600E
  return table;
}

// A log with one transfer that raises X at 2400 from 229 to 241, and the
// history a run over it saves.
inline std::string RaisingLog() {
  return FaultFiles::SessionStart("04-17-91", "ODA PRUITT", "2400") +
         FaultFiles::TransferLine("ORBIT.ZIP", 'X', 0, 241);
}
inline std::string RaisedHistory() {
  HistoryText::Table table = SomeRates();
  table['X' - 'A'][3] = 241;
  return HistoryText::History(table, "04-16-91");
}

// What xfsetup writes for the from-date 05-07-91, the answers that give it,
// and its completion line.
inline const std::string kSetupAnswers = "Y\n05-07-91\nY\n";
inline const std::string kSetupHistory = HistoryText::History(HistoryText::Table{}, "05-07-91");
inline const std::string kSetupCompleted = "PRE-CONFIGURATION OF XFRATE.DAT FILE COMPLETED";

// A user of the user database, as the owner of a board directory must be
// for a run of root's to take its identity: nobody, where there is one.
inline std::optional<ChildProcess::Credentials> BoardUser() {
  const passwd* user = getpwnam("nobody");
  if (user == nullptr || user->pw_uid == 0) return std::nullopt;
  return ChildProcess::Credentials{user->pw_uid, user->pw_gid, {user->pw_gid}};
}

struct Board {
  TestFiles::TempDir dir;
  TestFiles::TempDir output;
  std::string old_history = HistoryText::History(SomeRates(), "04-16-91");

  explicit Board(std::string_view log = {}) {
    TestFiles::WriteFile(dir.File("XFRATE.CFG"), "PCBPROT.DAT\r\nCALLER1\r\n");
    TestFiles::WriteFile(dir.File("PCBPROT.DAT"), kProtocols);
    TestFiles::WriteFile(dir.File("XFRATE.DAT"), old_history);
    TestFiles::WriteFile(dir.File("CALLER1"), log);
  }

  std::string History() const { return TestFiles::ReadFile(dir.File("XFRATE.DAT")); }
  std::string Backup() const { return TestFiles::ReadFile(dir.File("XFRATE.BAK")); }
  std::vector<std::string> Listing() const { return FaultFiles::ListDirectory(dir.path); }

  ChildProcess::Options Options(std::string_view charset = "cp437") const {
    ChildProcess::Options options;
    options.program = XFRATE_BINARY;
    options.directory = dir.path;
    options.environment = ChildProcess::BaseEnvironment({"XFRATE_CHARSET=" + std::string(charset)});
    return options;
  }
  ChildProcess::Result Run(std::string_view charset = "cp437") const {
    return ChildProcess::RunMeasured(Options(charset), output.File("xfrate"));
  }
  ChildProcess::Result RunAndKill(std::chrono::microseconds delay) const {
    return ChildProcess::RunAndKill(Options(), output.File("xfrate"), delay);
  }
  // Started, not waited for: its output goes to `stem` in the output directory.
  ChildProcess::Running Start(const ChildProcess::Options& options, std::string_view stem = "xfrate") const {
    return ChildProcess::Start(options, output.File(stem));
  }

#ifdef XFSETUP_BINARY
  // xfsetup in the board's directory, answering from `answers`.
  ChildProcess::Options SetupOptions(std::string answers = kSetupAnswers) const {
    ChildProcess::Options options = Options();
    options.program = XFSETUP_BINARY;
    options.input = std::move(answers);
    return options;
  }
#endif
};

}  // namespace FaultBoard
