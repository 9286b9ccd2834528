#include "setup_dialogue.h"

#include <initializer_list>
#include <string>
#include <utility>

#include "config_file_name.h"
#include "console_output.h"
#include "console_writer.h"
#include "field_reader.h"
#include "file_channels.h"
#include "file_lock.h"
#include "history_file.h"
#include "line_editor.h"
#include "rating_tables.h"
#include "run_failure.h"
#include "speed_columns.h"
#include "terminal.h"
#include "test_hook.h"

namespace {

constexpr std::string_view kKeepsOldHistory =
    "XFRATE.DAT exists: it will be replaced and the old one kept as XFRATE.BAK";
constexpr std::string_view kKeepsOldBackup =
    "XFRATE.DAT holds no rates yet: it will be replaced; XFRATE.BAK stays as it is";
// After the message of a failure once files are being written, so that the
// sysop knows what changed and that the history is safe.
constexpr std::string_view kBackupNotWritten = " (XFRATE.BAK not written; XFRATE.DAT unchanged)";
constexpr std::string_view kBackupWritten = " (XFRATE.BAK written; XFRATE.DAT unchanged)";
constexpr std::string_view kHistoryUnchanged = " (XFRATE.DAT unchanged)";

// A path from the file system as console text. Its bytes are in the
// console's own encoding, so they are read as typed text is: on a UTF-8
// console the characters that code page 437 lacks become "?", and control
// bytes stay as the console shows them (as glyphs). One name at a time, as
// each is within the decoder's line length.
std::string ShownPath(std::string_view path) {
  const bool utf8 = ConsoleOutput::Current().charset == ConsoleOutput::Charset::kUtf8;
  std::string shown;
  for (;;) {
    const std::size_t slash = path.find('/');
    shown += LineEditor::DecodeUneditedLine(path.substr(0, slash), utf8);
    if (slash == std::string_view::npos) return shown;
    shown += '/';
    path.remove_prefix(slash + 1);
  }
}

// Setting up elsewhere than where the board's XFRATE.CFG is makes a history
// that no run will read: said before anything is asked. The file is looked
// for as a run of xfrate opens it.
void ShowWhetherXfrateCanRunHere(const RunSettings& settings) {
  const std::string& directory = settings.current_directory;
  try {
    FieldReader::OpenForReading(kFileChannel, settings.place, kConfigFileName);
    FieldReader::Close(kFileChannel);
  } catch (const RunFailure& failure) {
    if (failure.code != FailureCode::kFileNotFound && failure.code != FailureCode::kPathNotFound) return;
    ConsoleWriter::WriteLine(std::string(kConfigFileName) + " is not in " +
                             (directory.empty() ? "the current directory" : ShownPath(directory)) +
                             ": xfrate can't run here");
  }
}

// Which speed columns the new history is for: the standard ones (too many
// to list on the line) or the board's own.
void ShowNewHistorySpeeds(const SpeedColumns& columns) {
  std::string line = "The new XFRATE.DAT is for the ";
  line += HasStandardLabels(columns) ? "standard speeds" : "speeds " + LabelList(columns);
  if (columns.from_speed_file) line += " (from XFRATE.SPD)";
  ConsoleWriter::WriteLine(line);
}

// A history of another user's that this run may not replace is refused
// before the first question, so that no answer is given in vain (the line
// says whose run would do). Whatever else keeps it from being replaced is
// found when it is, as the save checks it anyway.
void RefuseAnotherUsersHistory(const RunPlace& where) {
  try {
    FieldReader::CheckReplaceable(where, kHistoryFileName);
  } catch (const RunFailure& failure) {
    if (failure.detail == FailureDetail::kAnotherUsersFile) throw;
  }
}

// Said before the first question, so that the sysop knows what becomes of
// the old history.
void ShowOldHistoryNotice(const RunPlace& where) {
  switch (InspectHistory(where)) {
    case OldHistory::kNone:
      break;
    case OldHistory::kNoRates:
      ConsoleWriter::WriteLine(kKeepsOldBackup);
      break;
    case OldHistory::kMayHoldRates:
      ConsoleWriter::WriteLine(kKeepsOldHistory);
      break;
  }
}

// A history of more than one name (hard links) keeps the old one under the
// others, and boards that shared it part.
void ShowSharedHistoryNote(const RunPlace& where) {
  const std::uint64_t links = HistoryLinks(where);
  if (links <= 1) return;
  ConsoleWriter::WriteLine("XFRATE.DAT has " + std::to_string(links) +
                           " names (hard links): the new history replaces this one only,");
  ConsoleWriter::WriteLine("and the others keep the old one; boards share a history through symbolic links");
}

// The report's head has room for a from-date of eight characters (MM-DD-YY);
// a longer one pushes the box's right border out.
constexpr std::size_t kDateInTheBox = 8;

void ShowLongDateWarning(std::string_view from_date) {
  if (from_date.size() <= kDateInTheBox) return;
  ConsoleWriter::WriteLine("That date is longer than eight characters: the report's box will not close");
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

void ShowLines(std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) ConsoleWriter::WriteLine(line);
}

void ShowBanner() {
  ShowLines({
      "XFRATE CONFIGURATION PROGRAM  'XFSETUP'",
      "REQUIRED FOR 1ST TIME SETUP OF XFRATE PROGRAM TO PRE-SETUP XFRATE.DAT",
      "",
      "This configuration program is required to setup the history file",
      "XFRATE.DAT in which will accumulate the daily updating of the",
      "CALLERS file, or to start over again. Type  N  to abort",
      "Make SURE your CAPSLOCK key is ON!!!!!",
      "",
  });
}

void ShowDateExplanation() {
  ShowLines({
      "",
      "Enter the Date of the initial CALLERS log file (xx-xx-xx)",
      "(Example: if the 1st date listed in your CALLER file was 04-16-91,",
      "then use that date format to be displayed as when you started",
      "keeping track of the CPS ratings",
      "",
  });
}

// The line-fit rule may move the question below a long date.
void ShowConfirmationQuestion(std::string_view from_date) {
  ConsoleWriter::WriteLine("");
  ConsoleWriter::WritePiece("You selected ");
  ConsoleWriter::WritePiece(from_date);
  ConsoleWriter::WritePiece(" as the beginning date. Correct (Y/N) ");
  ConsoleWriter::EndLine();
}

// The board's speed columns, asked before any question so that a bad
// XFRATE.SPD costs the sysop no answers.
SpeedColumns BoardSpeedColumns(const RunPlace& where) {
  SpeedColumns columns = StandardSpeedColumns();
  ReadSpeedColumns(where, columns);
  return columns;
}

// Returns normally when the operator said no at the go-on question, or when
// the file has been written and committed.
void RunDialogue(const RunSettings& settings) {
  ConsoleWriter::ClearScreen();
  ShowBanner();
  const RunPlace& where = settings.place;
  ShowWhetherXfrateCanRunHere(settings);
  RefuseAnotherUsersHistory(where);
  ShowOldHistoryNotice(where);
  ShowSharedHistoryNote(where);
  const SpeedColumns columns = BoardSpeedColumns(where);
  ShowNewHistorySpeeds(columns);
  if (MeansNo(PromptForText("Continue this SETUP program (Y/N) "))) return;
  std::string from_date;
  do {
    ShowDateExplanation();
    from_date = PromptForText("Enter the 1st date processed (MM-DD-YY) ");
    ShowLongDateWarning(from_date);
    ShowConfirmationQuestion(from_date);
  } while (MeansNo(PromptForText("")));
  WriteInitialHistory(where, from_date, columns, settings.lock_wait);
  ConsoleWriter::WriteLine("PRE-CONFIGURATION OF XFRATE.DAT FILE COMPLETED");
}

// Steps shared by a failure and a break: release the file, then let the
// operator read the screen before it returns to the shell.
void FinishFailureReport() {
  // Nothing half written is committed: the history file stays as it was.
  FieldReader::AbandonAll();
  if (Terminal::IsInteractive()) {
    // Raw mode and the discard come before the line, so that the key that
    // ends the wait is one typed after it was shown, and isn't echoed.
    Terminal::RawMode raw;
    Terminal::DiscardTypedAhead();
    ConsoleWriter::WriteLine("Hit any key to return to system");
    ConsoleWriter::Flush();
    Terminal::ReadKey();
  }
  ConsoleWriter::Flush();
}

// The failure line on the console and, where that may go unseen, on
// standard error too, where `error_line` gives it with the tool's name.
void ReportFailureLine(std::string_view line, std::string_view error_line) {
  ConsoleWriter::EndLine();
  ConsoleWriter::WriteLine(line);
  if (ConsoleOutput::FailureNeedsErrorLine()) ConsoleOutput::WriteErrorLine(error_line);
  FinishFailureReport();
}

void SayWaiting(int seconds) {
  ConsoleOutput::WriteErrorLine(
      "xfsetup: XFRATE.DAT is in use by another run of xfrate or xfsetup; waiting for it (at most " +
      std::to_string(seconds) + " s)");
}

}  // namespace

std::optional<std::string> TakeOneItem(std::string_view line) {
  // A byte-order mark (piped answers from a file saved with one) is passed
  // over like a blank: stored at a line's start, the reads would drop it.
  for (;;) {
    if (!line.empty() && IsBlank(line.front())) {
      line.remove_prefix(1);
    } else if (line.starts_with(FieldReader::kByteOrderMark)) {
      line.remove_prefix(FieldReader::kByteOrderMark.size());
    } else {
      break;
    }
  }
  if (!line.empty() && line.front() == '"') {
    std::size_t close = line.find('"', 1);
    if (close == std::string_view::npos) return std::string(line.substr(1));
    for (char c : line.substr(close + 1)) {
      if (!IsBlank(c)) return std::nullopt;
    }
    return std::string(line.substr(1, close - 1));
  }
  if (line.find(',') != std::string_view::npos) return std::nullopt;
  std::size_t end = line.find_last_not_of(' ');
  return std::string(line.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

bool MeansNo(std::string_view answer) { return !answer.empty() && (answer.front() == 'N' || answer.front() == 'n'); }

std::string PromptForText(std::string_view prompt) {
  for (;;) {
    LineEditor::LineResult typed;
    {
      // Keys typed as soon as the prompt shows belong to the editor.
      Terminal::RawMode raw;
      const std::string shown = std::string(prompt) + "? ";  // at the start of a line
      ConsoleWriter::WriteField(shown);
      ConsoleWriter::Flush();
      TestHook::StopAt("prompt");
      typed = LineEditor::ReadLine(shown);
    }
    if (typed.outcome == LineEditor::LineOutcome::kBreak) throw BreakFailure();
    ConsoleWriter::EndLine();
    if (std::optional<std::string> item = TakeOneItem(typed.text)) return *item;
    ConsoleWriter::EndLine();
    ConsoleWriter::WriteLine("Redo from start");
  }
}

void WriteInitialHistory(const RunPlace& where, std::string_view from_date, const SpeedColumns& columns,
                         const std::optional<std::string>& lock_wait) {
  // Only now, once the date is confirmed, and only until the history is in
  // place: the lock is never held while the operator is being asked.
  const HistoryLock lock =
      FileLock::Acquire(where, kHistoryFileName, lock_wait, SayWaiting, FileLock::kQuietWaitSeconds);
  if (!lock) throw Refused(Explained(Failure(FailureCode::kPermissionDenied, FailureDetail::kInUse)));
  // A history that can't be replaced is said before its backup replaces an
  // older one.
  FieldReader::CheckReplaceable(lock->place);
  Backup backup;
  try {
    backup = BackUpHistory(where, lock);
  } catch (const RunFailure& failure) {
    if (IsRefusal(failure)) throw;  // a file that is no history: its line says so
    throw Refused(Explained(failure) + std::string(kBackupNotWritten));
  }
  try {
    FieldReader::ChannelGuard history = WriteHistory(where, BestTable{}, from_date, columns, lock);
    // The new history replaces only the file that was judged (and copied),
    // or nothing.
    FieldReader::ReplaceOnlyIf(kFileChannel, backup.replaced);
    history.Commit();
  } catch (const RunFailure& failure) {
    throw Refused(Explained(failure) + std::string(backup.written           ? kBackupWritten
                                                   : backup.replaced.exists ? kHistoryUnchanged
                                                                            : std::string_view()));
  }
}

// Both lines are literals: nothing to allocate.
int ReportOutOfMemory() {
  ReportFailureLine(MessageOf(FailureCode::kOutOfStringSpace), "xfsetup: Out of string space");
  return kExitFailure;
}

int RunSetupTool(const RunSettings& settings) {
  try {
    RunDialogue(settings);
    ConsoleWriter::Flush();
    return kExitSuccess;
  } catch (const RunFailure& failure) {
    if (failure.code == FailureCode::kBreak) {
      // "*Break*" stands after the typed text; the report's message line is
      // left out.
      ConsoleWriter::EndLine();
      FinishFailureReport();
    } else {
      const std::string line = Explained(failure);
      ReportFailureLine(line, "xfsetup: " + line);
    }
    return failure.exit_status;
  }
}
