// The command line of both tools, read from their arguments: none for a
// run, or options. --help and --version come alone; xfrate also takes, each
// once and in any order, -v or --verbose, -q or --quiet, -n or --dry-run,
// -b FILE or --bulletin FILE (--bulletin=FILE, -bFILE), --colour MODE and
// --html FILE (also with "="); short ones may be grouped, as in -qv or
// -qb FILE. Anything else is a usage error, which
// names the argument that isn't wanted. Pure: command_line.h prints what
// the reading asks for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "colour_codes.h"

namespace CommandLine {

inline constexpr int kExitUsage = 2;

struct Tool {
  std::string_view name;       // "xfsetup"
  std::string_view options;    // as the usage line shows them: "[--help | --version]"
  std::string_view help;       // what --help shows after the usage line
  std::string version;         // the --version line, without its line end
  bool takes_verbose = false;  // -v and --verbose
  // xfrate's: -q and --quiet, -n and --dry-run, -b and --bulletin FILE,
  // --colour MODE, --html FILE.
  bool takes_run_options = false;
};

struct Request {
  bool run = false;      // run the tool; otherwise exit with exit_status
  bool verbose = false;  // asked for with -v or --verbose
  bool quiet = false;    // -q or --quiet
  bool dry_run = false;  // -n or --dry-run
  // The FILE of -b or --bulletin, never empty.
  std::optional<std::string> bulletin = std::nullopt;
  // --colour's MODE: none, ansi or atx; none unless given.
  std::optional<ColourCodes::Mode> colour = std::nullopt;
  // The FILE of --html, never empty.
  std::optional<std::string> html = std::nullopt;
  int exit_status = 0;
};

// What the arguments ask for: a run, text for standard output (--help,
// --version), or a usage error.
enum class Answer { kRun, kPrint, kUsageError };

struct Parsed {
  Answer answer = Answer::kRun;
  Request request{.run = true};  // kRun's
  // kPrint's text, with its line end; kUsageError's complaint.
  std::string text = {};
};

Parsed Parse(const Tool& tool, int argc, const char* const* argv);

// "xfrate [options]": the tool's name and options as its usage line shows them.
std::string UsageLine(const Tool& tool);

}  // namespace CommandLine
