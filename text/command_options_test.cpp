/*
 * Runs the command-line reading for two sample tools, one that takes the run options and one that
 * takes neither these nor -v. Each test walks a table of argument lists through the Parse helper.
 * The first table holds lists that must give a run, whose request is compared field by field; the
 * second holds those that give text or a complaint, compared word for word.
 */
#include "command_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using CommandLine::Answer;

// Both flags are on, so --colour and --html are read although the options text leaves them out:
// that text only feeds the usage line.
const CommandLine::Tool kRating{.name = "xfrate",
                                .options = "[-v] [-q] [-n] [-b FILE]",
                                .help = "Rates the transfers.\n",
                                .version = "xfrate 1.0.0",
                                .takes_verbose = true,
                                .takes_run_options = true};
// With both flags off, -v, --html and --bulletin=NEWS must each come back as unexpected.
const CommandLine::Tool kSetup{.name = "xfsetup",
                               .options = "[--help | --version]",
                               .help = "Creates the history.\n",
                               .version = "xfsetup 1.0.0",
                               .takes_verbose = false,
                               .takes_run_options = false};

// Puts the tool's name in front as argv[0], so the tables list only what follows it. The name can
// serve as a C string because both tools take theirs from a literal, which ends in NUL. The vector
// is a copy, so the insertion leaves the table's row as it was.
CommandLine::Parsed Parse(const CommandLine::Tool& tool, std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), tool.name.data());
  return CommandLine::Parse(tool, static_cast<int>(arguments.size()), arguments.data());
}

TEST(CommandOptions, RunOptionsInEveryForm) {
  // Rows without --colour or --html can stop after the bulletin, as the last two fields default to
  // none. In "-qb" the b ends the group and takes the next argument as its FILE, while
  // "-bNEWS.TXT" carries the FILE itself.
  const struct Case {
    std::vector<const char*> arguments;
    bool verbose, quiet, dry_run;
    std::optional<std::string> bulletin;
    std::optional<ColourCodes::Mode> colour = std::nullopt;
    std::optional<std::string> html = std::nullopt;
  } cases[] = {
      {{}, false, false, false, std::nullopt},
      {{"-qv"}, true, true, false, std::nullopt},
      {{"--dry-run", "--verbose"}, true, false, true, std::nullopt},
      {{"-qb", "NEWS.TXT"}, false, true, false, "NEWS.TXT"},
      {{"-bNEWS.TXT", "-n"}, false, false, true, "NEWS.TXT"},
      {{"--bulletin=C:\\PCB\\NEWS"}, false, false, false, "C:\\PCB\\NEWS"},
      {{"-b", "NEWS", "--colour", "atx", "--html", "www/rates.html"},
       false,
       false,
       false,
       "NEWS",
       ColourCodes::Mode::kAtx,
       "www/rates.html"},
      {{"--colour=ansi", "-q", "--html=RATES.HTM"},
       false,
       true,
       false,
       std::nullopt,
       ColourCodes::Mode::kAnsi,
       "RATES.HTM"},
      {{"--colour", "none"}, false, false, false, std::nullopt, ColourCodes::Mode::kNone},
  };
  for (const Case& c : cases) {
    const CommandLine::Parsed parsed = Parse(kRating, c.arguments);
    // The first row has no arguments, and front() on an empty vector is undefined.
    SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments.front());
    // A row that isn't a run ends the test here and shows its complaint, as the request is
    // meaningful only for a run.
    ASSERT_EQ(parsed.answer, Answer::kRun) << parsed.text;
    EXPECT_TRUE(parsed.request.run);
    EXPECT_EQ(parsed.request.verbose, c.verbose);
    EXPECT_EQ(parsed.request.quiet, c.quiet);
    EXPECT_EQ(parsed.request.dry_run, c.dry_run);
    EXPECT_EQ(parsed.request.bulletin, c.bulletin);
    EXPECT_EQ(parsed.request.colour, c.colour);
    EXPECT_EQ(parsed.request.html, c.html);
  }
}

TEST(CommandOptions, HelpVersionAndUsageErrors) {
  // Printed text ends with a line end, a complaint doesn't. A bad group is named whole, '-qx' and
  // not 'x', and an option that follows --bulletin isn't taken for its FILE.
  const struct Case {
    const CommandLine::Tool& tool;
    std::vector<const char*> arguments;
    Answer answer;
    std::string text;
  } cases[] = {
      {kRating, {"--help"}, Answer::kPrint, "Usage: xfrate [-v] [-q] [-n] [-b FILE]\nRates the transfers.\n"},
      {kSetup, {"--version"}, Answer::kPrint, "xfsetup 1.0.0\n"},
      {kRating, {"--help", "NOW"}, Answer::kUsageError, "unexpected argument 'NOW'"},
      {kRating, {"-v", "--version"}, Answer::kUsageError, "unexpected argument '--version'"},
      {kRating, {"-v", "-v"}, Answer::kUsageError, "unexpected argument '-v'"},
      {kRating, {"-qx"}, Answer::kUsageError, "unexpected argument '-qx'"},
      {kRating, {"--bulletin", "-q"}, Answer::kUsageError, "--bulletin needs a FILE"},
      {kRating, {"-b", "A", "-b", "B"}, Answer::kUsageError, "unexpected argument '-b'"},
      {kRating, {"-"}, Answer::kUsageError, "unexpected argument '-'"},
      {kRating, {"--colour", "-q"}, Answer::kUsageError, "--colour needs a MODE"},
      {kRating, {"--colour=vga"}, Answer::kUsageError, "--colour takes none, ansi or atx, not 'vga'"},
      {kRating, {"--colour", "atx", "--colour=none"}, Answer::kUsageError, "unexpected argument '--colour=none'"},
      {kRating, {"--html="}, Answer::kUsageError, "--html needs a FILE"},
      {kSetup, {"--html", "RATES.HTM"}, Answer::kUsageError, "unexpected argument '--html'"},
      {kSetup, {"-v"}, Answer::kUsageError, "unexpected argument '-v'"},
      {kSetup, {"--bulletin=NEWS"}, Answer::kUsageError, "unexpected argument '--bulletin=NEWS'"},
  };
  for (const Case& c : cases) {
    const CommandLine::Parsed parsed = Parse(c.tool, c.arguments);
    // Each row has at least one argument, so front() needs no check here.
    SCOPED_TRACE(std::string(c.tool.name) + " " + c.arguments.front());
    EXPECT_EQ(parsed.answer, c.answer);
    EXPECT_EQ(parsed.text, c.text);
  }
  // The bare line has neither the "Usage: " nor the line end that the --help text puts around it.
  EXPECT_EQ(CommandLine::UsageLine(kSetup), "xfsetup [--help | --version]");
}

}  // namespace
