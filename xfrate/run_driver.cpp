#include "run_driver.h"

#include <chrono>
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
#include "web_page.h"

namespace {

constexpr int kRunFailed = 1;

void SayWaiting(int seconds) {
  Warn("XFRATE.DAT is in use by another run of xfrate or xfsetup; waiting for it (at most " + std::to_string(seconds) +
       " s)");
}

// The lock of the history's directory for this run. A wait is said once
// it has lasted a while, or at once under --verbose.
HistoryLock LockHistory(const RunOptions& options) {
  try {
    HistoryLock lock = FileLock::Acquire(options.settings.place, kHistoryFileName, options.settings.lock_wait,
                                         SayWaiting, options.verbose ? 0 : FileLock::kQuietWaitSeconds);
    if (lock) return lock;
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

// Nothing of the run's text reaches standard output; its failure lines go
// to standard error instead.
void QuietConsole() {
  ConsoleOutput::Settings settings = ConsoleOutput::Current();
  settings.quiet = true;
  ConsoleOutput::Configure(settings);
}

int StoredRates(const BestTable& best) {
  int stored = 0;
  for (const auto& column : best.rate) {
    for (const std::int32_t rate : column) stored += rate != 0 ? 1 : 0;
  }
  return stored;
}

// How far a run has got, which decides how a failure that stops it is told.
enum class Phase {
  kStart,          // the console and the run's identity
  kConfiguration,  // XFRATE.CFG, which names every other file
  kChecks,         // the protocol file's encoding, the bulletin's place
  kSpeedFile,      // XFRATE.SPD
  kHistory,        // the lock and XFRATE.DAT
  kRating,         // the scan, the report, the save, the legend and the notes
  kBulletin,       // the bulletin and the page, once the console has finished
};

struct Run {
  const RunOptions& options;
  const RunPlace& where;  // the settings' place, where every name leads from
  Phase phase = Phase::kStart;
  RatingTables tables = {};
  RunState state = {};
  FilesRead files = {};
  // From before the history is read until it is saved; none in a dry run.
  HistoryLock lock = std::nullopt;
  // For the page: the averages' samples the history gave, before the scan
  // added this run's transfers, and the legend as it was shown.
  SpeedCounts loaded_counts = {};
  LegendReport legend = {};
};

void StartRun(Run& run) {
  const RunOptions& options = run.options;
  run.state.version = kVersion;
  run.state.version_date = kVersionDate;
  if (options.quiet) QuietConsole();
  ConsoleOutput::UseColour(options.colour != ColourCodes::Mode::kNone);
  if (options.bulletin) ConsoleOutput::StartCopy(options.colour);
  ConsoleWriter::ClearScreen();
  // After the clear, which would take it off a terminal's screen.
  if (options.dry_run) Warn("a dry run: no lock is taken and no file is written");
  if (options.identity.refusal) throw *options.identity.refusal;
  if (options.verbose) {
    if (const std::string user = RunIdentity::RunningAs(options.identity); !user.empty()) Warn(user);
  }
}

// Everything that can stop the run before its title: XFRATE.CFG, a
// protocol file saved as UTF-16, XFRATE.SPD and a bulletin that can't be
// replaced (before anything is scanned for it).
void ReadRunFiles(Run& run) {
  run.phase = Phase::kConfiguration;
  run.files.log_slots = ReadConfiguration(run.where, run.state);
  run.phase = Phase::kChecks;
  RefuseUtf16ProtocolFile(run.where, run.state);
  run.phase = Phase::kSpeedFile;
  ReadSpeedColumns(run.where, run.state.speed_columns);
  run.phase = Phase::kChecks;
  if (run.options.bulletin) CheckBulletin(run.where, *run.options.bulletin, run.state);
  if (run.options.html) CheckPage(run.where, *run.options.html, run.state, run.options.bulletin);
}

// One run at a time, from the load to the save; and a history that was not
// read whole is never written back.
void LoadLockedHistory(Run& run) {
  run.phase = Phase::kHistory;
  if (!run.options.dry_run) run.lock = LockHistory(run.options);
  LoadHistory(run.where, run.tables, run.state, run.lock);
  TestHook::StopAt("history-loaded");
  run.files.stored_rates = StoredRates(run.tables.best);
  run.loaded_counts = run.tables.counts;
}

ScanReport ScanLogs(Run& run) {
  run.phase = Phase::kRating;
  ScanReport scan = ScanCallerLogs(run.where, run.tables, run.state,
                                   run.options.verbose ? ScanDetail::kEverything : ScanDetail::kProblems);
  RefuseUtf16Log(run.state, scan);
  return scan;
}

// The refusal of a save, which fails the run but doesn't stop it; a dry
// run checks what the save would refuse, and saves nothing.
std::optional<RunFailure> SaveHistoryUnlessDry(const Run& run) {
  try {
    if (run.options.dry_run) {
      CheckHistorySave(run.where, run.state);
    } else {
      SaveHistory(run.where, run.tables, run.state, run.lock);
    }
  } catch (const RunFailure& failure) {
    if (!IsRefusal(failure)) throw;
    return failure;
  }
  return std::nullopt;
}

// The report and the save, then the legend and the notes: a history not
// saved fails the run, which still ends with its legend.
int ReportAndSave(Run& run, const ScanReport& scan) {
  const RunOptions& options = run.options;
  PrintRatingReport(run.tables, run.state);
  const std::optional<RunFailure> not_saved = SaveHistoryUnlessDry(run);
  run.lock.reset();
  if (not_saved) ReportFailure(not_saved->line);
  run.legend = PrintProtocolLegend(run.where, run.state);
  const LegendReport& legend = run.legend;

  // Notes that would split the box on a terminal wait until here.
  WarnAboutUnreadFiles(run.where, run.state, scan, legend);
  // Not a fault (a snapshot made with hard links stays as it was): said to
  // a sysop who watches, and cron mails nothing for it.
  if (options.verbose || ConsoleOutput::ErrorIsTerminal()) NoteSharedHistory(run.state);
  const bool some_log_read = CheckSomeLogWasRead(scan);
  if (options.verbose) PrintFileStatistics(run.where, run.state, run.files, scan, legend);
  if (not_saved) return EndRun(not_saved->exit_status);
  return EndRun(some_log_read ? 0 : kRunFailed);
}

// When the page was made: SOURCE_DATE_EPOCH's time (so that a build or a
// test gets the same bytes every time), else now; set empty, it is unset.
std::int64_t PageTime(const RunSettings& settings) {
  if (const std::optional<std::int64_t> fixed = SourceDateEpoch(settings.source_date_epoch)) return *fixed;
  if (settings.source_date_epoch && !settings.source_date_epoch->empty()) {
    ConsoleOutput::WriteErrorLine(ConsoleOutput::SettingWarning("SOURCE_DATE_EPOCH", *settings.source_date_epoch,
                                                                "is not a number of seconds", "the current time"));
  }
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::seconds>(now).count();
}

std::string Page(const Run& run) {
  SpeedCounts scanned = run.tables.counts;
  for (int column = 1; column <= kSpeedColumnCount; ++column) scanned.At(column) -= run.loaded_counts.At(column);
  return WebPage({.tables = run.tables,
                  .state = run.state,
                  .legend = run.legend.shown,
                  .scanned = scanned,
                  .made_at = PageTime(run.options.settings)});
}

// The end of a run that went through: the bulletin, then the page, last of
// all (a dry run checks them again instead).
void Publish(Run& run) {
  run.phase = Phase::kBulletin;
  const RunOptions& options = run.options;
  const std::string report = ConsoleOutput::TakeCopy();
  if (options.dry_run) {
    if (options.bulletin) CheckBulletin(run.where, *options.bulletin, run.state);
    if (options.html) CheckPage(run.where, *options.html, run.state, options.bulletin);
    return;
  }
  if (options.bulletin) WriteBulletin(run.where, *options.bulletin, run.state, report);
  if (options.html) WritePage(run.where, *options.html, run.state, options.bulletin, Page(run));
}

// The notes of a run that stopped before the rating (--verbose): the logs
// are scanned into tables that nothing saves, with the run's columns.
void PrintNotesOfStoppedRun(Run& run, StoppedAt stopped_at) {
  RatingTables scratch;
  const ScanReport scan = ScanCallerLogs(run.where, scratch, run.state, ScanDetail::kEverything);
  WarnAboutUnreadLogs(run.where, run.state, scan);
  FilesRead files = run.files;
  files.stopped_at = stopped_at;
  PrintFileStatistics(run.where, run.state, files, scan, LegendReport{});
}

// What a phase stops for: XFRATE.CFG that can't be read, and the refusals.
// Anything else is a fault of the tool's own, for the run wrapper
// (tool_start.h).
bool StopsTheRun(Phase phase, const RunFailure& failure) {
  return phase == Phase::kConfiguration || IsRefusal(failure);
}

// The one answer to a failure that stops the run: its line in its place in
// the report (on standard error alone once the console has finished), the
// lock given up, under --verbose the notes of what was read by then, and
// the run's status.
int EndStoppedRun(Run& run, const RunFailure& failure) {
  const RunOptions& options = run.options;
  switch (run.phase) {
    case Phase::kConfiguration:
      ReportFailure(failure.code == FailureCode::kUtf16Text ? Utf16Refusal("The XFRATE.CFG File")
                                                            : std::string(kMissingConfigLine));
      if (options.verbose) PrintMissingConfiguration(run.where, failure);
      return EndRun(kRunFailed);
    case Phase::kBulletin:
      Warn(failure.line);
      return failure.exit_status;
    case Phase::kSpeedFile:
      ReportFailure(failure.line);
      if (options.verbose) {
        run.state.speed_columns = StandardSpeedColumns();
        PrintNotesOfStoppedRun(run, StoppedAt::kSpeedFile);
      }
      return EndRun(failure.exit_status);
    case Phase::kHistory:
      ReportFailure(failure.line);
      run.lock.reset();
      if (options.verbose) PrintNotesOfStoppedRun(run, StoppedAt::kHistory);
      return EndRun(failure.exit_status);
    case Phase::kStart:
    case Phase::kChecks:
    case Phase::kRating:
      break;
  }
  ReportFailure(failure.line);
  return EndRun(failure.exit_status);
}

}  // namespace

int RunRatingTool(const RunOptions& options) {
  Run run{.options = options, .where = options.settings.place};
  try {
    StartRun(run);
    ReadRunFiles(run);
    WarnAboutUnmappedDrives(run.where, run.state);
    PrintTitle(run.state);
    LoadLockedHistory(run);
    const ScanReport scan = ScanLogs(run);
    const int status = ReportAndSave(run, scan);
    if (status != 0 || (!options.bulletin && !options.html)) return status;
    Publish(run);
    return 0;
  } catch (const RunFailure& failure) {
    if (!StopsTheRun(run.phase, failure)) throw;
    return EndStoppedRun(run, failure);
  }
}
