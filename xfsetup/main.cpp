// xfsetup: creates the history file XFRATE.DAT of the rating tool.

#include <signal.h>

#include <cstdio>
#include <string_view>

#include "setup_dialogue.h"

namespace {

constexpr int kExitUsage = 2;

constexpr std::string_view kHelp =
    "Usage: xfsetup\n"
    "Creates the history file XFRATE.DAT of xfrate in the current directory,\n"
    "after asking for the date of the first caller log. An existing\n"
    "XFRATE.DAT is replaced only once that date is confirmed, and is kept\n"
    "as XFRATE.BAK.\n"
    "\n"
    "Options:\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Environment:\n"
    "  XFRATE_CHARSET  utf-8 or cp437: how the console shows and reads\n"
    "                  code page 437 text (default: from the locale)\n"
    "\n"
    "Exit status: 0 when the file was written or the setup was declined,\n"
    "1 after a failure, 130 after Ctrl+C, 2 for a bad command line.\n"
    "See man xfsetup.\n";

constexpr std::string_view kUsage = "Usage: xfsetup [--help | --version]";

void Print(std::FILE* stream, std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream); }

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    std::string_view argument = argv[1];
    if (argc == 2 && argument == "--help") {
      Print(stdout, kHelp);
      return kExitSuccess;
    }
    if (argc == 2 && argument == "--version") {
      Print(stdout, "xfsetup " XFSETUP_VERSION "\n");
      return kExitSuccess;
    }
    // "--help extra" complains about the extra argument, not the option.
    bool known_option = argument == "--help" || argument == "--version";
    std::fprintf(stderr, "%.*s (unexpected argument '%s')\n", static_cast<int>(kUsage.size()), kUsage.data(),
                 known_option ? argv[2] : argv[1]);
    return kExitUsage;
  }
  // A file grown past the size limit must give "Disk full", not a kill.
  signal(SIGXFSZ, SIG_IGN);
  // Nor may a closed or failing console (xfsetup | head): the dialogue's
  // text is lost, but the confirmed history is still written.
  signal(SIGPIPE, SIG_IGN);
  return RunSetupTool();
}
