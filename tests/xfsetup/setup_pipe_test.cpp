// xfsetup with its answers on a pipe, as from a script.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "setup_expectations.h"
#include "test_files.h"

namespace {

using namespace SetupExpectations;

constexpr std::string_view kOldHistory = "old history, kept unless a new one is complete\r\n";

ChildProcess::Result RunSetup(const TestFiles::TempDir& dir, std::string input, std::string_view charset = "utf-8",
                              std::vector<std::string> arguments = {}) {
  ChildProcess::Options options;
  options.program = XFSETUP_BINARY;
  options.arguments = std::move(arguments);
  options.directory = dir.path;
  options.environment = ChildProcess::BaseEnvironment({"XFRATE_CHARSET=" + std::string(charset)});
  options.input = std::move(input);
  return ChildProcess::Run(options);
}

std::vector<std::string> DirectoryEntries(const TestFiles::TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path)) names.push_back(entry.path().filename());
  return names;
}

// Everything up to the go-on answer.
std::string Opening() { return std::string(kBanner) + std::string(kGoOnPrompt) + "\n"; }

TEST(SetupFromPipe, WholeDialogueAndFile) {
  TestFiles::TempDir dir;
  auto result = RunSetup(dir, "Y\n04-16-91\nY\n");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, Opening() + std::string(kExplanation) + std::string(kDatePrompt) + "\n" +
                            Confirmation("04-16-91") + "? \n" + std::string(kCompleted));
  EXPECT_EQ(result.err, "");
  std::string content = TestFiles::ReadFile(dir.File("XFRATE.DAT"));
  EXPECT_EQ(content, InitialHistory("04-16-91"));
  EXPECT_EQ(content.size(), 764u);
  EXPECT_EQ(DirectoryEntries(dir), std::vector<std::string>{"XFRATE.DAT"});
}

TEST(SetupFromPipe, GoOnAnswersThatContinue) {
  for (std::string answer : {"n", "y", "Yes", "", "  no", "\"Y,N\"", "\t"}) {
    TestFiles::TempDir dir;
    auto result = RunSetup(dir, answer + "\n04-16-91\nY\n");
    EXPECT_EQ(result.exit_status, 0) << answer;
    EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), InitialHistory("04-16-91")) << answer;
  }
}

TEST(SetupFromPipe, GoOnAnswersThatEndWithNothingWritten) {
  for (std::string answer : {"N", "No", "NO", "  No", "\tN", "\"N,Y\"", "N ", "\"No"}) {
    TestFiles::TempDir dir;
    TestFiles::WriteFile(dir.File("XFRATE.DAT"), kOldHistory);
    auto result = RunSetup(dir, answer + "\n04-16-91\nY\n");
    EXPECT_EQ(result.exit_status, 0) << answer;
    EXPECT_EQ(result.out, Opening()) << answer;
    EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), kOldHistory) << answer;
    EXPECT_EQ(DirectoryEntries(dir).size(), 1u) << answer;
  }
}

TEST(SetupFromPipe, MoreThanOneItemIsAskedAgain) {
  TestFiles::TempDir dir;
  auto result = RunSetup(dir, "N,Y\n\"Y\" x\nY\n1,2\n04-16-91\nY,\nY\n");
  EXPECT_EQ(result.exit_status, 0);
  std::string redo = "\nRedo from start\n";
  EXPECT_EQ(result.out, std::string(kBanner) +                                //
                            std::string(kGoOnPrompt) + "\n" + redo +         // N,Y
                            std::string(kGoOnPrompt) + "\n" + redo +         // "Y" x
                            std::string(kGoOnPrompt) + "\n" +                //
                            std::string(kExplanation) +                      //
                            std::string(kDatePrompt) + "\n" + redo +         // 1,2
                            std::string(kDatePrompt) + "\n" +                //
                            Confirmation("04-16-91") + "? \n" + redo +       // Y,
                            "? \n" + std::string(kCompleted));
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), InitialHistory("04-16-91"));
}

TEST(SetupFromPipe, NoAtTheConfirmationAsksForTheDateAgain) {
  TestFiles::TempDir dir;
  auto result = RunSetup(dir, "Y\n01-01-90\nN\n02-02-90\nNo\n04-16-91\nn\n");
  EXPECT_EQ(result.exit_status, 0);
  std::string round_one = std::string(kExplanation) + std::string(kDatePrompt) + "\n" + Confirmation("01-01-90") + "? \n";
  std::string round_two = std::string(kExplanation) + std::string(kDatePrompt) + "\n" + Confirmation("02-02-90") + "? \n";
  std::string round_three = std::string(kExplanation) + std::string(kDatePrompt) + "\n" + Confirmation("04-16-91") + "? \n";
  EXPECT_EQ(result.out, Opening() + round_one + round_two + round_three + std::string(kCompleted));
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), InitialHistory("04-16-91"));
}

TEST(SetupFromPipe, DatesAreStoredAsTyped) {
  struct Case {
    std::string typed;
    std::string date;
  };
  for (const Case& c : std::vector<Case>{
           {"\" 04,16, 91 \"", " 04,16, 91 "},  // quotes keep commas and outer blanks, and are dropped
           {"   Apr 16 1991  ", "Apr 16 1991"},
           {"\"\"", ""},
           {"", ""},
           {"\t\"tab\"\t", "tab"},
       }) {
    TestFiles::TempDir dir;
    auto result = RunSetup(dir, "Y\n" + c.typed + "\nY\n");
    EXPECT_EQ(result.exit_status, 0) << c.typed;
    EXPECT_NE(result.out.find(Confirmation(c.date)), std::string::npos) << c.typed;
    std::string content = TestFiles::ReadFile(dir.File("XFRATE.DAT"));
    EXPECT_EQ(content, InitialHistory(c.date)) << c.typed;
    EXPECT_EQ(content.size(), 756 + c.date.size()) << c.typed;
  }
}

TEST(SetupFromPipe, EmptyDateGivesA756ByteFile) {
  TestFiles::TempDir dir;
  auto result = RunSetup(dir, "Y\n\nY\n");
  EXPECT_NE(result.out.find("\nYou selected  as the beginning date. Correct (Y/N) \n? \n"), std::string::npos);
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")).size(), 756u);
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), InitialHistory(""));
}

TEST(SetupFromPipe, LongDatesMoveTheQuestionToTheNextLine) {
  // The 38-character question fits after "You selected " and a date of up
  // to 29 characters.
  std::string date29(29, '9');
  std::string date30(30, '3');
  std::string date40 = "0123456789012345678901234567890123456789";
  std::string date255(255, '5');
  TestFiles::TempDir dir;
  auto fits = RunSetup(dir, "Y\n" + date29 + "\nY\n");
  EXPECT_NE(fits.out.find(Confirmation(date29)), std::string::npos);
  auto moved = RunSetup(dir, "Y\n" + date30 + "\nY\n");
  EXPECT_NE(moved.out.find("\nYou selected " + date30 + "\n as the beginning date. Correct (Y/N) \n? \n"),
            std::string::npos);
  auto forty = RunSetup(dir, "Y\n" + date40 + "\nY\n");
  EXPECT_NE(forty.out.find("\nYou selected " + date40 + "\n as the beginning date. Correct (Y/N) \n? \n"),
            std::string::npos);
  // A date too long for the rest of the line starts a line of its own.
  auto longest = RunSetup(dir, "Y\n" + date255 + "\nY\n");
  EXPECT_NE(longest.out.find("\nYou selected \n" + date255 + "\n as the beginning date. Correct (Y/N) \n? \n"),
            std::string::npos);
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), InitialHistory(date255));
}

TEST(SetupFromPipe, LinesPastTheLimitKeep255Characters) {
  TestFiles::TempDir dir;
  auto result = RunSetup(dir, "Y\n" + std::string(300, '7') + "\nY\n");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), InitialHistory(std::string(255, '7')));
}

TEST(SetupFromPipe, ExistingLongerFileIsReplacedWhole) {
  TestFiles::TempDir dir;
  std::string old_history;
  for (int line = 0; line < 40; ++line) old_history += " 1234  5678  9999  1  2  3  4  5  6 \r\n";
  TestFiles::WriteFile(dir.File("XFRATE.DAT"), old_history);
  auto result = RunSetup(dir, "Y\n04-16-91\nY\n");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), InitialHistory("04-16-91"));
  EXPECT_EQ(DirectoryEntries(dir), std::vector<std::string>{"XFRATE.DAT"});
}

TEST(SetupFromPipe, LineEndsOfEveryKind) {
  for (std::string input : {"Y\r\n04-16-91\r\nY\r\n", "Y\r04-16-91\rY\r", "Y\n04-16-91\nY", "Y\n04-16-91\nY\x1a"
                                                                                       "ignored"}) {
    TestFiles::TempDir dir;
    auto result = RunSetup(dir, input);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), InitialHistory("04-16-91"));
  }
}

TEST(SetupFromPipe, InputEndingEarlyIsAFailure) {
  struct Case {
    std::string input;
    std::string shown_last;  // the end of the output
  };
  for (const Case& c : std::vector<Case>{
           {"", std::string(kGoOnPrompt) + "\nInput past end of file\n"},
           {"Y\n", std::string(kDatePrompt) + "\nInput past end of file\n"},
           {"Y\n\x1a" "04-16-91\nY\n", std::string(kDatePrompt) + "\nInput past end of file\n"},
           {"Y\n04-16-91\n", Confirmation("04-16-91") + "? \nInput past end of file\n"},
           {"Y\n04-16-91\nN\n", Confirmation("04-16-91") + "? \n" + std::string(kExplanation) +
                                    std::string(kDatePrompt) + "\nInput past end of file\n"},
       }) {
    TestFiles::TempDir dir;
    TestFiles::WriteFile(dir.File("XFRATE.DAT"), kOldHistory);
    auto result = RunSetup(dir, c.input);
    EXPECT_EQ(result.exit_status, 1) << c.input;
    EXPECT_TRUE(result.out.ends_with(c.shown_last)) << result.out;
    EXPECT_EQ(result.out.find("Hit any key"), std::string::npos);
    EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), kOldHistory);
  }
}

TEST(SetupFromPipe, FailedWriteLeavesTheOldFile) {
  TestFiles::TempDir dir;
  TestFiles::WriteFile(dir.File("XFRATE.DAT"), kOldHistory);
  ChildProcess::Options options;
  options.program = XFSETUP_BINARY;
  options.directory = dir.path;
  options.environment = ChildProcess::BaseEnvironment({"XFRATE_CHARSET=utf-8"});
  options.input = "Y\n04-16-91\nY\n";
  options.file_size_limit = 100;
  auto result = ChildProcess::Run(options);
  EXPECT_EQ(result.exit_status, 1);
  // The file is written out when the tool ends, after the completion line.
  EXPECT_TRUE(result.out.ends_with(std::string(kCompleted) + "\nDisk full\n")) << result.out;
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), kOldHistory);
  EXPECT_EQ(DirectoryEntries(dir), std::vector<std::string>{"XFRATE.DAT"});
}

TEST(SetupFromPipe, FileThatCantBeCreatedIsReported) {
  TestFiles::TempDir dir;
  std::filesystem::create_directory(dir.File("XFRATE.DAT"));
  auto result = RunSetup(dir, "Y\n04-16-91\nY\n");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_TRUE(result.out.ends_with(Confirmation("04-16-91") + "? \n\nPath/File access error\n")) << result.out;
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("XFRATE.DAT")));
}

TEST(SetupFromPipe, ExistingFileInOtherCaseIsReplaced) {
  TestFiles::TempDir dir;
  TestFiles::WriteFile(dir.File("xfrate.dat"), kOldHistory);
  auto result = RunSetup(dir, "Y\n04-16-91\nY\n");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(TestFiles::ReadFile(dir.File("xfrate.dat")), InitialHistory("04-16-91"));
  EXPECT_EQ(DirectoryEntries(dir), std::vector<std::string>{"xfrate.dat"});
}

TEST(SetupFromPipe, CharsetOfTheAnswers) {
  TestFiles::TempDir dir;
  // UTF-8 answers become code page 437; what it lacks becomes "?".
  auto utf8 = RunSetup(dir, "Y\nM\xc3\xbcller \xe2\x82\xac\nY\n", "utf-8");
  EXPECT_NE(utf8.out.find(Confirmation("M\xc3\xbcller ?")), std::string::npos);
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), InitialHistory("M\x81ller ?"));
  // A code page 437 console takes the bytes as they are and shows them so,
  // with CR LF line ends.
  auto cp437 = RunSetup(dir, "Y\r\nM\x81ller\r\nY\r\n", "cp437");
  EXPECT_EQ(cp437.out, WithCrLf(Opening() + std::string(kExplanation) + std::string(kDatePrompt) + "\n" +
                                Confirmation("M\x81ller") + "? \n" + std::string(kCompleted)));
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), InitialHistory("M\x81ller"));
}

TEST(SetupCommandLine, HelpAndVersionTouchNothing) {
  TestFiles::TempDir dir;
  auto help = RunSetup(dir, "", "utf-8", {"--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: xfsetup\n")) << help.out;
  EXPECT_EQ(help.err, "");
  auto version = RunSetup(dir, "", "utf-8", {"--version"});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_TRUE(version.out.starts_with("xfsetup ")) << version.out;
  EXPECT_TRUE(DirectoryEntries(dir).empty());
}

TEST(SetupCommandLine, OtherArgumentsAreUsageErrors) {
  for (std::vector<std::string> arguments : std::vector<std::vector<std::string>>{
           {"-h"}, {"XFRATE.DAT"}, {"--help", "extra"}, {"--version", "--help"}, {""}}) {
    TestFiles::TempDir dir;
    TestFiles::WriteFile(dir.File("XFRATE.DAT"), kOldHistory);
    auto result = RunSetup(dir, "Y\n04-16-91\nY\n", "utf-8", arguments);
    EXPECT_EQ(result.exit_status, 2) << arguments[0];
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("Usage: xfsetup"), std::string::npos);
    EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), kOldHistory);
  }
}

}  // namespace
