#include "history_file.h"

#include <optional>

#include "dos_path.h"
#include "field_reader.h"
#include "file_access.h"
#include "file_channels.h"
#include "file_lock.h"
#include "item_line.h"
#include "number_text.h"
#include "quoted_excerpt.h"
#include "run_failure.h"

namespace {

constexpr int kStoredRates = kSpeedColumnCount * kProtocolRowCount;
// The second channel, free whenever a history is written.
constexpr FieldReader::FileChannel kBackupChannel = kLogChannel;

constexpr std::string_view kLeftAsItIs = " (file left as it is)";

// --- the from-date in the file ----------------------------------------------

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// An unquoted item ends at a comma or a line end and loses the blanks and
// tabs at its start and the blanks at its end; one that begins with a
// double quote is read as quoted.
bool ReadsBackBare(std::string_view date) {
  if (date.find_first_of(",\r\n") != std::string_view::npos) return false;
  // A byte-order mark that starts a line is passed over by every read.
  if (date.starts_with(FieldReader::kByteOrderMark)) return false;
  return date.empty() || (!IsBlankOrTab(date.front()) && date.front() != '"' && date.back() != ' ');
}

// A tab at the end would stay in an unquoted item, but gets quotes too, so
// that an editor's trimming of line ends can't take it.
bool NeedsQuotes(std::string_view date) { return !ReadsBackBare(date) || (!date.empty() && date.back() == '\t'); }

// The form a save writes: in double quotes where a bare date would not read
// back; bare when it holds a double quote, which quotes can't hold (items
// have no escape).
std::string WrittenForm(std::string_view date) {
  if (date.find('"') == std::string_view::npos && NeedsQuotes(date)) return InDoubleQuotes(date);
  return std::string(date);
}

// Whether `line`, as the date's line of a history, reads back as `date`
// by the item rules (at the start of a line after the first, where the
// date's line is, so that what would mark a file's start is text): the one
// test of the written form, whatever would make it read otherwise (a NUL,
// a Ctrl-Z, a double quote where quotes would be needed).
bool ReadsBackAs(std::string_view line, std::string_view date) {
  const std::string bytes = "\r\n" + std::string(line) + "\r\n";
  try {
    FieldReader::OpenOnBytes(kReadBackChannel, bytes, bytes.size());
    const FieldReader::ChannelGuard read_back(kReadBackChannel);
    FieldReader::ReadLine(kReadBackChannel);
    return FieldReader::ReadText(kReadBackChannel) == date && FieldReader::AtEnd(kReadBackChannel);
  } catch (const RunFailure&) {
    return false;
  }
}

// The last line of the file for `date`, or nothing when it would not read
// back as it is.
std::optional<std::string> FromDateLine(std::string_view date) {
  std::string line = WrittenForm(date);
  if (!ReadsBackAs(line, date)) return std::nullopt;
  return line;
}

// --- where the history is --------------------------------------------------

// Where the lock found it, or by its name from `where` (history_file.h).
[[nodiscard]] FieldReader::ChannelGuard OpenHistoryForReading(const RunPlace& where, const HistoryLock& lock) {
  if (lock) {
    FieldReader::OpenForReading(kFileChannel, lock->place);
  } else {
    FieldReader::OpenForReading(kFileChannel, where, kHistoryFileName);
  }
  return FieldReader::ChannelGuard(kFileChannel);
}

[[nodiscard]] FieldReader::ChannelGuard OpenHistoryForWriting(const RunPlace& where, const HistoryLock& lock) {
  if (lock) {
    FieldReader::OpenForWriting(kFileChannel, lock->place);
  } else {
    FieldReader::OpenForWriting(kFileChannel, where, kHistoryFileName);
  }
  return FieldReader::ChannelGuard(kFileChannel);
}

// --- loading --------------------------------------------------------------

// How far loading got, for the line that says where it stopped.
struct Progress {
  int rates_read = 0;
  bool date_read = false;
};

// Where the from-date's item begins in the file (FieldReader::Offset).
using DateOffset = std::uint64_t;

std::string OpenProblem(const RunFailure& failure) {
  if (failure.code == FailureCode::kFileNotFound) {
    return "The XFRATE.DAT File was not found in current path; xfsetup creates it";
  }
  return "The XFRATE.DAT File can't be opened: " + Explained(failure);
}

std::string RateNumber(int rates_read) {
  return "rate " + std::to_string(rates_read + 1) + " of " + std::to_string(kStoredRates);
}

std::string ReadProblem(const RunFailure& failure, const Progress& progress) {
  const bool at_date = progress.rates_read == kStoredRates;
  std::string problem;
  if (failure.code == FailureCode::kUtf16Text) {
    problem = Utf16Refusal("The XFRATE.DAT File");
  } else if (failure.code == FailureCode::kInputPastEnd) {
    problem = at_date ? "The XFRATE.DAT File is incomplete: its from-date is missing"
                      : "The XFRATE.DAT File is incomplete: it ends after " + std::to_string(progress.rates_read) +
                            " of its " + std::to_string(kStoredRates) + " rates";
  } else {
    const std::string where = progress.date_read ? "after its from-date"
                              : at_date          ? "at its from-date"
                                                 : "at " + RateNumber(progress.rates_read);
    problem = "The XFRATE.DAT File can't be read " + where + ": " + std::string(failure.message);
  }
  return problem + std::string(kLeftAsItIs);
}

// Every non-zero stored rate is a sample; the column's mean of them then
// counts as one sample of the run's averages.
void SeedAverages(RatingTables& tables) {
  for (int column = 1; column <= kSpeedColumnCount; ++column) {
    std::int64_t& total = tables.totals.At(column);
    std::int64_t& count = tables.counts.At(column);
    if (total != 0 && count != 0) {
      total = NumberText::RoundQuotientHalfEven(total, count);
      count = 1;
    }
  }
}

// An item where a rate belongs that holds no number at all: the file is not
// a history (a text or binary file put in its place), whatever its length.
std::int32_t ReadRate(const Progress& progress) {
  const std::string text = FieldReader::ReadIntegerText(kFileChannel);
  if (!NumberText::StartsWithNumber(text)) {
    throw Refused("The XFRATE.DAT File can't be read at " + RateNumber(progress.rates_read) +
                  ": it holds no number there" + std::string(kLeftAsItIs));
  }
  return NumberText::RoundHalfEven(NumberText::ParseValue(text));
}

// Only the columns in use take part in the averages.
void ReadRates(RatingTables& tables, const SpeedColumns& columns, Progress& progress) {
  for (int row = 1; row <= kProtocolRowCount; ++row) {
    for (int column = 1; column <= kSpeedColumnCount; ++column) {
      tables.best.At(column, row) = ReadRate(progress);
      ++progress.rates_read;
    }
    for (int column = 1; column <= kSpeedColumnCount; ++column) {
      const std::int32_t rate = tables.best.At(column, row);
      if (rate == 0 || !ColumnInUse(columns, column)) continue;
      tables.totals.At(column) += rate;
      tables.counts.At(column) += 1;
    }
  }
}

// "SPEEDS" and nine commas and labels of up to seven characters.
constexpr std::size_t kLongestSpeedsLine = 6 + kSpeedColumnCount * 8;

// What a line after the from-date may be.
enum class LineAfterDate { kBlank, kSpeeds, kOther };

LineAfterDate ClassifyLineAfterDate(std::string_view line) {
  if (line.find_first_not_of(" \t\r\n") == std::string_view::npos) return LineAfterDate::kBlank;
  if (IsSpeedsLine(line)) return LineAfterDate::kSpeeds;
  return LineAfterDate::kOther;
}

// Text after the from-date: one item too many somewhere (a stray number or
// comma moves every later item by one, so the real date comes after the one
// read), or a date that was cut at a comma. `line` is the line it was found
// on, after the SPEEDS line `speeds_line` if there was one.
std::string StrayProblem(std::string_view line, std::string_view speeds_line, std::string_view from_date) {
  const bool after_speeds = !speeds_line.empty();
  return "The XFRATE.DAT File holds more than " + std::to_string(kStoredRates) + " rates" +
         (after_speeds ? ", a from-date and a SPEEDS line" : " and a from-date") + ": after " +
         QuotedExcerpt(after_speeds ? speeds_line : from_date) + " comes " + QuotedExcerpt(line) +
         std::string(kLeftAsItIs);
}

// A SPEEDS line that names no set of columns XFRATE.SPD could give.
std::string BadSpeedsLineProblem(std::string_view line) {
  return "The XFRATE.DAT File has a bad SPEEDS line after its from-date: " + QuotedExcerpt(line, kLongestSpeedsLine) +
         std::string(kLeftAsItIs);
}

// Reads to the end of the file, which holds nothing more of a history than
// the SPEEDS line of its columns; without one they are the standard nine.
SpeedColumns ReadPastDate(std::string_view from_date) {
  SpeedColumns columns = StandardSpeedColumns();
  std::string speeds_line;
  for (;;) {
    std::string_view line;
    try {
      line = FieldReader::ReadLine(kFileChannel);
    } catch (const RunFailure& failure) {
      if (failure.code == FailureCode::kInputPastEnd) return columns;
      throw;
    }
    switch (ClassifyLineAfterDate(line)) {
      case LineAfterDate::kBlank:
        break;
      case LineAfterDate::kSpeeds: {
        if (!speeds_line.empty()) throw Refused(StrayProblem(line, speeds_line, from_date));
        std::optional<SpeedColumns> named = ColumnsFromSpeedsLine(line);
        if (!named) throw Refused(BadSpeedsLineProblem(line));
        columns = *named;
        speeds_line = line;
        break;
      }
      case LineAfterDate::kOther:
        throw Refused(StrayProblem(line, speeds_line, from_date));
    }
  }
}

std::string SpeedsPhrase(const SpeedColumns& columns) {
  return (HasStandardLabels(columns) ? "the standard speeds " : "the speeds ") + LabelList(columns);
}

// The rates would be credited to other speeds than they were found at.
// `why` says more about the difference, when there is more to say.
std::string MismatchProblem(const SpeedColumns& history, const SpeedColumns& run, std::string_view why = {}) {
  const std::string run_side = run.from_speed_file ? "XFRATE.SPD names " + SpeedsPhrase(run)
                                                   : "there is no XFRATE.SPD, which means " + SpeedsPhrase(run);
  return "The XFRATE.DAT File holds rates for " + SpeedsPhrase(history) + ", but " + run_side + std::string(why) +
         std::string(kLeftAsItIs) +
         ": put XFRATE.SPD back as it was, or start a new history with xfsetup, which keeps this one as XFRATE.BAK";
}

// The first of the columns that the run adds to the history's that holds a
// rate, or 0 when they hold only zeros.
int FirstAddedColumnWithRates(const BestTable& best, const SpeedColumns& history, const SpeedColumns& run) {
  for (int column = ColumnsInUse(history) + 1; column <= ColumnsInUse(run); ++column) {
    for (int row = 1; row <= kProtocolRowCount; ++row) {
      if (best.At(column, row) != 0) return column;
    }
  }
  return 0;
}

// The history's columns against the run's: the same speeds, or the run's
// columns name more speeds after the history's last column, where it holds
// only zeros (speeds the board took up later), which the save then records.
// Throws a refusal when the history can't be used.
void CheckHistoryColumns(const SpeedColumns& history, const BestTable& best, RunState& state) {
  const SpeedColumns& run = state.speed_columns;
  if (SameLabels(history, run)) return;
  if (!ExtendsLabels(run, history)) throw Refused(MismatchProblem(history, run));
  if (const int column = FirstAddedColumnWithRates(best, history, run); column != 0) {
    const std::string label = run.column[static_cast<std::size_t>(column - 1)].label;
    throw Refused(MismatchProblem(
        history, run,
        ", and the history holds rates in column " + std::to_string(column) + ", which is for " + label + " now"));
  }
  state.columns_added = ColumnsInUse(run) - ColumnsInUse(history);
}

// Reads the history open on the file channel, its own columns into
// `history_columns`; throws a refusal telling why it can't be read.
DateOffset ReadOpenHistory(RatingTables& tables, RunState& state, SpeedColumns& history_columns) {
  Progress progress;
  DateOffset date_offset = 0;
  try {
    ReadRates(tables, state.speed_columns, progress);
    SeedAverages(tables);
    date_offset = FieldReader::Offset(kFileChannel);
    state.from_date = FieldReader::ReadText(kFileChannel);
    progress.date_read = true;
    history_columns = ReadPastDate(state.from_date);
  } catch (const RunFailure& failure) {
    if (IsRefusal(failure)) throw;  // what the file holds, said already
    throw Refused(ReadProblem(failure, progress));
  }
  return date_offset;
}

// The line of the history that the from-date at `date_offset` stands on,
// read again for the problem line; 0 when it can't be read again.
int DateLine(const RunPlace& where, DateOffset date_offset, const HistoryLock& lock) {
  try {
    const FieldReader::ChannelGuard history = OpenHistoryForReading(where, lock);
    return LineOfItem(kFileChannel, date_offset);
  } catch (const RunFailure&) {
    return 0;
  }
}

// A from-date that no save could write back so that it reads the same
// would fail every save, every night: refused before anything is rated,
// with where it is. What the reads let through is a date that begins with
// a byte-order mark (which editors don't show) behind a blank, and holds a
// double quote: said, since the sysop can't see it.
void RefuseDateThatCantBeSaved(const RunPlace& where, std::string_view from_date, DateOffset date_offset,
                               const HistoryLock& lock) {
  if (CanStoreFromDate(from_date)) return;
  const int line = DateLine(where, date_offset, lock);
  const std::string date = line > 0 ? "its from-date on line " + std::to_string(line) : "its from-date";
  const std::string what =
      from_date.starts_with(FieldReader::kByteOrderMark) && from_date.find('"') != std::string_view::npos
          ? " begins with a byte-order mark, which editors don't show, and holds a double quote: no save can "
            "write both back"
          : " would not read back the same once saved";
  throw Refused("The XFRATE.DAT File can't be saved again as it was read: " + date + what + std::string(kLeftAsItIs) +
                ": retype " + (line > 0 ? "that line" : "it") +
                ", or start a new history with xfsetup, which keeps this one as XFRATE.BAK");
}

// A file over the largest history's size is none, whatever it holds.
void RefuseIfTooLarge(const FileSnapshot& snapshot) {
  if (snapshot.size <= kLargestHistory) return;
  throw Refused("The XFRATE.DAT File is not a history: it is " + std::to_string(snapshot.size) +
                " bytes long, and a history is never over 1 MiB" + std::string(kLeftAsItIs));
}

// --- the backup -----------------------------------------------------------

std::string HistoryPath(const RunPlace& where) { return DosPath::MapToLocal(where, kHistoryFileName); }

bool HoldsARate(const BestTable& best) {
  for (const auto& column : best.rate) {
    for (const std::int32_t rate : column) {
      if (rate != 0) return true;
    }
  }
  return false;
}

// What the file open on the file channel, of which `snapshot` was taken,
// holds as an old history. Throws a refusal for one too large to be one.
OldHistory ContentOfOpenHistory(const FileSnapshot& snapshot) {
  RefuseIfTooLarge(snapshot);
  RatingTables tables;
  RunState state;
  SpeedColumns history_columns;
  // Whatever its columns: a history of zeros holds nothing to keep.
  try {
    ReadOpenHistory(tables, state, history_columns);
  } catch (const RunFailure&) {
    return OldHistory::kMayHoldRates;
  }
  return HoldsARate(tables.best) ? OldHistory::kMayHoldRates : OldHistory::kNoRates;
}

}  // namespace

void LoadHistory(const RunPlace& where, RatingTables& tables, RunState& state, const HistoryLock& lock) {
  SpeedColumns history_columns;
  DateOffset date_offset = 0;
  {
    FieldReader::ChannelGuard history;
    try {
      history = OpenHistoryForReading(where, lock);
      state.loaded_history = FieldReader::Snapshot(kFileChannel);
    } catch (const RunFailure& failure) {
      throw Refused(OpenProblem(failure));
    }
    RefuseIfTooLarge(*state.loaded_history);
    date_offset = ReadOpenHistory(tables, state, history_columns);
  }
  RefuseDateThatCantBeSaved(where, state.from_date, date_offset, lock);
  CheckHistoryColumns(history_columns, tables.best, state);
}

bool CanStoreFromDate(std::string_view from_date) { return FromDateLine(from_date).has_value(); }

FieldReader::ChannelGuard WriteHistory(const RunPlace& where, const BestTable& best, std::string_view from_date,
                                       const SpeedColumns& columns, const HistoryLock& lock) {
  const std::optional<std::string> date_line = FromDateLine(from_date);
  if (!date_line) RaiseFailure(FailureCode::kIllegalFunctionCall);
  FieldReader::ChannelGuard history = OpenHistoryForWriting(where, lock);
  // Not every setup writes a backup, so what a killed one left of it goes
  // with the next save of the history.
  FieldReader::SweepStaleTemporaries(where, kHistoryBackupName);
  for (int row = 1; row <= kProtocolRowCount; ++row) {
    for (int column = 1; column <= kSpeedColumnCount; ++column) {
      FieldReader::WriteText(kFileChannel, NumberText::FormatFree(best.At(column, row)));
    }
    FieldReader::WriteLineEnd(kFileChannel);
  }
  FieldReader::WriteText(kFileChannel, *date_line);
  FieldReader::WriteLineEnd(kFileChannel);
  if (!HasStandardLabels(columns)) {
    FieldReader::WriteText(kFileChannel, SpeedsLine(columns));
    FieldReader::WriteLineEnd(kFileChannel);
  }
  return history;
}

namespace {

RunFailure NotSaved(const RunFailure& failure) {
  if (failure.detail == FailureDetail::kChangedMeanwhile) {
    return Refused(
        "The XFRATE.DAT File was replaced or changed by another program during this run; "
        "this run's rates were not saved, and it keeps the newer content");
  }
  return Refused("The XFRATE.DAT File could not be saved: " + Explained(failure) + "; it keeps its previous content");
}

}  // namespace

void SaveHistory(const RunPlace& where, const RatingTables& tables, const RunState& state, const HistoryLock& lock) {
  try {
    FieldReader::ChannelGuard history = WriteHistory(where, tables.best, state.from_date, state.speed_columns, lock);
    if (state.loaded_history) FieldReader::ReplaceOnlyIf(kFileChannel, *state.loaded_history);
    history.Commit();
  } catch (const RunFailure& failure) {
    throw NotSaved(failure);
  }
}

void CheckHistorySave(const RunPlace& where, const RunState& state) {
  try {
    if (!FromDateLine(state.from_date)) RaiseFailure(FailureCode::kIllegalFunctionCall);
    FieldReader::CheckReplaceable(where, kHistoryFileName);
    if (state.loaded_history && !FieldReader::StillInPlace(where, kHistoryFileName, *state.loaded_history)) {
      RaiseFailure(FailureCode::kPermissionDenied, FailureDetail::kChangedMeanwhile);
    }
  } catch (const RunFailure& failure) {
    throw NotSaved(failure);
  }
}

std::uint64_t HistoryLinks(const RunPlace& where) {
  try {
    FieldReader::OpenForReading(kFileChannel, where, kHistoryFileName);
    const FieldReader::ChannelGuard history(kFileChannel);
    return FieldReader::Snapshot(kFileChannel).links;
  } catch (const RunFailure&) {
    return 0;
  }
}

bool HistoryExists(const RunPlace& where) { return FileAccess::IsPlainFile(where, HistoryPath(where)); }

OldHistory InspectHistory(const RunPlace& where) {
  if (!HistoryExists(where)) return OldHistory::kNone;
  try {
    FieldReader::OpenForReading(kFileChannel, where, kHistoryFileName);
    const FieldReader::ChannelGuard history(kFileChannel);
    return ContentOfOpenHistory(FieldReader::Snapshot(kFileChannel));
  } catch (const RunFailure& failure) {
    // A file far too large to be a history is refused before anything is
    // asked.
    if (IsRefusal(failure)) throw;
    // Not readable here: the backup will say why, or keep it.
    return OldHistory::kMayHoldRates;
  }
}

Backup BackUpHistory(const RunPlace& where, const HistoryLock& lock) {
  // Nothing to keep; a directory in its place fails when it is replaced.
  if (!HistoryExists(where)) return {};
  const FieldReader::ChannelGuard history = OpenHistoryForReading(where, lock);
  Backup backup;
  backup.replaced = FieldReader::Snapshot(kFileChannel);
  // A history of zeros leaves XFRATE.BAK as it is, so that a second setup
  // never puts the first one's empty history over the real one.
  if (ContentOfOpenHistory(backup.replaced) == OldHistory::kNoRates) return backup;
  // The backup is the old history: from its first byte it has the
  // history's access (mode, owner, group, ACL), never more, so that
  // renaming it back restores XFRATE.DAT as it was. While XFRATE.DAT is
  // open, a backup name that leads to it (a link) is refused as a file
  // already open.
  FieldReader::OpenForWritingLike(kBackupChannel, where, kHistoryBackupName, kFileChannel);
  FieldReader::ChannelGuard copy(kBackupChannel);
  FieldReader::CopyAll(kFileChannel, kBackupChannel);
  copy.Commit();
  backup.written = true;
  return backup;
}
