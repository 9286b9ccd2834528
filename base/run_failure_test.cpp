/*
 * Pins down what callers of the shared failure type rely on: the text and exit status that come
 * with a code, the line a failure is told as, and which failures RefusalLine takes. Two tests walk
 * tables with checks that carry on after a mismatch, so one run shows each bad row. The last
 * throws from small steps and looks at what comes out.
 */
#include "run_failure.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// Every code's text, as the tools' lines show it: the one place the texts
// are held to.
TEST(RunFailureTest, EachCodeShowsItsMessage) {
  // A kRefusal row would not fit here, since the loop expects IsRefusal to be false for each.
  const struct {
    FailureCode code;
    std::string_view message;
  } cases[] = {
      {FailureCode::kInputPastEnd, "Input past end of file"},
      {FailureCode::kFileNotFound, "File not found"},
      {FailureCode::kPathNotFound, "Path not found"},
      {FailureCode::kBadFileNameOrNumber, "Bad file name or number"},
      {FailureCode::kBadFileName, "Bad file name"},
      {FailureCode::kFileAlreadyOpen, "File already open"},
      {FailureCode::kPermissionDenied, "Permission denied"},
      {FailureCode::kPathFileAccess, "Path/File access error"},
      {FailureCode::kTooManyFiles, "Too many files"},
      {FailureCode::kDiskFull, "Disk full"},
      {FailureCode::kDiskNotReady, "Disk not ready"},
      {FailureCode::kDiskMedia, "Disk-media error"},
      {FailureCode::kDeviceIo, "Device I/O error"},
      {FailureCode::kBadFileMode, "Bad file mode"},
      {FailureCode::kIllegalFunctionCall, "Illegal function call"},
      {FailureCode::kOverflow, "Overflow"},
      {FailureCode::kTypeMismatch, "Type mismatch"},
      {FailureCode::kOutOfStringSpace, "Out of string space"},
      {FailureCode::kUtf16Text, "UTF-16 text"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MessageOf(c.code), c.message);
    // Failure sets no message: the member's default initializer derives it from code, which is
    // declared, and so set, before it.
    const RunFailure failure = Failure(c.code);
    EXPECT_EQ(failure.message, c.message);
    EXPECT_EQ(failure.exit_status, 1) << c.message;
    EXPECT_FALSE(IsRefusal(failure)) << c.message;
  }
}

TEST(RunFailureTest, ExplainedAddsDetailAndReasonOrIsTheRefusalsLine) {
  // In order: message alone, with a detail, with a reason, with both joined by "; ", and a
  // refusal, whose line stands in for all of these.
  const struct {
    RunFailure failure;
    std::string_view line;
  } cases[] = {
      {Failure(FailureCode::kDiskFull), "Disk full"},
      {Failure(FailureCode::kPermissionDenied, FailureDetail::kInUse),
       "Permission denied (the file is in use by another run of xfrate or xfsetup)"},
      {Failure(FailureCode::kPathFileAccess, {}, "Permission denied: running as bbs, who can't write /srv/bbs"),
       "Path/File access error (Permission denied: running as bbs, who can't write /srv/bbs)"},
      {Failure(FailureCode::kPathFileAccess, FailureDetail::kAnotherUsersFile, "ida owns it"),
       "Path/File access error (the file belongs to another user; ida owns it)"},
      {Refused("The XFRATE.SPD File names no speed"), "The XFRATE.SPD File names no speed"},
  };
  for (const auto& c : cases) EXPECT_EQ(Explained(c.failure), c.line);
  // 128 plus SIGINT's number, 2.
  EXPECT_EQ(BreakFailure().exit_status, 130);
}

TEST(RunFailureTest, RefusalLineTakesARefusalAndPassesOtherFailuresOn) {
  EXPECT_EQ(RefusalLine([] {}), "");
  EXPECT_EQ(RefusalLine([] { throw Refused("The XFRATE.DAT File is incomplete"); }),
            "The XFRATE.DAT File is incomplete");
  try {
    RefusalLine([] { RaiseFailure(FailureCode::kDeviceIo); });
    // Reached only if RefusalLine returns; without it, a swallowed failure would pass unnoticed,
    // as the catch would never run.
    ADD_FAILURE() << "the failure was taken";
  } catch (const RunFailure& failure) {
    EXPECT_EQ(failure.code, FailureCode::kDeviceIo);
  }
}

}  // namespace
