// What a run tells the sysop on standard error once the legend is out: the
// files it couldn't open or read to the end, the log lines it had to skip,
// whether any caller log was read at all, and on request what each file
// gave. Names are shown as XFRATE.CFG writes them, with the path they were
// looked for at from the run's place (`where`).
#pragma once

#include "caller_log_scanner.h"
#include "protocol_legend.h"
#include "rating_tables.h"
#include "run_failure.h"
#include "run_place.h"

// One warning for each configured log that couldn't be opened or was cut
// short by a read error, or that had lines skipped; one for a protocol file
// that couldn't be opened, or whose lines all hold another number of items
// than an entry's seven (an older host's file, which the legend pairs
// wrongly).
void WarnAboutUnreadFiles(const RunPlace& where, const RunState& state, const ScanReport& scan,
                          const LegendReport& legend);
// The same for the logs alone.
void WarnAboutUnreadLogs(const RunPlace& where, const RunState& state, const ScanReport& scan);

// A history of more than one name (hard links), which the save split.
void NoteSharedHistory(const RunState& state);

// Whether the scan opened at least one caller log; when it didn't, says so.
bool CheckSomeLogWasRead(const ScanReport& scan);

// Where a run stopped before rating anything: a run that stops there
// still scans the logs for the notes under --verbose, into tables of its
// own, so that a board's speeds can be found before it has a history.
enum class StoppedAt {
  kNowhere,
  kSpeedFile,  // XFRATE.SPD can't be used: the logs were scanned with the standard columns
  kHistory,    // XFRATE.DAT couldn't be locked or loaded, or is for other columns
};

// What a run read, for the statistics.
struct FilesRead {
  int log_slots = 0;     // the log slots XFRATE.CFG filled
  int stored_rates = 0;  // best rates XFRATE.DAT held
  StoppedAt stopped_at = StoppedAt::kNowhere;
};

// What the run read, file by file (--verbose): XFRATE.CFG, XFRATE.SPD (or
// that there is none, and the standard columns), XFRATE.DAT, each
// log slot that XFRATE.CFG filled, and the protocol file; then the
// transfers at each speed the logs gave, most frequent first, with the
// fastest rate of each: what XFRATE.SPD is written from.
void PrintFileStatistics(const RunPlace& where, const RunState& state, const FilesRead& files, const ScanReport& scan,
                         const LegendReport& legend);

// XFRATE.CFG couldn't be read (--verbose): where it was looked for, and why.
void PrintMissingConfiguration(const RunPlace& where, const RunFailure& failure);
