/*
 * Decides from the argument count and the first argument whether the tool runs, and does all
 * printing itself, so the caller needs only the returned Request. An option counts only when it
 * stands alone; whatever matches none of the early returns in Read ends in its one usage error.
 */
#include "command_line.h"

#include <cstdio>

#include "standard_streams.h"

namespace CommandLine {
namespace {

constexpr int kExitFailure = 1;

std::string UsageLine(const Tool& tool) { return std::string(tool.name) + " " + std::string(tool.options); }

bool IsVerbose(const Tool& tool, std::string_view argument) {
  return tool.takes_verbose && (argument == "-v" || argument == "--verbose");
}

bool IsKnown(const Tool& tool, std::string_view argument) {
  return argument == "--help" || argument == "--version" || IsVerbose(tool, argument);
}

Request PrintOnly(const Tool& tool, const std::string& text) {
  // An empty Request means exit status 0 without a run, so text that couldn't be written needs its
  // own failure status.
  if (StandardStreams::WriteOut(text)) return {};
  std::fprintf(stderr, "%.*s: standard output could not be written\n", static_cast<int>(tool.name.size()),
               tool.name.data());
  return {.exit_status = kExitFailure};
}

}  // namespace

Request Read(const Tool& tool, int argc, const char* const* argv) {
  if (argc <= 1) return {.run = true};
  const std::string_view first = argv[1];
  if (argc == 2) {
    if (first == "--help") return PrintOnly(tool, "Usage: " + UsageLine(tool) + "\n" + std::string(tool.help));
    if (first == "--version") return PrintOnly(tool, tool.version + "\n");
    if (IsVerbose(tool, first)) return {.run = true, .verbose = true};
  }
  // "--help extra" complains about the extra argument, not the option.
  const char* unexpected = IsKnown(tool, first) ? argv[2] : argv[1];
  // argv[2] exists whenever the first argument is known, since a known option on its own has
  // already returned.
  std::fprintf(stderr, "%.*s: unexpected argument '%s' (usage: %s)\n", static_cast<int>(tool.name.size()),
               tool.name.data(), unexpected, UsageLine(tool).c_str());
  return {.exit_status = kExitUsage};
}

}  // namespace CommandLine
