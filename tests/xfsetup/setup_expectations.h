// What xfsetup shows and writes, spelled out once for the end-to-end tests.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "history_text.h"
#include "test_files.h"

namespace SetupExpectations {

inline constexpr std::string_view kBanner =
    "XFRATE CONFIGURATION PROGRAM  'XFSETUP'\n"
    "REQUIRED FOR 1ST TIME SETUP OF XFRATE PROGRAM TO PRE-SETUP XFRATE.DAT\n"
    "\n"
    "This configuration program is required to setup the history file\n"
    "XFRATE.DAT in which will accumulate the daily updating of the\n"
    "CALLERS file, or to start over again. Type  N  to abort\n"
    "Make SURE your CAPSLOCK key is ON!!!!!\n"
    "\n";

// Between the banner and the go-on question when XFRATE.DAT exists.
inline constexpr std::string_view kKeepsOldHistory =
    "XFRATE.DAT exists: it will be replaced and the old one kept as XFRATE.BAK\n";

// Instead, when XFRATE.DAT is a history of zero rates.
inline constexpr std::string_view kKeepsOldBackup =
    "XFRATE.DAT holds no rates yet: it will be replaced; XFRATE.BAK stays as it is\n";

// After those, when XFRATE.DAT has a second name (a hard link).
inline constexpr std::string_view kSharedHistory =
    "XFRATE.DAT has 2 names (hard links): the new history replaces this one only,\n"
    "and the others keep the old one; boards share a history through symbolic links\n";

// After a date's line, for a date longer than eight characters.
inline constexpr std::string_view kLongDateWarning =
    "That date is longer than eight characters: the report's box will not close\n";

// After the banner in a directory without XFRATE.CFG: where xfsetup runs,
// as the system names it.
inline std::string NotWhereXfrateRuns(const TestFiles::TempDir& dir) {
  return "XFRATE.CFG is not in " + std::filesystem::canonical(dir.path).string() + ": xfrate can't run here\n";
}

// Last before the go-on question, without XFRATE.SPD.
inline constexpr std::string_view kStandardSpeeds = "The new XFRATE.DAT is for the standard speeds\n";

// Everything before the go-on question in a directory without XFRATE.CFG
// and XFRATE.SPD, with what is said about the old history.
inline std::string Introduction(const TestFiles::TempDir& dir, std::string_view old_history_notice = {}) {
  return std::string(kBanner) + NotWhereXfrateRuns(dir) + std::string(old_history_notice) +
         std::string(kStandardSpeeds);
}

inline constexpr std::string_view kGoOnPrompt = "Continue this SETUP program (Y/N) ? ";
inline constexpr std::string_view kDatePrompt = "Enter the 1st date processed (MM-DD-YY) ? ";

inline constexpr std::string_view kExplanation =
    "\n"
    "Enter the Date of the initial CALLERS log file (xx-xx-xx)\n"
    "(Example: if the 1st date listed in your CALLER file was 04-16-91,\n"
    "then use that date format to be displayed as when you started\n"
    "keeping track of the CPS ratings\n"
    "\n";

inline constexpr std::string_view kCompleted = "PRE-CONFIGURATION OF XFRATE.DAT FILE COMPLETED\n";

// The confirmation line when the question fits after the date.
inline std::string Confirmation(std::string_view date) {
  return "\nYou selected " + std::string(date) + " as the beginning date. Correct (Y/N) \n";
}

// 26 lines of nine free-format zeros, then the date's line as stored (in
// double quotes where it needs them).
inline std::string InitialHistory(std::string_view date_line) {
  return HistoryText::History(HistoryText::Table{}, date_line);
}

// LF line ends as a terminal shows them (CR LF) or a code page 437 console
// gets them.
inline std::string WithCrLf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace SetupExpectations
