// xfrate: rates the file transfers in a bulletin board's caller logs.
// With no arguments it runs in the current directory; --help and --version
// only print.
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

#include "rating_tables.h"
#include "run_driver.h"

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
    "  XFRATE_CHARSET  utf-8, or cp437 for raw code page 437 with CR LF line ends\n"
    "  XFRATE_DRIVE_C  the directory that stands for drive C: in DOS names\n"
    "                  (likewise for any drive letter)\n"
    "\n"
    "Exit status: 0 after a run, 1 when XFRATE.CFG or XFRATE.DAT can't be used,\n"
    "2 for a bad argument. See man xfrate.\n";

void Print(std::FILE* stream, std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream); }

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    Print(stdout, kHelp);
    return 0;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    Print(stdout, "xfrate " XFRATE_VERSION " (report version " + std::string(kVersion) + " of " +
                      std::string(kVersionDate) + ")\n");
    return 0;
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
  return RunRatingTool();
}
