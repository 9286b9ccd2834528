// The command line of both tools: none for a run, or options. --help and
// --version come alone, print to standard output and end the tool. xfrate
// also takes, each once and in any order, -v or --verbose, -q or --quiet,
// -n or --dry-run and -b FILE or --bulletin FILE (--bulletin=FILE, -bFILE);
// short ones may be grouped, as in -qv or -qb FILE. Anything else is a usage
// error: one line on standard error, naming the argument that isn't wanted,
// and exit status 2.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace CommandLine {

inline constexpr int kExitUsage = 2;

struct Tool {
  std::string_view name;       // "xfsetup"
  std::string_view options;    // as the usage line shows them: "[--help | --version]"
  std::string_view help;       // what --help shows after the usage line
  std::string version;         // the --version line, without its line end
  bool takes_verbose = false;  // -v and --verbose
  // xfrate's: -q and --quiet, -n and --dry-run, -b and --bulletin FILE.
  bool takes_run_options = false;
};

struct Request {
  bool run = false;      // run the tool; otherwise exit with exit_status
  bool verbose = false;  // asked for with -v or --verbose
  bool quiet = false;    // -q or --quiet
  bool dry_run = false;  // -n or --dry-run
  // The FILE of -b or --bulletin, never empty.
  std::optional<std::string> bulletin = std::nullopt;
  int exit_status = 0;
};

// Handles --help, --version and usage errors itself.
Request Read(const Tool& tool, int argc, const char* const* argv);

}  // namespace CommandLine
