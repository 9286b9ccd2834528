// The command line of both tools: none for a run, or one option. --help and
// --version print to standard output and end the tool; xfrate also takes
// -v or --verbose for its run. Anything else is a usage error: one line on
// standard error, naming the argument that isn't wanted, and exit status 2.
#pragma once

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
};

struct Request {
  bool run = false;      // run the tool; otherwise exit with exit_status
  bool verbose = false;  // asked for with -v or --verbose
  int exit_status = 0;
};

// Handles --help, --version and usage errors itself.
Request Read(const Tool& tool, int argc, const char* const* argv);

}  // namespace CommandLine
