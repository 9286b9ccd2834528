// The board of fault tests: XFRATE.CFG naming PCBPROT.DAT and one caller log
// CALLER1, with the files and answers the tests expect of it.
#pragma once

#include <pwd.h>

#include <optional>
#include <string>
#include <vector>

#include "board.h"
#include "child_process.h"
#include "fault_files.h"
#include "history_text.h"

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
inline constexpr const char* kBoardUserName = "nobody";
inline std::optional<ChildProcess::Credentials> BoardUser() {
  const passwd* user = getpwnam(kBoardUserName);
  if (user == nullptr || user->pw_uid == 0) return std::nullopt;
  return ChildProcess::Credentials{user->pw_uid, user->pw_gid, {user->pw_gid}};
}

using TestBoard::Board;

// The board of one node: its log is `log`, its history SomeRates' of 04-16-91.
inline TestBoard::Files OneNode(std::string_view log = {}) {
  return {.config = "PCBPROT.DAT\r\nCALLER1\r\n",
          .protocols = kProtocols,
          .protocol_file = "PCBPROT.DAT",
          .logs = {{"CALLER1", std::string(log)}},
          .history = HistoryText::History(SomeRates(), "04-16-91"),
          .speeds = std::nullopt};
}

}  // namespace FaultBoard
