// The history file that xfsetup writes is the one that xfrate loads and
// keeps: an all-zero table that carries the date.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "setup_expectations.h"
#include "test_files.h"

namespace {

using SetupExpectations::InitialHistory;

ChildProcess::Result RunTool(const char* program, const TestFiles::TempDir& dir, std::string input = "") {
  ChildProcess::Options options;
  options.program = program;
  options.directory = dir.path;
  options.environment = ChildProcess::BaseEnvironment({"XFRATE_CHARSET=utf-8"});
  options.input = std::move(input);
  return ChildProcess::Run(options);
}

// A host log record: 62 characters padded with blanks, then CR LF.
std::string Record(std::string_view text) {
  std::string record(text);
  record.resize(62, ' ');
  return record + "\r\n";
}

TEST(SetupThenXfrate, NothingToRateKeepsTheFileAsWritten) {
  for (std::string_view date : {"04-16-91", "", "Apr 16 1991"}) {
    TestFiles::TempDir dir;
    TestFiles::WriteFile(dir.File("XFRATE.CFG"), "NOPROT.DAT\r\nCALLER1\r\n");
    ASSERT_EQ(RunTool(XFSETUP_BINARY, dir, "Y\n" + std::string(date) + "\nY\n").exit_status, 0);
    auto rating = RunTool(XFRATE_BINARY, dir);
    EXPECT_EQ(rating.exit_status, 0) << rating.err;
    EXPECT_NE(rating.out.find("from " + std::string(date) + " "), std::string::npos) << rating.out;
    EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), InitialHistory(date));
  }
}

TEST(SetupThenXfrate, FirstTransferIsTheBestAndTheOnlySample) {
  TestFiles::TempDir dir;
  TestFiles::WriteFile(dir.File("XFRATE.CFG"), "NOPROT.DAT\r\nCALLER1\r\n");
  TestFiles::WriteFile(dir.File("CALLER1"),
                       Record(std::string(62, '*')) + Record("04-17-91 (20:05) (1) NORA BLYTHE (2400) YUMA, AZ") +
                           Record("      (D) CACTUS.ZIP    Completed using Z  T/E=0  CPS=229") +
                           Record("04-17-91 (20:19) (1) NORA BLYTHE Off Normally"));
  ASSERT_EQ(RunTool(XFSETUP_BINARY, dir, "Y\n04-16-91\nY\n").exit_status, 0);
  auto rating = RunTool(XFRATE_BINARY, dir);
  EXPECT_EQ(rating.exit_status, 0) << rating.err;
  EXPECT_NE(rating.out.find("from 04-16-91  to  04-17-91"), std::string::npos) << rating.out;
  // Z is row 26, 2400 column 4; the stored zeros seeded no average.
  std::string expected = InitialHistory("04-16-91");
  std::string z_row = " 0  0  0  229  0  0  0  0  0 \r\n";
  std::size_t z_start = 25 * 29;
  expected.replace(z_start, 29, z_row);
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), expected);
  EXPECT_NE(rating.out.find("AVERAGES│      │      │      │  229 │"), std::string::npos) << rating.out;
}

}  // namespace
