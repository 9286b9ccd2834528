// XFRATE.DAT: the best-rate table and the from-date, carried from run to run,
// and all that the two tools share. 27 lines: rows A to Z as nine
// free-format numbers each (columns 1 to 9), then the from-date; for columns
// other than the standard nine, a 28th line, their SPEEDS line, so that a
// rate never changes its speed. Read as a stream of items, so any spacing of
// the 234 numbers loads the same table; after the date only the SPEEDS line
// and blank lines may follow. Always written in the canonical layout, the
// date in double quotes where it needs them to read back as it is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "field_reader.h"
#include "file_lock.h"
#include "rating_tables.h"
#include "run_place.h"

inline constexpr std::string_view kHistoryFileName = "XFRATE.DAT";
// The history that xfsetup replaced; renaming it back undoes the setup.
inline constexpr std::string_view kHistoryBackupName = "XFRATE.BAK";

// The largest XFRATE.DAT either tool takes for a history: far above any
// they write (a few KiB), so that a larger file is no history and is
// neither read nor copied.
inline constexpr std::int64_t kLargestHistory = std::int64_t{1} << 20;

// Both tools hold the lock of the history's directory (file_lock.h) from
// before they read XFRATE.DAT until they have replaced it. The files are
// named from the run's place, `where` (run_place.h). What reads and
// replaces the history takes that lock, `lock`: while one is held, the
// history is read and replaced in the place where the lock found it, so
// that the file locked is the file replaced; with none (a dry run, a test's
// own load: std::nullopt, said so by the caller) wherever its name leads
// from `where`.
using HistoryLock = std::optional<FileLock::Lock>;

// Fills BestTable and the from-date, and seeds the averages: each column's
// mean stored rate (non-zero rates only, rounded half-to-even) enters
// SpeedTotals as one sample; unused columns take no part. Keeps what the
// file was in the state's loaded_history. Returns when the whole history
// was read and its columns are the run's (by their labels), or the run's
// name more speeds after the history's last column where it holds only
// zeros (their number goes to the state's columns_added, and the save
// records them); otherwise throws a refusal (run_failure.h) whose line tells
// the sysop what is wrong, and the tables must not be saved. What loads
// can be saved again: a from-date that no save would write back as it
// reads (see CanStoreFromDate) is refused, with its line.
void LoadHistory(const RunPlace& where, RatingTables& tables, RunState& state, const HistoryLock& lock);

// Replaces XFRATE.DAT with BestTable, the from-date and the run's columns. The file is replaced
// only once completely written, and only while it is still the file that
// LoadHistory read into `state` (same file, same bytes), so on failure the
// file in place stays, and a refusal says why it was not saved.
void SaveHistory(const RunPlace& where, const RatingTables& tables, const RunState& state, const HistoryLock& lock);
// Throws the refusal that SaveHistory would, as far as the checks before
// its writing can tell (a from-date that can't be written, a file this user
// can't replace, one that another program replaced since the load), and
// writes nothing: for a dry run.
void CheckHistorySave(const RunPlace& where, const RunState& state);

// Opens XFRATE.DAT for writing on channel 1 and writes the history, with a
// SPEEDS line unless the columns have the standard labels; the caller's
// Commit of the channel returned puts it in place. The from-date is written
// bare, or in double quotes when it holds a comma or a line end, or begins
// or ends with a blank or a tab, or begins with a UTF-8 byte-order mark.
// Raises RunFailure ("Illegal function call", before anything is opened)
// for a date that doesn't read back so (see CanStoreFromDate), which
// neither the keyboard nor a loaded history can give.
[[nodiscard]] FieldReader::ChannelGuard WriteHistory(const RunPlace& where, const BestTable& best,
                                                     std::string_view from_date, const SpeedColumns& columns,
                                                     const HistoryLock& lock);

// Whether a written history reads back with exactly this from-date: its
// line as written, read back by the reader's own rules (on channel
// kReadBackChannel), gives it whole. Not for a NUL or a Ctrl-Z, nor for a
// date with a double quote (which quotes can't hold) that also holds a
// comma or a line end, begins with a blank, a tab, a double quote or a
// UTF-8 byte-order mark, or ends with a blank.
bool CanStoreFromDate(std::string_view from_date);

// The names XFRATE.DAT has now (hard links), 0 when it can't be opened. A
// save puts a new file in place of this name only: the others keep the
// old history, and boards that shared it part.
std::uint64_t HistoryLinks(const RunPlace& where);

// Whether XFRATE.DAT exists as a file, and so would be replaced.
bool HistoryExists(const RunPlace& where);

// What an existing XFRATE.DAT holds, for its backup.
enum class OldHistory {
  kNone,          // no XFRATE.DAT file
  kNoRates,       // a history read whole whose rates are all zero: nothing to keep
  kMayHoldRates,  // rates, or a file that isn't read as a history: it may be data
};
// Reads XFRATE.DAT on channel 1, which it leaves free. Throws a refusal for
// an XFRATE.DAT over kLargestHistory, which is no history.
OldHistory InspectHistory(const RunPlace& where);

struct Backup {
  FileSnapshot replaced;  // what XFRATE.DAT was; no file when there was none
  bool written = false;   // XFRATE.BAK was replaced with it
};
// Copies XFRATE.DAT byte for byte to XFRATE.BAK (replacing an older one
// safely), with the history's mode, owner, group and ACL, unless it is a
// history of zero rates, which would take the place of a backup that holds
// some; nothing to do when there is no XFRATE.DAT. Uses channels 1 and 2
// and leaves both free. Raises RunFailure when the copy can't be made, and
// throws a refusal for a file too large to be a history; XFRATE.BAK then
// stays as it was. The new history replaces only what `replaced` is
// (FieldReader::ReplaceOnlyIf).
Backup BackUpHistory(const RunPlace& where, const HistoryLock& lock);
