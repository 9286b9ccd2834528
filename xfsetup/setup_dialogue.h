// The setup tool: a short console dialogue that asks whether to go on and
// for the date of the first caller log, then writes a fresh history file
// XFRATE.DAT of zero rates that carries that date and, when XFRATE.SPD
// names the board's own speed columns, those columns. Before it asks, it
// says whether xfrate can run in the directory, what becomes of an old
// history (and of its other names, when it has hard links) and which speeds
// the new history is for; before the date is confirmed, that one longer
// than eight characters won't fit the report's box.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "run_failure.h"
#include "run_settings.h"
#include "speed_columns.h"

inline constexpr int kExitSuccess = 0;  // written, or the operator said no
inline constexpr int kExitFailure = 1;  // after a failure report
inline constexpr int kExitBreak = kBreakStatus;  // Ctrl+C while typing an answer

// Runs the whole dialogue and, when the date is confirmed, writes the file.
// Every failure ends with a failure report; returns the exit status.
int RunSetupTool(const RunSettings& settings);
// The failure report for memory that ran out ("Out of string space"), which
// needs no memory of its own; whatever was being written keeps its old
// content. Returns the exit status.
int ReportOutOfMemory();

// Shows the prompt and "? ", reads one line and returns its one item; asks
// again after "Redo from start" while the line holds more than one item.
// Throws the failure kBreak on Ctrl+C, after "*Break*" has been shown.
std::string PromptForText(std::string_view prompt);

// The one item of an answer line: leading blanks (space, tab, LF) and UTF-8
// byte-order marks skipped;
// then either the text inside double quotes (to the line's end when the
// closing one is missing; only blanks may follow it) or the text up to the
// end less its trailing spaces, which must hold no comma. Nothing when the
// line holds more than that one item.
std::optional<std::string> TakeOneItem(std::string_view line);

// An answer that starts with N or n means no: "No", "no" and "n" do; "Y",
// "Yes" and the empty answer don't.
bool MeansNo(std::string_view answer);

// Creates XFRATE.DAT in `where` (the run's place): 26 lines of nine free-format
// zeros, then the from-date in the form that reads back as it is, and the
// SPEEDS line of columns other than the standard nine. An existing
// XFRATE.DAT that may hold rates is first copied to XFRATE.BAK (one of zero
// rates leaves XFRATE.BAK as it is). Before any of it, the history's
// directory is locked against a run of xfrate (waiting for one that holds
// it as long as `lock_wait` says, see file_lock.h), until this returns,
// however it does. The new file is in place when this returns, unless
// another program replaced or changed the old one since it was copied.
// Raises RunFailure for a history that can't be replaced, before anything
// is written; throws a refusal (run_failure.h) when the lock is not given, for
// an XFRATE.DAT far too large to be one, and for a failure once the backup
// is under way, whose line adds what became of XFRATE.BAK and XFRATE.DAT.
void WriteInitialHistory(const RunPlace& where, std::string_view from_date, const SpeedColumns& columns,
                         const std::optional<std::string>& lock_wait);
