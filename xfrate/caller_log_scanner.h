// The caller-log scanner: follows each caller's connection speed through the
// host's caller logs and turns every completed, error-free transfer into a
// sample for the averages and a candidate for the best-rate table.
//
// Line kinds, by byte-exact keywords (positions counted from 1):
//   - holding "******": a separator, ignored;
//   - "-" at positions 3 and 6: a dated line. Unless it holds "Off" it sets
//     the to-date (its first 8 characters) and, when a "(" or ")" stands at
//     or after position 22, the speed label from the number between them,
//     with "E" appended when ")" follows an "E". When that speed can't be
//     read (a ")" before the "(", a "(" alone, a bad number), the
//     speed is none until a later dated line gives one: the transfers of
//     that caller count nowhere rather than at the speed of the one before;
//   - holding "Completed" and "T/E=": a transfer, unless the character after
//     "T/E=" reads as more than 1. Its rate is the number in the five
//     characters after "CPS=", its letter the character after
//     "Completed using ";
//   - starting "(D)," or "(U),": a transfer log's line (transfer_log_line.h),
//     read by its form. Its date, written MM-DD-YY, sets the to-date; unless
//     its errors are more than 1, it is a transfer at the column for
//     transfers without a speed, and nowhere when the run has none. A
//     protocol code of more than one character has no row. Consecutive
//     lines of one batch (the same user, direction, code, errors and CPS)
//     are one sample of the averages; each may be a best rate. It neither
//     uses nor changes the speed label;
//   - anything else: ignored.
// Positions count from the line's first character after the byte-order
// marks it may start with (logs joined end to end have one at each join).
// A line that can't be taken apart (a ")" before the "(", a number too
// large, no letter, a transfer log's line out of form, more than 32767
// bytes) is skipped; what it changed before that stays, and the scan goes
// on with the next line. One too long that starts as a dated line does
// leaves the speed none, as an unreadable logon line does, and the to-date
// as it was. The speed and the to-date carry from each log to the next.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "line_index.h"
#include "rating_tables.h"
#include "run_failure.h"
#include "run_place.h"

// The transfers at one speed: how many, and the fastest rate among them,
// before any cap (what a sysop choosing the speed's cap looks at).
struct SpeedSeen {
  std::uint64_t transfers = 0;
  std::int32_t fastest = 0;
  bool operator==(const SpeedSeen&) const = default;
};

// What the scan of one log slot came to, for the sysop's notes.
struct LogScanReport {
  enum class Outcome { kEmptySlot, kNotOpened, kScanned };
  Outcome outcome = Outcome::kEmptySlot;
  std::optional<FailureCode> failure;  // why it couldn't be opened, or the read error that cut it short
  std::string open_failure;            // for one not opened: the failure with its detail and reason, as a line tells it
  std::uint64_t skipped_lines = 0;     // lines that couldn't be taken apart
  std::uint64_t first_skipped_line = 0;
  std::uint64_t lines = 0;               // the lines read (up to a read error that cut the log short)
  std::uint64_t inner_marks = 0;         // lines after the first that began with byte-order marks
  std::uint64_t logon_lines = 0;         // dated lines that set the to-date
  std::uint64_t transfer_log_lines = 0;  // a transfer log's lines, which set it too

  // Counted only for a detailed scan:
  std::uint64_t credited = 0;                // transfers counted in a speed's averages
  std::uint64_t over_cap = 0;                // of those, rates not believed for the best-rate table
  std::uint64_t no_row = 0;                  // of those, letters outside A to Z
  std::uint64_t many_errors = 0;             // transfers ignored for two or more errors
  std::uint64_t after_unreadable_logon = 0;  // transfers while the speed was none
  std::uint64_t batch_files = 0;             // credited files after the first of their batch
  // The dates of the first and the last logon line (their first eight
  // characters, as for the to-date), and the latest of those that are
  // MM-DD-YY dates (logon_date.h); how many are not.
  std::string first_logon_date;
  std::string last_logon_date;
  std::string latest_logon_date;
  std::uint64_t undated_logons = 0;
  // The same for a transfer log's lines, their dates written MM-DD-YY.
  std::string first_transfer_date;
  std::string last_transfer_date;
  std::string latest_transfer_date;
  std::uint64_t undated_transfers = 0;
  // The transfers with at most one error by speed label, those that a
  // column counts and those that none does ("" before any logon line gave a
  // speed); past a few dozen labels without a column (only a damaged log
  // has that many) the rest count together.
  std::map<std::string, SpeedSeen> speeds;
  SpeedSeen other_speeds;
  SpeedSeen without_speed;  // a transfer log's, with at most one error
};

using ScanReport = std::array<LogScanReport, kLogSlotCount>;

enum class ScanDetail { kProblems, kEverything };

// Scans the logs of slots 1 to 10 (named from `where`) in order, each from
// its start to its end (or to a read error). Empty slots and logs that can't
// be opened are skipped. A log saved as UTF-16 is not opened, for "UTF-16
// text", and ends the scan: no later log is read. Never fails.
ScanReport ScanCallerLogs(const RunPlace& where, RatingTables& tables, RunState& state,
                          ScanDetail detail = ScanDetail::kProblems);
// Opens a log for reading on the field reader's `channel`, each time the
// scan reads it from its start.
using OpenLog = std::function<void(int channel)>;
// Scans one log as ScanCallerLogs scans each, the log opened by `open`
// (which raises RunFailure when it can't be): for a test that reads a log
// from memory.
LogScanReport ScanOneLog(const OpenLog& open, RatingTables& tables, RunState& state, ScanDetail detail);
// Throws the refusal that stops the run for a log saved as UTF-16.
void RefuseUtf16Log(const RunState& state, const ScanReport& scan);

// What makes the index of a caller log hand a line over to the scan
// (line_index.h): every line without it classifies as nothing.
LineIndex::Anchors CallerLogAnchors();

// The batch of the last transfer log line counted in the averages, which
// the line after it continues when it names the same user, direction,
// protocol code, errors and CPS.
struct TransferBatch {
  std::uint64_t line = 0;  // its number in the log; 0 for none
  char direction = 0;
  std::string user;
  std::string code;
  std::uint32_t errors = 0;
  std::int32_t cps = 0;
};

// Applies one log line to the tables and the to-date and speed label, as the
// scan does. False for a line that can't be taken apart (the scan skips it;
// what it changed before that stays).
bool ClassifyLine(std::string_view line, RatingTables& tables, RunState& state);
// The same for the line numbered `number` of a log whose lines are applied
// in order with the same `batch`.
bool ClassifyLine(std::string_view line, std::uint64_t number, RatingTables& tables, RunState& state,
                  TransferBatch& batch);
