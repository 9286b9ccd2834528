#include "run_driver.h"

#include <string>

#include "caller_log_scanner.h"
#include "config_file.h"
#include "console_writer.h"
#include "drive_hints.h"
#include "field_reader.h"
#include "history_file.h"
#include "protocol_legend.h"
#include "rating_report.h"
#include "rating_tables.h"
#include "run_failure.h"

namespace {

constexpr int kRunFailed = 1;

int EndRun(int status) {
  try {
    FieldReader::CloseAll();
  } catch (const RunFailure&) {
  }
  ConsoleWriter::Flush();
  return status;
}

}  // namespace

int RunRatingTool() {
  RatingTables tables;
  RunState state;
  state.version = kVersion;
  state.version_date = kVersionDate;

  ConsoleWriter::ClearScreen();
  try {
    ReadConfiguration(state);
  } catch (const RunFailure&) {
    ConsoleWriter::WriteLine(kMissingConfigLine);
    return EndRun(kRunFailed);
  }
  WarnAboutUnmappedDrives(state);

  PrintTitle(state);
  // A history that was not read whole is never written back.
  if (const std::string problem = LoadHistory(tables, state); !problem.empty()) {
    ConsoleWriter::WriteLine(problem);
    return EndRun(kRunFailed);
  }
  ScanCallerLogs(tables, state);
  PrintRatingReport(tables, state);
  const std::string save_problem = SaveHistory(tables, state);
  if (!save_problem.empty()) ConsoleWriter::WriteLine(save_problem);
  PrintProtocolLegend(state);
  return EndRun(save_problem.empty() ? 0 : kRunFailed);
}
