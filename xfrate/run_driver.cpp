#include "run_driver.h"

#include <optional>
#include <string>

#include "bulletin.h"
#include "caller_log_scanner.h"
#include "config_file.h"
#include "console_output.h"
#include "console_writer.h"
#include "drive_hints.h"
#include "field_reader.h"
#include "file_lock.h"
#include "history_file.h"
#include "protocol_legend.h"
#include "rating_report.h"
#include "rating_tables.h"
#include "run_failure.h"
#include "run_notes.h"
#include "speed_columns.h"
#include "system_failure.h"
#include "test_hook.h"
#include "warning.h"

namespace {

constexpr int kRunFailed = 1;

void SayWaiting(int seconds) {
  Warn("XFRATE.DAT is in use by another run of xfrate or xfsetup; waiting for it (at most " + std::to_string(seconds) +
       " s)");
}

// Returns once the history's directory is locked for this run. A wait is
// said once it has lasted a while, or at once under --verbose.
void LockHistory(const RunOptions& options) {
  try {
    if (FileLock::Acquire(kHistoryFileName, options.settings.lock_wait, SayWaiting,
                          options.verbose ? 0 : FileLock::kQuietWaitSeconds)) {
      return;
    }
  } catch (const RunFailure& failure) {
    throw Refused("The XFRATE.DAT File can't be locked: " + Explained(failure) + " (file left as it is)");
  }
  throw Refused("The XFRATE.DAT File is in use by another run of xfrate or xfsetup, which did not end within " +
                std::to_string(FileLock::WaitSeconds(options.settings.lock_wait)) +
                " s (XFRATE_LOCK_WAIT) (file left as it is)");
}

// A report or legend that did not reach standard output whole fails the
// run, after everything else was done (the history saved).
int EndRun(int status) {
  if (const int error = ConsoleOutput::Finish(); error != 0) {
    Warn("the report could not be written whole to standard output: " + SystemFailure::Reason(error));
    return kRunFailed;
  }
  return status;
}

// The notes of a run that stopped before the rating (--verbose): the logs
// are scanned into tables that nothing saves, with the run's columns.
void PrintNotesOfStoppedRun(RunState& state, FilesRead files, StoppedAt stopped_at) {
  RatingTables scratch;
  const ScanReport scan = ScanCallerLogs(scratch, state, ScanDetail::kEverything);
  WarnAboutUnreadLogs(state, scan);
  files.stopped_at = stopped_at;
  PrintFileStatistics(state, files, scan, LegendReport{});
}

// Nothing of the run's text reaches standard output; its failure lines go
// to standard error instead.
void QuietConsole() {
  ConsoleOutput::Settings settings = ConsoleOutput::Current();
  settings.quiet = true;
  ConsoleOutput::Configure(settings);
}

// A bulletin that can't be replaced stops the run before anything is
// scanned for it.
std::optional<RunFailure> BulletinRefusal(const RunOptions& options, const RunState& state) {
  if (!options.bulletin) return std::nullopt;
  try {
    CheckBulletin(*options.bulletin, state);
  } catch (const RunFailure& refusal) {
    if (!IsRefusal(refusal)) throw;
    return refusal;
  }
  return std::nullopt;
}

// The end of a run that went through: the bulletin, last of all (a dry run
// checks it again instead). The console is finished by then, so a failure
// is said on standard error alone.
int PublishBulletin(const RunOptions& options, const RunState& state) {
  const std::string report = ConsoleOutput::TakeCopy();
  try {
    if (options.dry_run) {
      CheckBulletin(*options.bulletin, state);
    } else {
      WriteBulletin(*options.bulletin, state, report);
    }
  } catch (const RunFailure& refusal) {
    if (!IsRefusal(refusal)) throw;
    Warn(refusal.line);
    return refusal.exit_status;
  }
  return 0;
}

// A dry run checks what the save would refuse, and saves nothing.
void SaveHistoryUnlessDry(const RatingTables& tables, const RunState& state, const RunOptions& options) {
  if (options.dry_run) {
    CheckHistorySave(state);
  } else {
    SaveHistory(tables, state);
  }
}

int StoredRates(const BestTable& best) {
  int stored = 0;
  for (const auto& column : best.rate) {
    for (const std::int32_t rate : column) stored += rate != 0 ? 1 : 0;
  }
  return stored;
}

}  // namespace

int RunRatingTool(const RunOptions& options) {
  RatingTables tables;
  RunState state;
  state.version = kVersion;
  state.version_date = kVersionDate;

  if (options.quiet) QuietConsole();
  if (options.bulletin) ConsoleOutput::StartCopy();
  ConsoleWriter::ClearScreen();
  // After the clear, which would take it off a terminal's screen.
  if (options.dry_run) Warn("a dry run: no lock is taken and no file is written");
  if (const std::optional<RunFailure>& refusal = options.identity.refusal) {
    ReportFailure(refusal->line);
    return EndRun(refusal->exit_status);
  }
  if (options.verbose) {
    if (const std::string user = RunIdentity::RunningAs(options.identity); !user.empty()) Warn(user);
  }
  FilesRead files;
  try {
    files.log_slots = ReadConfiguration(state);
  } catch (const RunFailure& failure) {
    ReportFailure(failure.code == FailureCode::kUtf16Text ? Utf16Refusal("The XFRATE.CFG File")
                                                          : std::string(kMissingConfigLine));
    if (options.verbose) PrintMissingConfiguration(failure);
    return EndRun(kRunFailed);
  }
  try {
    RefuseUtf16ProtocolFile(state);
  } catch (const RunFailure& refusal) {
    if (!IsRefusal(refusal)) throw;
    ReportFailure(refusal.line);
    return EndRun(refusal.exit_status);
  }
  try {
    ReadSpeedColumns(state.speed_columns);
  } catch (const RunFailure& refusal) {
    if (!IsRefusal(refusal)) throw;
    ReportFailure(refusal.line);
    if (options.verbose) {
      state.speed_columns = StandardSpeedColumns();
      PrintNotesOfStoppedRun(state, files, StoppedAt::kSpeedFile);
    }
    return EndRun(refusal.exit_status);
  }
  if (const std::optional<RunFailure> refusal = BulletinRefusal(options, state)) {
    ReportFailure(refusal->line);
    return EndRun(refusal->exit_status);
  }
  WarnAboutUnmappedDrives(state);

  PrintTitle(state);
  // One run at a time, from the load to the save; and a history that was
  // not read whole is never written back.
  try {
    if (!options.dry_run) LockHistory(options);
    LoadHistory(tables, state);
  } catch (const RunFailure& refusal) {
    if (!IsRefusal(refusal)) throw;
    ReportFailure(refusal.line);
    FileLock::Release();
    if (options.verbose) PrintNotesOfStoppedRun(state, files, StoppedAt::kHistory);
    return EndRun(refusal.exit_status);
  }
  TestHook::StopAt("history-loaded");
  files.stored_rates = StoredRates(tables.best);
  const ScanReport scan =
      ScanCallerLogs(tables, state, options.verbose ? ScanDetail::kEverything : ScanDetail::kProblems);
  try {
    RefuseUtf16Log(state, scan);
  } catch (const RunFailure& refusal) {
    if (!IsRefusal(refusal)) throw;
    ReportFailure(refusal.line);
    return EndRun(refusal.exit_status);
  }
  PrintRatingReport(tables, state);
  // A history not saved fails the run, which still ends with its legend.
  std::optional<RunFailure> not_saved;
  try {
    SaveHistoryUnlessDry(tables, state, options);
  } catch (const RunFailure& refusal) {
    if (!IsRefusal(refusal)) throw;
    not_saved = refusal;
  }
  FileLock::Release();
  if (not_saved) ReportFailure(not_saved->line);
  const LegendReport legend = PrintProtocolLegend(state);

  // Notes that would split the box on a terminal wait until here.
  WarnAboutUnreadFiles(state, scan, legend);
  // Not a fault (a snapshot made with hard links stays as it was): said to
  // a sysop who watches, and cron mails nothing for it.
  if (options.verbose || ConsoleOutput::ErrorIsTerminal()) NoteSharedHistory(state);
  const bool some_log_read = CheckSomeLogWasRead(scan);
  if (options.verbose) PrintFileStatistics(state, files, scan, legend);
  if (not_saved) return EndRun(not_saved->exit_status);
  const int status = EndRun(some_log_read ? 0 : kRunFailed);
  if (status != 0 || !options.bulletin) return status;
  return PublishBulletin(options, state);
}
