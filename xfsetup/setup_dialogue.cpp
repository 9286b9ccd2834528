#include "setup_dialogue.h"

#include <initializer_list>
#include <new>
#include <string>
#include <utility>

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

namespace {

constexpr std::string_view kKeepsOldHistory =
    "XFRATE.DAT exists: it will be replaced and the old one kept as XFRATE.BAK";
// After the message of a failed backup, so that the sysop knows which file
// it was about and that the history is safe.
constexpr std::string_view kBackupNotWritten = " (XFRATE.BAK not written; XFRATE.DAT unchanged)";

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
SpeedColumns BoardSpeedColumns() {
  SpeedColumns columns = StandardSpeedColumns();
  if (std::string problem = ReadSpeedColumns(columns); !problem.empty()) throw SpeedFileProblem{std::move(problem)};
  return columns;
}

// Returns normally when the operator said no at the go-on question, or when
// the file has been written and committed.
void RunDialogue() {
  ConsoleWriter::ClearScreen();
  ShowBanner();
  if (HistoryExists()) ConsoleWriter::WriteLine(kKeepsOldHistory);
  const SpeedColumns columns = BoardSpeedColumns();
  if (MeansNo(PromptForText("Continue this SETUP program (Y/N) "))) return;
  std::string from_date;
  do {
    ShowDateExplanation();
    from_date = PromptForText("Enter the 1st date processed (MM-DD-YY) ");
    ShowConfirmationQuestion(from_date);
  } while (MeansNo(PromptForText("")));
  WriteInitialHistory(from_date, columns);
  ConsoleWriter::WriteLine("PRE-CONFIGURATION OF XFRATE.DAT FILE COMPLETED");
  // The completion line is out before the file is committed, so a failure
  // to commit is reported after it.
  ConsoleWriter::Flush();
  FieldReader::CloseAll();
  FileLock::Release();
}

// Steps shared by a failure and a break: release the file, then let the
// operator read the screen before it returns to the shell.
void FinishFailureReport() {
  // Nothing half written is committed: the history file stays as it was.
  FieldReader::AbandonAll();
  FileLock::Release();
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

// The message, the reason for a refusal in parentheses, then `note`.
int ReportFailure(std::string_view message, std::string_view detail = {}, std::string_view note = {}) {
  ConsoleWriter::EndLine();
  if (detail.empty() && note.empty()) {
    ConsoleWriter::WriteLine(message);  // without allocating: also for memory that ran out
  } else {
    ConsoleWriter::WriteLine(std::string(message) + (detail.empty() ? "" : " (" + std::string(detail) + ")") +
                             std::string(note));
  }
  FinishFailureReport();
  return kExitFailure;
}

void SayWaiting(int seconds) {
  ConsoleOutput::WriteErrorLine(
      "xfsetup: XFRATE.DAT is in use by another run of xfrate or xfsetup; waiting for it (at most " +
      std::to_string(seconds) + " s)");
}

}  // namespace

std::optional<std::string> TakeOneItem(std::string_view line) {
  std::size_t start = 0;
  while (start < line.size() && IsBlank(line[start])) ++start;
  line.remove_prefix(start);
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
      typed = LineEditor::ReadLine(shown);
    }
    if (typed.outcome == LineEditor::LineOutcome::kBreak) throw BreakRequest{};
    ConsoleWriter::EndLine();
    if (std::optional<std::string> item = TakeOneItem(typed.text)) return *item;
    ConsoleWriter::EndLine();
    ConsoleWriter::WriteLine("Redo from start");
  }
}

void WriteInitialHistory(std::string_view from_date, const SpeedColumns& columns) {
  // Only now, once the date is confirmed: the lock is never held while the
  // operator is being asked.
  if (!FileLock::Acquire(kHistoryFileName, SayWaiting)) {
    RaiseFailure(FailureMessage::kPermissionDenied, FailureDetail::kInUse);
  }
  // A history that can't be replaced is said before its backup replaces an
  // older one.
  FieldReader::CheckReplaceable(kHistoryFileName);
  FileReplace::Snapshot backed_up;
  try {
    backed_up = BackUpHistory();
  } catch (const RunFailure& failure) {
    throw BackupFailure{failure.message, failure.detail};
  }
  WriteHistory(BestTable{}, from_date, columns);
  // What was kept as XFRATE.BAK is what the new history replaces, or nothing.
  FieldReader::ReplaceOnlyIf(kFileChannel, backed_up);
}

int ReportOutOfMemory() { return ReportFailure(FailureMessage::kOutOfStringSpace); }

int RunSetupTool() {
  try {
    RunDialogue();
    ConsoleWriter::Flush();
    return kExitSuccess;
  } catch (const RunFailure& failure) {
    return ReportFailure(failure.message, failure.detail);
  } catch (const BackupFailure& failure) {
    return ReportFailure(failure.message, failure.detail, kBackupNotWritten);
  } catch (const SpeedFileProblem& problem) {
    return ReportFailure(problem.line);
  } catch (const std::bad_alloc&) {
    return ReportOutOfMemory();
  } catch (const BreakRequest&) {
    // "*Break*" stands after the typed text; the report's message line is
    // left out.
    ConsoleWriter::EndLine();
    FinishFailureReport();
    return kExitBreak;
  }
}
