// xfsetup: creates the history file XFRATE.DAT of the rating tool.

#include <optional>
#include <string>
#include <string_view>

#include "command_line.h"
#include "console_output.h"
#include "run_failure.h"
#include "setup_dialogue.h"
#include "speed_columns.h"
#include "system_failure.h"
#include "tool_start.h"

namespace {

// After the usage line.
constexpr std::string_view kHelp =
    "\n"
    "Creates the history file XFRATE.DAT of xfrate in the current directory,\n"
    "after asking for the date of the first caller log. An existing\n"
    "XFRATE.DAT is replaced only once that date is confirmed, and is kept\n"
    "as XFRATE.BAK unless its rates are all zero. When XFRATE.SPD names\n"
    "the board's own speed columns, the new history is kept for those.\n"
    "\n"
    "Options:\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Environment:\n"
    "  XFRATE_CHARSET    utf-8 or cp437: how the console shows and reads\n"
    "                    code page 437 text (default: from the locale)\n"
    "  XFRATE_LOCK_WAIT  seconds to wait for a run of xfrate that holds\n"
    "                    XFRATE.DAT (default 300)\n"
    "\n"
    "Exit status: 0 when the file was written or the setup was declined,\n"
    "1 after a failure, 130 after Ctrl+C, 2 for a bad command line.\n"
    "See man xfsetup.\n";

// A console that failed never stops the save, nor changes the status: the
// history is what the tool is for. It is said on standard error.
void CheckOutput() {
  if (const int error = ConsoleOutput::Finish(); error != 0) {
    ConsoleOutput::WriteErrorLine("xfsetup: the dialogue could not be written whole to standard output: " +
                                  SystemFailure::Reason(error));
  }
}

int Run(int argc, char** argv) {
  if (const std::optional<int> status = ToolStart::Prepare(ReportOutOfMemory)) return *status;
  const CommandLine::Request request = CommandLine::Read(
      {.name = "xfsetup", .options = "[--help | --version]", .help = kHelp, .version = "xfsetup " XFSETUP_VERSION},
      argc, argv);
  if (!request.run) return request.exit_status;
  // A file grown past the size limit gives "Disk full", not a kill; a closed
  // or failing console (xfsetup | head) loses the dialogue's text, but the
  // confirmed history is still written.
  const ToolStart::Start start = ToolStart::Begin("xfsetup", {kSpeedFileName});
  if (const std::optional<RunFailure>& refusal = start.identity.refusal) {
    ConsoleOutput::WriteErrorLine("xfsetup: " + refusal->line);
    return refusal->exit_status;
  }
  const int status = RunSetupTool(start.settings);
  CheckOutput();
  return status;
}

// Memory may run out from the first step on (the version line), in the
// dialogue and in its own failure report: it ends with the failure report,
// and the console's text is checked as after any run.
int ReportOutOfMemoryAndCheckOutput() {
  const int status = ReportOutOfMemory();
  CheckOutput();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  return ToolStart::RunTool({.name = "xfsetup", .run = Run, .report_out_of_memory = ReportOutOfMemoryAndCheckOutput},
                            argc, argv);
}
