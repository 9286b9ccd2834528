// xfrate: rates the file transfers in a bulletin board's caller logs.
// With no arguments it runs in the current directory; --help and --version
// only print.
#include <csignal>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>

#include "console_output.h"
#include "field_reader.h"
#include "memory_reserve.h"
#include "rating_tables.h"
#include "run_driver.h"
#include "run_failure.h"
#include "standard_streams.h"

namespace {

constexpr std::string_view kUsage = "Usage: xfrate [--help | --version]";

constexpr std::string_view kHelp =
    "Usage: xfrate [--help | --version]\n"
    "\n"
    "Rates the file transfers in a bulletin board's caller logs: the best CPS\n"
    "for every protocol letter at nine connection speeds, kept from run to run\n"
    "in XFRATE.DAT, shown as a boxed table with averages and a protocol legend.\n"
    "\n"
    "Run it without arguments in the directory that holds XFRATE.CFG (the\n"
    "protocol file's path, then up to ten caller-log paths, one per line) and\n"
    "XFRATE.DAT (created by xfsetup). It asks nothing.\n"
    "\n"
    "Environment:\n"
    "  XFRATE_CHARSET    utf-8, or cp437 for raw code page 437 with CR LF line ends\n"
    "  XFRATE_DRIVE_C    the directory that stands for drive C: in DOS names\n"
    "                    (likewise for any drive letter)\n"
    "  XFRATE_LOCK_WAIT  seconds to wait for another run that holds XFRATE.DAT\n"
    "                    (default 300)\n"
    "\n"
    "Exit status: 0 after a run, 1 when XFRATE.CFG or XFRATE.DAT can't be used\n"
    "or the report could not be written whole, 2 for a bad argument.\n"
    "See man xfrate.\n";

int PrintOnly(std::string_view text) {
  if (StandardStreams::WriteOut(text)) return 0;
  std::fputs("xfrate: standard output could not be written\n", stderr);
  return 1;
}

// Memory ran out: whatever was being written keeps its old content.
int ReportOutOfMemory() {
  FieldReader::AbandonAll();
  ConsoleOutput::WriteErrorLine("xfrate: Out of string space");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Before any file is opened, so that none gets descriptor 0, 1 or 2.
  if (!StandardStreams::OpenClosedOnes()) return 1;
  if (!MemoryReserve::Install()) {
    std::fputs("xfrate: Out of string space\n", stderr);
    return 1;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--help") return PrintOnly(kHelp);
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    return PrintOnly("xfrate " XFRATE_VERSION " (report version " + std::string(kVersion) + " of " +
                     std::string(kVersionDate) + ")\n");
  }
  if (argc > 1) {
    // "--help extra" complains about the extra argument, not the option.
    const bool known_option = std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "--version";
    std::fprintf(stderr, "%.*s (unexpected argument '%s')\n", static_cast<int>(kUsage.size()), kUsage.data(),
                 known_option ? argv[2] : argv[1]);
    return 2;
  }
  // A history write over the file-size limit must fail like a full disk,
  // leaving the old file, rather than kill the run.
  std::signal(SIGXFSZ, SIG_IGN);
  // Nor may a closed standard output (xfrate | head): the report is lost,
  // but the day's best rates are still saved.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    return RunRatingTool();
  } catch (const std::bad_alloc&) {
    return ReportOutOfMemory();
  }
}
