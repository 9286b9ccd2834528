// xfrate: rates the file transfers in a bulletin board's caller logs.
// It runs in the current directory, with --verbose telling afterwards what
// each file gave, --quiet keeping standard output empty, --bulletin writing
// the report to a file (--colour: in colour) and --dry-run writing nothing; --help and --version
// only print.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "command_line.h"
#include "config_file.h"
#include "console_output.h"
#include "field_reader.h"
#include "rating_tables.h"
#include "run_driver.h"
#include "speed_columns.h"
#include "tool_start.h"

namespace {

// After the usage line.
constexpr std::string_view kHelp =
    "\n"
    "Rates the file transfers in a bulletin board's caller logs: the best CPS\n"
    "for every protocol letter at nine connection speeds, kept from run to run\n"
    "in XFRATE.DAT, shown as a boxed table with averages and a protocol legend.\n"
    "\n"
    "Run it in the directory that holds XFRATE.CFG (the protocol file's path,\n"
    "then up to ten caller-log paths, one per line) and XFRATE.DAT (created by\n"
    "xfsetup). It asks nothing. Its files may end their lines in CR LF, LF or\n"
    "CR, and may start with a UTF-8 byte-order mark. An XFRATE.SPD there names\n"
    "the board's own speed columns instead of the standard nine: up to nine\n"
    "lines of a speed as the logs show it and its cap, such as 57600,6000.\n"
    "\n"
    "  -v, --verbose        after the run, tell on standard error what each file\n"
    "                       gave: lines, logons with the first and last one's date,\n"
    "                       transfers credited and why others were not; then the\n"
    "                       transfers at each speed (also when the run stops)\n"
    "  -q, --quiet          write nothing to standard output (a failure is still\n"
    "                       said on standard error)\n"
    "  -b, --bulletin FILE  after a run that ends with 0, put the report in FILE\n"
    "                       for the board's callers, in code page 437 with CR LF\n"
    "                       line ends, replacing it safely; FILE is named as in\n"
    "                       XFRATE.CFG. A run that fails leaves FILE as it was\n"
    "      --colour MODE    the bulletin's colour codes: none (the default), ansi\n"
    "                       or atx (@X codes); other than none, a terminal gets\n"
    "                       the report in ANSI colour too\n"
    "      --html FILE      after a run that ends with 0, put the report in FILE\n"
    "                       as a web page (UTF-8, no script), replaced as the\n"
    "                       bulletin is; SOURCE_DATE_EPOCH sets its time\n"
    "  -n, --dry-run        the whole run, but take no lock and write no file (no\n"
    "                       XFRATE.DAT, no bulletin); the exit status is the run's\n"
    "\n"
    "Standard error gets a line for every file that can't be opened or read,\n"
    "for log lines that had to be skipped, and for a failed run; with standard\n"
    "output not a terminal, also the failure line of the report.\n"
    "\n"
    "Environment:\n"
    "  XFRATE_CHARSET    utf-8, or cp437 for raw code page 437 with CR LF line ends\n"
    "  XFRATE_DRIVE_C    the directory that stands for drive C: in DOS names\n"
    "                    (likewise for any drive letter)\n"
    "  XFRATE_LOCK_WAIT  seconds to wait for another run that holds XFRATE.DAT\n"
    "                    (default 300)\n"
    "\n"
    "Exit status: 0 after a run, 1 when XFRATE.CFG, XFRATE.SPD, XFRATE.DAT or\n"
    "the bulletin can't be used or the report could not be written whole or no\n"
    "caller log could be read, 2 for a bad argument. See man xfrate.\n";

// Memory ran out: whatever was being written keeps its old content.
int ReportOutOfMemory() {
  FieldReader::AbandonAll();
  ConsoleOutput::WriteErrorLine("xfrate: Out of string space");
  return 1;
}

int Run(int argc, char** argv) {
  if (const std::optional<int> status = ToolStart::Prepare(ReportOutOfMemory)) return *status;
  const CommandLine::Request request =
      CommandLine::Read({.name = "xfrate",
                         .options = "[-vqn] [-b FILE] [--colour MODE] [--html FILE] | --help|--version",
                         .help = kHelp,
                         .version = "xfrate " XFRATE_VERSION " (report version " + std::string(kVersion) + " of " +
                                    std::string(kVersionDate) + ")",
                         .takes_verbose = true,
                         .takes_run_options = true},
                        argc, argv);
  if (!request.run) return request.exit_status;
  // A history write over the file-size limit fails like a full disk, leaving
  // the old file; a closed standard output (xfrate | head) loses the report,
  // but the day's best rates are still saved.
  ToolStart::Start start = ToolStart::Begin("xfrate", {kConfigFileName, kSpeedFileName});
  return RunRatingTool({.verbose = request.verbose,
                        .quiet = request.quiet,
                        .dry_run = request.dry_run,
                        .bulletin = request.bulletin,
                        .colour = request.colour.value_or(ColourCodes::Mode::kNone),
                        .html = request.html,
                        .identity = std::move(start.identity),
                        .settings = std::move(start.settings)});
}

}  // namespace

// Memory may run out from the first step on, the version line included.
int main(int argc, char** argv) {
  return ToolStart::RunTool({.name = "xfrate", .run = Run, .report_out_of_memory = ReportOutOfMemory}, argc, argv);
}
