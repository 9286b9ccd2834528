/*
 * Parses the arguments, then either hands main the parsed request or prints the answer itself and
 * returns a request that carries the exit status.
 */
#include "command_line.h"

#include <cstdio>

#include "standard_streams.h"

namespace CommandLine {
namespace {

constexpr int kExitFailure = 1;

Request PrintOnly(const Tool& tool, const std::string& text) {
  // The default request stands for status 0, so it is returned only once the text was written.
  if (StandardStreams::WriteOut(text)) return {};
  std::fprintf(stderr, "%.*s: standard output could not be written\n", static_cast<int>(tool.name.size()),
               tool.name.data());
  return {.exit_status = kExitFailure};
}

Request UsageError(const Tool& tool, const std::string& complaint) {
  // "%.*s" takes its length as an int, hence the cast, and needs no terminating null in the name.
  std::fprintf(stderr, "%.*s: %s (usage: %s)\n", static_cast<int>(tool.name.size()), tool.name.data(),
               complaint.c_str(), UsageLine(tool).c_str());
  return {.exit_status = kExitUsage};
}

}  // namespace

Request Read(const Tool& tool, int argc, const char* const* argv) {
  const Parsed parsed = Parse(tool, argc, argv);
  switch (parsed.answer) {
    case Answer::kRun:
      break;
    case Answer::kPrint:
      return PrintOnly(tool, parsed.text);
    case Answer::kUsageError:
      return UsageError(tool, parsed.text);
  }
  // Only kRun gets here; the other answers have returned.
  return parsed.request;
}

}  // namespace CommandLine
