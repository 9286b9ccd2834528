/*
 * Turns a tool's arguments into one of three results: a request to run, a text to print or a usage
 * error. Parse answers a lone --help or --version itself; otherwise ReadArgument takes the
 * arguments from left to right and hands options on by their long or short form. They all work on
 * one Reading, whose position moves past each argument and each separate value, and whose first
 * problem ends the loop.
 */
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
  // A repeated switch is refused like an unknown one, so "-qq" is a usage error.
  if (option == nullptr || *option) return false;
  *option = true;
  return true;
}

// The value of the option `option` (FILE, MODE): `attached` to it, or else
// the next argument, which must not look like an option. Empty when the
// option was given before or has no value (the problem is set then).
std::string_view TakeValue(Reading& reading, bool given_before, std::string_view option, std::string_view what,
                           std::string_view attached, bool has_attached) {
  // This comes before a separate value is taken, while next - 1 is still the option's own
  // argument: in "-b a -qb c" the error names "-qb".
  if (given_before) {
    reading.problem = Unexpected(reading.argv[reading.next - 1]);
    return {};
  }
  std::string_view value = attached;
  // A value that begins with "-" has to be attached, as in "-b-x" or "--html=-x". An attached
  // value that is empty ("--html=") doesn't fall back to the next argument but ends in the "needs
  // a" problem.
  if (!has_attached && reading.next < reading.argc && reading.argv[reading.next][0] != '-') {
    value = reading.argv[reading.next++];
  }
  if (value.empty()) reading.problem = std::string(option) + " needs a " + std::string(what);
  return value;
}

void TakeBulletin(Reading& reading, std::string_view option, std::string_view attached, bool has_attached) {
  const std::string_view file =
      TakeValue(reading, reading.request.bulletin.has_value(), option, "FILE", attached, has_attached);
  if (!file.empty()) reading.request.bulletin = std::string(file);
}

void TakeHtml(Reading& reading, std::string_view option, std::string_view attached, bool has_attached) {
  const std::string_view file =
      TakeValue(reading, reading.request.html.has_value(), option, "FILE", attached, has_attached);
  if (!file.empty()) reading.request.html = std::string(file);
}

void TakeColour(Reading& reading, std::string_view option, std::string_view attached, bool has_attached) {
  const std::string_view mode =
      TakeValue(reading, reading.request.colour.has_value(), option, "MODE", attached, has_attached);
  // The problem is already set here, and going on would replace it with the one about an unknown
  // mode.
  if (mode.empty()) return;
  reading.request.colour = ColourCodes::ModeNamed(mode);
  if (!reading.request.colour) {
    reading.problem = std::string(option) + " takes none, ansi or atx, not '" + std::string(mode) + "'";
  }
}

void ReadLongOption(Reading& reading, std::string_view argument) {
  // Only the first "=" divides, so "--html=a=b" names the file "a=b". Without one, find gives npos
  // and the name is the whole argument.
  const std::size_t equals = argument.find('=');
  const std::string_view name = argument.substr(0, equals);
  const bool has_attached = equals != std::string_view::npos;
  const std::string_view attached = has_attached ? argument.substr(equals + 1) : std::string_view();
  using Taker = void (*)(Reading&, std::string_view, std::string_view, bool);
  const Taker take = name == "--bulletin" ? TakeBulletin
                     : name == "--html"   ? TakeHtml
                     : name == "--colour" ? TakeColour
                                          : nullptr;
  if (take != nullptr && reading.tool.takes_run_options) {
    take(reading, name, attached, has_attached);
    return;
  }
  // The whole argument is compared, not the name, so "--quiet=yes" is unexpected. A value option
  // that the tool doesn't take also ends up here and matches no letter.
  const char letter = argument == "--verbose" ? 'v' : argument == "--quiet" ? 'q' : argument == "--dry-run" ? 'n' : 0;
  if (letter == 0 || !TakeSwitch(reading, letter)) reading.problem = Unexpected(argument);
}

// "-qv", "-qb FILE", "-bFILE".
void ReadShortOptions(Reading& reading, std::string_view argument) {
  for (std::size_t at = 1; at < argument.size(); ++at) {
    if (argument[at] == 'b' && reading.tool.takes_run_options) {
      // The rest of the argument is the file name, whatever its letters: "-bq" names the file "q"
      // and sets no switch, and "-b=x" names "=x".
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
  // A lone --help or --version never gets here, so when next is 2 there is an argv[2] to name. In
  // "-q --help" next is 3, and the option itself is named.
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
  // What was read before the problem is dropped: an error carries its text, not a half-filled
  // request.
  if (!reading.problem.empty()) return {.answer = Answer::kUsageError, .text = reading.problem};
  return {.request = reading.request};
}

}  // namespace CommandLine
