/*
 * Turns the results of a run (the scan reports, the legend report and the run's state) into lines
 * given to Warn, and changes none of them. After the save, the run driver asks first for the files
 * that could not be read, then for the shared-history note and the check that some log was read,
 * and under --verbose for the statistics of each file. A run stopped at XFRATE.SPD or XFRATE.DAT
 * uses the log warnings and the statistics alone. Scan reports and configured log names are
 * separate lists joined by slot index, so both must keep the same order. Apart from the lines, the
 * one result handed back is whether a log was scanned, which decides the exit status.
 */
#include "run_notes.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config_file.h"
#include "dos_path.h"
#include "history_file.h"
#include "logon_date.h"
#include "run_failure.h"
#include "speed_columns.h"
#include "warning.h"

namespace {

using Outcome = LogScanReport::Outcome;

// Only exactly 1 takes the singular, so 0 gives "0 lines".
std::string Count(std::uint64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// The local path a name from XFRATE.CFG stands for, made absolute: none for
// a drive that no variable maps, or where a directory on the way can't be
// read.
std::optional<std::string> LocalPath(const RunPlace& where, std::string_view name) {
  // Both calls can throw RunFailure; it is turned into an empty result here because a note about a
  // file must not stop the run. NameAndPath then works out what to say instead.
  try {
    return AbsolutePath(where, DosPath::MapToLocal(where, name));
  } catch (const RunFailure&) {
    return std::nullopt;
  }
}

// "NAME at PATH", or the name and why it has no path: its drive's, or, with
// the drive mapped, the name alone (the failure that follows says why).
std::string NameAndPath(const RunPlace& where, std::string_view name) {
  if (std::optional<std::string> path = LocalPath(where, name)) return std::string(name) + " at " + *path;
  // Reached only without a path. A drive of 0 means there is no letter to name, and a reachable
  // drive is not the cause, so both give the bare name; what is left is an unmapped drive, told
  // with the variable that would map it.
  const char drive = DosPath::DriveOf(name);
  if (drive == 0 || DosPath::DriveIsReachable(where.drive_roots, drive)) return std::string(name);
  return std::string(name) + " (drive " + drive + ": is not mapped; set " + DosPath::DriveVariable(drive) + ")";
}

// Says only what went wrong with one log: a log scanned without trouble gives no line, and neither
// does an empty slot, which names no file. A scanned log can give two lines, one for skipped lines
// and one for a read error.
void WarnAboutLog(const RunPlace& where, std::size_t slot, const RunState& state, const LogScanReport& log) {
  const std::string& name = state.log_slots[slot];
  if (log.outcome == Outcome::kNotOpened) {
    Warn("can't open caller log " + NameAndPath(where, name) + ": " + log.open_failure);
    return;
  }
  if (log.outcome != Outcome::kScanned) return;
  // One skipped line gets its own wording because its number is then the whole answer; with more,
  // only the first number is kept in the report.
  if (log.skipped_lines == 1) {
    Warn("caller log " + name + ": 1 line can't be taken apart and was skipped: line " +
         std::to_string(log.first_skipped_line));
  } else if (log.skipped_lines > 1) {
    Warn("caller log " + name + ": " + std::to_string(log.skipped_lines) +
         " lines can't be taken apart and were skipped; the first is line " + std::to_string(log.first_skipped_line));
  }
  // A log that broke off while being read still has the outcome kScanned, so the lines before the
  // error count and the failure is told here rather than as a log not opened.
  if (log.failure) {
    Warn("caller log " + name + " cut short after line " + std::to_string(log.lines) +
         " by a read error: " + std::string(MessageOf(*log.failure)));
  }
}

using SpeedList = std::vector<std::pair<std::string, SpeedSeen>>;

// Most frequent first; equals in label order.
SpeedList MostFrequentFirst(SpeedList speeds) {
  // The comparison looks at the transfer counts alone. The sort has to be stable, since label
  // order among equals comes from the order the list arrives in; a plain sort could shuffle them.
  std::stable_sort(speeds.begin(), speeds.end(),
                   [](const auto& a, const auto& b) { return a.second.transfers > b.second.transfers; });
  return speeds;
}

// An empty label is a valid key in the counts, so it needs words of its own or the list would show
// a bare number.
std::string SpeedName(const std::string& label) { return label.empty() ? "no speed yet" : label; }

// The log's speeds that have no column, most frequent first.
SpeedList SpeedsWithoutColumn(const LogScanReport& log, const SpeedColumns& columns) {
  SpeedList speeds;
  for (const auto& [label, seen] : log.speeds) {
    // Columns are numbered from 1, and 0 is the answer for a label that has none.
    if (SpeedColumnForLabel(columns, label) == 0) speeds.emplace_back(label, seen);
  }
  return MostFrequentFirst(std::move(speeds));
}

// "a, b, c".
std::string Listed(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

// "14400E 20, 9600 3".
std::string SpeedCounts(const SpeedList& speeds, const SpeedSeen& other) {
  // The other speeds have a total but no labels, so they go last whatever their count, and are
  // left out when there are none.
  std::vector<std::string> counts;
  for (const auto& [label, seen] : speeds) counts.push_back(SpeedName(label) + " " + std::to_string(seen.transfers));
  if (other.transfers > 0) counts.push_back("other speeds " + std::to_string(other.transfers));
  return Listed(counts);
}

// Adds up the same two sources that SpeedCounts lists, so the total printed before the bracket
// agrees with the items inside it.
std::uint64_t Transfers(const SpeedList& speeds, const SpeedSeen& other) {
  std::uint64_t total = other.transfers;
  for (const auto& entry : speeds) total += entry.second.transfers;
  return total;
}

// Whether every dated line of a kind (logon lines, a transfer log's
// lines) is dated before the history's from-date, `latest` the latest of
// them: only when all those dates and the from-date are MM-DD-YY dates; any
// other from-date is text, never compared.
bool AllDatedBeforeFromDate(const RunState& state, const std::string& latest, std::uint64_t undated) {
  // One undated line is enough to give no answer, as it might be newer than the from-date. The
  // comparison is strict: a latest date equal to the from-date does not count as before it.
  const std::optional<int> from = LogonDateOrder(state.from_date);
  const std::optional<int> latest_order = LogonDateOrder(latest);
  return from && latest_order && undated == 0 && *latest_order < *from;
}

// A word when a log seems older than the history: another board's, or last
// year's.
void WarnIfAllBeforeFromDate(const RunState& state, std::string_view lines, const std::string& latest,
                             std::uint64_t undated) {
  if (!AllDatedBeforeFromDate(state, latest, undated)) return;
  Warn("  all its " + std::string(lines) + " are dated before the history's from-date " + state.from_date +
       " (the latest is " + latest + "): is it an old log, or another board's?");
}

// The first and last logon line's dates as read.
void PrintLogonDates(const RunState& state, const LogScanReport& log) {
  // Without logon lines there are no dates to show, and the line would end in blanks.
  if (log.logon_lines == 0) return;
  Warn("  first logon " + log.first_logon_date + ", last logon " + log.last_logon_date);
  WarnIfAllBeforeFromDate(state, "logons", log.latest_logon_date, log.undated_logons);
}

// A transfer log's first and last dates as read.
void PrintTransferDates(const RunState& state, const LogScanReport& log) {
  if (log.transfer_log_lines == 0) return;
  Warn("  first transfer " + log.first_transfer_date + ", last transfer " + log.last_transfer_date);
  WarnIfAllBeforeFromDate(state, "transfers", log.latest_transfer_date, log.undated_transfers);
}

// The line of XFRATE.SPD that would take the transfers without a speed: a
// cap above the fastest of them, in hundreds, as a cell holds it.
std::string NoSpeedLineFor(const SpeedSeen& seen) {
  constexpr std::int32_t kHundred = 100;
  constexpr std::int32_t kMaxCap = 9999;
  // Rounds up to the next hundred, always past the fastest: 1650 gives 1700, and 1600 also gives
  // 1700, not 1600. A fastest of 0 gives 100, and 9950 would give 10000, which is held to 9999.
  const std::int32_t cap = std::min(kMaxCap, std::max(kHundred, (seen.fastest / kHundred + 1) * kHundred));
  return "TELNET," + std::to_string(cap);
}

// The transfers of a board without a column for them that carry no speed.
std::string WithoutSpeedNowhere(const SpeedColumns& columns, const SpeedSeen& seen) {
  const std::string count = std::to_string(seen.transfers) + " that carry no speed";
  if (columns.from_speed_file) return count + " (a line " + NoSpeedLineFor(seen) + " in XFRATE.SPD would take them)";
  return count + " (the standard columns have none for them; an XFRATE.SPD of the board's speeds and a line " +
         NoSpeedLineFor(seen) + " would take them)";
}

// Prints one head line for the log, then indented lines for the details that apply. An empty slot
// or a log that was not opened ends after its head line, because its counters have nothing to
// tell.
void PrintLogStatistics(const RunPlace& where, std::size_t slot, const RunState& state, const LogScanReport& log) {
  const std::string& name = state.log_slots[slot];
  if (log.outcome == Outcome::kEmptySlot) {
    Warn("caller log " + std::to_string(slot + 1) + ": none named (an empty item in XFRATE.CFG)");
    return;
  }
  // Slots count from 0 in the code and from 1 in the text.
  const std::string head = "caller log " + std::to_string(slot + 1) + ", " + NameAndPath(where, name) + ": ";
  if (log.outcome == Outcome::kNotOpened) {
    Warn(head + "not opened: " + log.open_failure);
    return;
  }
  const std::string transfer_lines =
      log.transfer_log_lines == 0 ? ""
                                  : Count(log.transfer_log_lines, "transfer log line", "transfer log lines") + ", ";
  Warn(head + Count(log.lines, "line", "lines") + ", " + Count(log.logon_lines, "logon line", "logon lines") + ", " +
       transfer_lines + Count(log.credited, "transfer credited", "transfers credited"));
  PrintLogonDates(state, log);
  PrintTransferDates(state, log);
  // These transfers are already part of the credited count in the head line, so they are
  // introduced with "of those" and must not be added to it.
  std::vector<std::string> partly;
  if (log.over_cap > 0) partly.push_back(std::to_string(log.over_cap) + " over the speed's cap");
  if (log.no_row > 0) partly.push_back(std::to_string(log.no_row) + " with a letter outside A to Z");
  if (!partly.empty()) Warn("  of those, counted in the averages only: " + Listed(partly));
  if (log.batch_files > 0) {
    Warn("  of those, " + std::to_string(log.batch_files) +
         " after the first file of their batch, one sample of the averages with it");
  }
  // Collects each reason a transfer was left out of the tables, so that they share one line; with
  // no reason found the line is not printed.
  std::vector<std::string> nowhere;
  const SpeedList without_column = SpeedsWithoutColumn(log, state.speed_columns);
  if (const std::uint64_t count = Transfers(without_column, log.other_speeds); count > 0) {
    // The columns are the board's own: say whose they are.
    const char* const columns = state.speed_columns.from_speed_file ? " in XFRATE.SPD" : "";
    nowhere.push_back(std::to_string(count) + " at speeds without a column" + columns + " (" +
                      SpeedCounts(without_column, log.other_speeds) + ")");
  }
  // Transfers without a speed are listed here only when the columns have none for them, which 0
  // stands for; with such a column they were not lost for that reason.
  if (log.without_speed.transfers > 0 && NoSpeedColumn(state.speed_columns) == 0) {
    nowhere.push_back(WithoutSpeedNowhere(state.speed_columns, log.without_speed));
  }
  if (log.after_unreadable_logon > 0) {
    nowhere.push_back(std::to_string(log.after_unreadable_logon) + " after a logon line that could not be read");
  }
  if (log.many_errors > 0) nowhere.push_back(std::to_string(log.many_errors) + " with two or more errors");
  if (!nowhere.empty()) Warn("  transfers counted nowhere: " + Listed(nowhere));
  if (log.skipped_lines > 0) Warn("  " + Count(log.skipped_lines, "line", "lines") + " skipped");
  if (log.inner_marks > 0) {
    Warn("  " + Count(log.inner_marks, "line", "lines") + " after the first began with a byte-order mark, passed over");
  }
}

// The run's columns and where they came from.
std::string SpeedColumnsGiven(const SpeedColumns& columns) {
  if (!columns.from_speed_file) return "none, so the standard nine speed columns";
  std::string text;
  int used = 0;
  // Unused columns have an empty label and are passed over. The counter does two jobs: at 0 it
  // leaves out the comma before the first item, and at the end it is the number of columns
  // printed.
  for (const SpeedColumn& column : columns.column) {
    if (column.label.empty()) continue;
    text += (used++ == 0 ? "" : ", ") + column.label + " (cap " + std::to_string(column.cap) +
            (column.name.empty() ? "" : ", shown as " + column.name) + ")";
  }
  return Count(static_cast<std::uint64_t>(used), "speed column", "speed columns") + ": " + text;
}

// The columns the history takes on, and how the save records them.
std::string ColumnsAdded(const RunState& state) {
  const SpeedColumns& columns = state.speed_columns;
  // The added columns are the last ones in use, so their range is counted back from the end: with
  // 11 in use and 2 added, first is 10 and the text names columns 10 to 11. The caller must have
  // checked that columns_added is above 0, or first would lie past last.
  const int last = ColumnsInUse(columns);
  const int first = last - state.columns_added + 1;
  std::string labels;
  for (int column = first; column <= last; ++column) {
    // Column numbers start at 1 and the array at 0, hence the subtraction.
    labels += (labels.empty() ? "" : " ") + columns.column[static_cast<std::size_t>(column - 1)].label;
  }
  const std::string added =
      first == last ? "speed column " + std::to_string(first) + " added for " + labels
                    : "speed columns " + std::to_string(first) + " to " + std::to_string(last) + " added for " + labels;
  return added + ", where the history held only zeros; the save writes " +
         (HasStandardLabels(columns) ? "no SPEEDS line, as for the standard nine"
                                     : "the longer SPEEDS line: " + SpeedsLine(columns));
}

// Counts are summed but the fastest is a maximum, so the order in which logs are merged makes no
// difference.
void Merge(SpeedSeen& into, const SpeedSeen& seen) {
  into.transfers += seen.transfers;
  into.fastest = std::max(into.fastest, seen.fastest);
}

std::string SpeedSeenText(const std::string& name, const SpeedSeen& seen) {
  return "  " + name + ": " + Count(seen.transfers, "transfer", "transfers") + ", the fastest at " +
         std::to_string(seen.fastest) + " CPS";
}

// Every speed of all the logs, whatever the columns.
void PrintSpeedsSeen(const ScanReport& scan) {
  // A map joins the same label from different logs and hands the labels on sorted, which is the
  // order MostFrequentFirst keeps for equal counts.
  std::map<std::string, SpeedSeen> all;
  SpeedSeen other;
  SpeedSeen without_speed;
  for (const LogScanReport& log : scan) {
    // A label met for the first time gets a fresh entry from the index operator, and the merge
    // then fills it.
    for (const auto& [label, seen] : log.speeds) Merge(all[label], seen);
    Merge(other, log.other_speeds);
    Merge(without_speed, log.without_speed);
  }
  if (all.empty() && without_speed.transfers == 0) {
    Warn("transfers by speed: none in the caller logs");
    return;
  }
  Warn("transfers by speed in the caller logs, most frequent first:");
  // The sorted list is returned by value, and the loop keeps that temporary alive until it ends,
  // so the references to its labels stay valid.
  for (const auto& [label, seen] : MostFrequentFirst({all.begin(), all.end()}))
    Warn(SpeedSeenText(SpeedName(label), seen));
  if (other.transfers > 0) Warn(SpeedSeenText("other speeds", other));
  if (without_speed.transfers > 0) Warn(SpeedSeenText("no speed (transfer logs)", without_speed));
}

}  // namespace

// Each report is matched to its name by slot, so the state must hold at least as many log slots as
// the scan has reports.
void WarnAboutUnreadLogs(const RunPlace& where, const RunState& state, const ScanReport& scan) {
  for (std::size_t slot = 0; slot < scan.size(); ++slot) WarnAboutLog(where, slot, state, scan[slot]);
}

void WarnAboutUnreadFiles(const RunPlace& where, const RunState& state, const ScanReport& scan,
                          const LegendReport& legend) {
  WarnAboutUnreadLogs(where, state, scan);
  // Zero means there is nothing odd to tell. This stands before the test of whether the file was
  // opened, since it concerns a file that was read.
  if (legend.odd_items_per_line != 0) {
    Warn(state.protocol_file_path + ": " + std::to_string(legend.odd_items_per_line) +
         " items a line, not 7: is it from an older host?");
  }
  if (legend.opened) return;
  // An empty path would make a meaningless "can't open" line, so a name left out of XFRATE.CFG is
  // told apart from a file that failed to open.
  if (state.protocol_file_path.empty()) {
    Warn("XFRATE.CFG names no protocol file: its first item is empty");
  } else {
    Warn("can't open protocol file " + NameAndPath(where, state.protocol_file_path) + ": " + legend.open_failure);
  }
}

void NoteSharedHistory(const RunState& state) {
  // Silent when no history was loaded, and for a single link, which is the file's ordinary one
  // name.
  if (!state.loaded_history || state.loaded_history->links <= 1) return;
  Warn("XFRATE.DAT has " + std::to_string(state.loaded_history->links) +
       " names (hard links): a save replaces this name only, and the others keep the old history; boards share one "
       "history through symbolic links");
}

// One scanned log is enough for true, even if it was cut short or held no transfers. On false the
// reason has been said, and ReportAndSave ends the run with status 1.
bool CheckSomeLogWasRead(const ScanReport& scan) {
  const auto outcome_is = [](Outcome outcome) {
    return [outcome](const LogScanReport& log) { return log.outcome == outcome; };
  };
  if (std::any_of(scan.begin(), scan.end(), outcome_is(Outcome::kScanned))) return true;
  // With no reports at all this test is true as well, so an empty scan is told as a configuration
  // that names no log. A mix of empty slots and unopened logs falls to the other message.
  if (std::all_of(scan.begin(), scan.end(), outcome_is(Outcome::kEmptySlot))) {
    Warn("XFRATE.CFG names no caller log, so no transfer was rated");
  } else {
    Warn("no caller log could be opened, so no transfer was rated");
  }
  return false;
}

// Goes through the files as configuration, speeds, history, logs and protocol file, then sums up
// the speeds of all logs. It also serves a stopped run: stopped_at then replaces the parts that
// were never read with the reason.
void PrintFileStatistics(const RunPlace& where, const RunState& state, const FilesRead& files, const ScanReport& scan,
                         const LegendReport& legend) {
  const auto slots = static_cast<std::size_t>(files.log_slots);
  Warn(NameAndPath(where, kConfigFileName) + ": a protocol file and " + Count(slots, "caller log", "caller logs"));
  // For a run stopped at XFRATE.SPD the driver has put the standard columns into the state before
  // the scan, so the counts further down match what this line says.
  Warn(NameAndPath(where, kSpeedFileName) + ": " +
       (files.stopped_at == StoppedAt::kSpeedFile
            ? "can't be used, so these notes count the standard nine speed columns"
            : SpeedColumnsGiven(state.speed_columns)));
  // The best-rate count, the from-date and the added columns mean something only if the history
  // was loaded. Otherwise the line tells whether the run stopped before reading it or while
  // loading it.
  if (files.stopped_at == StoppedAt::kNowhere) {
    Warn(NameAndPath(where, kHistoryFileName) + ": " +
         Count(static_cast<std::uint64_t>(files.stored_rates), "best rate", "best rates") + ", from-date " +
         state.from_date);
    if (state.columns_added > 0) Warn("  " + ColumnsAdded(state));
  } else {
    Warn(NameAndPath(where, kHistoryFileName) + ": " +
         (files.stopped_at == StoppedAt::kSpeedFile ? "not read" : "not loaded") + ", so nothing was rated or saved");
  }
  // Bounded by both the configured number of logs and the number of reports, so neither a short
  // scan nor spare slots lead to an index out of range or a line for a log that was not
  // configured.
  for (std::size_t slot = 0; slot < slots && slot < scan.size(); ++slot)
    PrintLogStatistics(where, slot, state, scan[slot]);
  if (legend.opened) {
    Warn("protocol file " + NameAndPath(where, state.protocol_file_path) + ": " +
         Count(static_cast<std::uint64_t>(legend.entries), "protocol", "protocols"));
  }
  PrintSpeedsSeen(scan);
}

// Tells three cases apart: a file that ended before naming anything, for which the expected
// contents are described; a file not found, for which the directory searched is the likely cause;
// and any other failure, given in its own words.
void PrintMissingConfiguration(const RunPlace& where, const RunFailure& failure) {
  if (failure.code == FailureCode::kInputPastEnd) {
    Warn(NameAndPath(where, kConfigFileName) +
         ": names nothing; it holds the protocol file's path, then the caller logs' paths, one a line");
  } else if (failure.code == FailureCode::kFileNotFound) {
    Warn(NameAndPath(where, kConfigFileName) + ": " + std::string(failure.message) +
         " (xfrate reads it from the directory it is run in)");
  } else {
    Warn(NameAndPath(where, kConfigFileName) + ": " + std::string(failure.message));
  }
}
