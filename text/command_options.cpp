#include "command_options.h"

#include <string>
#include <string_view>

namespace CommandLine {
namespace {

std::string Unexpected(std::string_view argument) { return "unexpected argument '" + std::string(argument) + "'"; }

// The options of a run, read one argument at a time. A problem ends the
// reading: its text is the usage error's.
struct Reading {
  const Tool& tool;
  int argc;
  const char* const* argv;
  int next = 1;  // the argument to read next
  Request request{.run = true};
  std::string problem = {};
};

// Sets the switch; false when the tool doesn't take it or it was set before.
bool TakeSwitch(Reading& reading, char letter) {
  Request& request = reading.request;
  bool* const option = letter == 'v' && reading.tool.takes_verbose       ? &request.verbose
                       : letter == 'q' && reading.tool.takes_run_options ? &request.quiet
                       : letter == 'n' && reading.tool.takes_run_options ? &request.dry_run
                                                                         : nullptr;
  if (option == nullptr || *option) return false;
  *option = true;
  return true;
}

// The FILE of the bulletin option `option`: `attached` to it, or else the
// next argument, which must not look like an option.
void TakeBulletin(Reading& reading, std::string_view option, std::string_view attached, bool has_attached) {
  if (reading.request.bulletin) {
    reading.problem = Unexpected(reading.argv[reading.next - 1]);
    return;
  }
  std::string_view file = attached;
  if (!has_attached && reading.next < reading.argc && reading.argv[reading.next][0] != '-') {
    file = reading.argv[reading.next++];
  }
  if (file.empty()) {
    reading.problem = std::string(option) + " needs a FILE";
    return;
  }
  reading.request.bulletin = std::string(file);
}

void ReadLongOption(Reading& reading, std::string_view argument) {
  const std::size_t equals = argument.find('=');
  const std::string_view name = argument.substr(0, equals);
  if (name == "--bulletin" && reading.tool.takes_run_options) {
    TakeBulletin(reading, name, equals == std::string_view::npos ? std::string_view() : argument.substr(equals + 1),
                 equals != std::string_view::npos);
    return;
  }
  const char letter = argument == "--verbose" ? 'v' : argument == "--quiet" ? 'q' : argument == "--dry-run" ? 'n' : 0;
  if (letter == 0 || !TakeSwitch(reading, letter)) reading.problem = Unexpected(argument);
}

// "-qv", "-qb FILE", "-bFILE".
void ReadShortOptions(Reading& reading, std::string_view argument) {
  for (std::size_t at = 1; at < argument.size(); ++at) {
    if (argument[at] == 'b' && reading.tool.takes_run_options) {
      const std::string_view rest = argument.substr(at + 1);
      TakeBulletin(reading, "-b", rest, !rest.empty());
      return;
    }
    if (!TakeSwitch(reading, argument[at])) {
      reading.problem = Unexpected(argument);
      return;
    }
  }
}

void ReadArgument(Reading& reading) {
  const std::string_view argument = reading.argv[reading.next++];
  if (argument == "--help" || argument == "--version") {
    // "--help extra" complains about the extra argument, not the option.
    reading.problem = Unexpected(reading.next == 2 ? reading.argv[2] : argument);
  } else if (argument.starts_with("--")) {
    ReadLongOption(reading, argument);
  } else if (argument.size() > 1 && argument[0] == '-') {
    ReadShortOptions(reading, argument);
  } else {
    reading.problem = Unexpected(argument);
  }
}

}  // namespace

std::string UsageLine(const Tool& tool) { return std::string(tool.name) + " " + std::string(tool.options); }

Parsed Parse(const Tool& tool, int argc, const char* const* argv) {
  if (argc <= 1) return {};
  const std::string_view first = argv[1];
  if (argc == 2) {
    if (first == "--help")
      return {.answer = Answer::kPrint, .text = "Usage: " + UsageLine(tool) + "\n" + std::string(tool.help)};
    if (first == "--version") return {.answer = Answer::kPrint, .text = tool.version + "\n"};
  }
  Reading reading{.tool = tool, .argc = argc, .argv = argv};
  while (reading.problem.empty() && reading.next < argc) ReadArgument(reading);
  if (!reading.problem.empty()) return {.answer = Answer::kUsageError, .text = reading.problem};
  return {.request = reading.request};
}

}  // namespace CommandLine
