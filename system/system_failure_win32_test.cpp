/*
 * Checks the Windows error tables, the wording of reasons and the name given for an open
 * directory. The tables are tested with plain error codes and need no files; only the last test
 * makes a directory, in a ScratchBoard that removes it afterwards.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "path_walk.h"
#include "run_failure.h"
#include "scratch_board_win32_test.h"
#include "system_failure.h"

namespace {

TEST(SystemFailureWin32Test, WindowsErrorsSayWhatTheSameFailureSaysOnLinux) {
  // Each row holds one Windows error and the codes expected for it: `opening` and `creating` from
  // ForOpen without and with writing, `writing` from ForTransfer. ERROR_DISK_FULL gives a
  // different code in each of the three.
  const struct {
    DWORD error;
    FailureCode opening;  // for reading
    FailureCode creating;
    FailureCode writing;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, FailureCode::kFileNotFound, FailureCode::kFileNotFound, FailureCode::kDeviceIo},
      {ERROR_PATH_NOT_FOUND, FailureCode::kPathNotFound, FailureCode::kPathNotFound, FailureCode::kDeviceIo},
      {ERROR_ACCESS_DENIED, FailureCode::kPathFileAccess, FailureCode::kPathFileAccess, FailureCode::kPathFileAccess},
      {ERROR_SHARING_VIOLATION, FailureCode::kPermissionDenied, FailureCode::kPermissionDenied, FailureCode::kDeviceIo},
      {ERROR_LOCK_VIOLATION, FailureCode::kPermissionDenied, FailureCode::kPermissionDenied,
       FailureCode::kPermissionDenied},
      {ERROR_DISK_FULL, FailureCode::kDeviceIo, FailureCode::kTooManyFiles, FailureCode::kDiskFull},
      {ERROR_HANDLE_DISK_FULL, FailureCode::kDeviceIo, FailureCode::kTooManyFiles, FailureCode::kDiskFull},
      {ERROR_TOO_MANY_OPEN_FILES, FailureCode::kTooManyFiles, FailureCode::kTooManyFiles, FailureCode::kDeviceIo},
      {ERROR_INVALID_NAME, FailureCode::kBadFileName, FailureCode::kBadFileName, FailureCode::kDeviceIo},
      {ERROR_NOT_READY, FailureCode::kDiskNotReady, FailureCode::kDiskNotReady, FailureCode::kDiskNotReady},
      {ERROR_WRITE_PROTECT, FailureCode::kPermissionDenied, FailureCode::kPermissionDenied,
       FailureCode::kPermissionDenied},
      {ERROR_CRC, FailureCode::kDeviceIo, FailureCode::kDeviceIo, FailureCode::kDiskMedia},
  };
  for (const auto& c : cases) {
    const int error = static_cast<int>(c.error);
    // The error is printed on a mismatch, as the row could not be told otherwise.
    EXPECT_EQ(SystemFailure::ForOpen(error, "XFRATE.DAT", false), c.opening) << c.error;
    EXPECT_EQ(SystemFailure::ForOpen(error, "XFRATE.DAT", true), c.creating) << c.error;
    EXPECT_EQ(SystemFailure::ForTransfer(error, true), c.writing) << c.error;
  }
  EXPECT_EQ(SystemFailure::ForTransfer(0, true), FailureCode::kDiskFull);  // a write that stored nothing
}

TEST(SystemFailureWin32Test, TheReasonIsWindowsOwnSentenceAndTheUsersPart) {
  // The sentence depends on the system's language, so only its form is checked: not empty, no full
  // stop at the end, no line feed.
  const std::string reason = SystemFailure::Reason(ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(reason.empty());
  EXPECT_NE(reason.back(), '.');
  EXPECT_EQ(reason.find('\n'), std::string::npos);
  try {
    // RaiseForOpen never returns, so the checks in the handler are always reached when it throws a
    // RunFailure. Access denied is the error that adds the user's part after the system's text.
    SystemFailure::RaiseForOpen(ERROR_ACCESS_DENIED, "XFRATE.DAT", true, "C:\\PCB");
  } catch (const RunFailure& failure) {
    EXPECT_EQ(failure.code, FailureCode::kPathFileAccess);
    EXPECT_TRUE(failure.reason.ends_with(": this user can't write C:\\PCB")) << failure.reason;
  }
}

TEST(SystemFailureWin32Test, DirectoryPathIsTheDirectorysOwnName) {
  ScratchBoard board;
  // Made as "Pcb" but looked up as "PCB" below, so the path must show the spelling on disk and not
  // the one asked for.
  CreateDirectoryW(board.In(L"Pcb").c_str(), nullptr);
  // XFRATE.DAT is not created; the test uses only the handle of the directory it would be in.
  const PathWalk::Target place = PathWalk::Find(board.place, "PCB\\XFRATE.DAT");
  const std::string path = SystemFailure::DirectoryPath(place.directory.handle, "fallback");
  EXPECT_TRUE(path.ends_with("\\Pcb")) << path;
  EXPECT_FALSE(path.starts_with("\\\\?\\")) << path;
  // The drive's colon and backslash follow its letter, so the name is absolute and not relative to
  // the board.
  EXPECT_EQ(path.substr(1, 2), ":\\") << path;
}

}  // namespace
