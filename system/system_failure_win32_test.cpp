#include <gtest/gtest.h>
#include <windows.h>

#include "path_walk.h"
#include "run_failure.h"
#include "scratch_board_win32_test.h"
#include "system_failure.h"

namespace {

TEST(SystemFailureWin32Test, WindowsErrorsSayWhatTheSameFailureSaysOnLinux) {
  const struct {
    DWORD error;
    std::string_view opening;  // for reading
    std::string_view creating;
    std::string_view writing;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, FailureMessage::kFileNotFound, FailureMessage::kFileNotFound, FailureMessage::kDeviceIo},
      {ERROR_PATH_NOT_FOUND, FailureMessage::kPathNotFound, FailureMessage::kPathNotFound, FailureMessage::kDeviceIo},
      {ERROR_ACCESS_DENIED, FailureMessage::kPathFileAccess, FailureMessage::kPathFileAccess,
       FailureMessage::kPathFileAccess},
      {ERROR_SHARING_VIOLATION, FailureMessage::kPermissionDenied, FailureMessage::kPermissionDenied,
       FailureMessage::kDeviceIo},
      {ERROR_LOCK_VIOLATION, FailureMessage::kPermissionDenied, FailureMessage::kPermissionDenied,
       FailureMessage::kPermissionDenied},
      {ERROR_DISK_FULL, FailureMessage::kDeviceIo, FailureMessage::kTooManyFiles, FailureMessage::kDiskFull},
      {ERROR_HANDLE_DISK_FULL, FailureMessage::kDeviceIo, FailureMessage::kTooManyFiles, FailureMessage::kDiskFull},
      {ERROR_TOO_MANY_OPEN_FILES, FailureMessage::kTooManyFiles, FailureMessage::kTooManyFiles,
       FailureMessage::kDeviceIo},
      {ERROR_INVALID_NAME, FailureMessage::kBadFileName, FailureMessage::kBadFileName, FailureMessage::kDeviceIo},
      {ERROR_NOT_READY, FailureMessage::kDiskNotReady, FailureMessage::kDiskNotReady, FailureMessage::kDiskNotReady},
      {ERROR_WRITE_PROTECT, FailureMessage::kPermissionDenied, FailureMessage::kPermissionDenied,
       FailureMessage::kPermissionDenied},
      {ERROR_CRC, FailureMessage::kDeviceIo, FailureMessage::kDeviceIo, FailureMessage::kDiskMedia},
  };
  for (const auto& c : cases) {
    const int error = static_cast<int>(c.error);
    EXPECT_EQ(SystemFailure::ForOpen(error, "XFRATE.DAT", false), c.opening) << c.error;
    EXPECT_EQ(SystemFailure::ForOpen(error, "XFRATE.DAT", true), c.creating) << c.error;
    EXPECT_EQ(SystemFailure::ForTransfer(error, true), c.writing) << c.error;
  }
  EXPECT_EQ(SystemFailure::ForTransfer(0, true), FailureMessage::kDiskFull);  // a write that stored nothing
}

TEST(SystemFailureWin32Test, TheReasonIsWindowsOwnSentenceAndTheUsersPart) {
  const std::string reason = SystemFailure::Reason(ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(reason.empty());
  EXPECT_NE(reason.back(), '.');
  EXPECT_EQ(reason.find('\n'), std::string::npos);
  try {
    SystemFailure::RaiseForOpen(ERROR_ACCESS_DENIED, "XFRATE.DAT", true, "C:\\PCB");
  } catch (const RunFailure& failure) {
    EXPECT_EQ(failure.message, FailureMessage::kPathFileAccess);
    EXPECT_TRUE(failure.reason.ends_with(": this user can't write C:\\PCB")) << failure.reason;
  }
}

TEST(SystemFailureWin32Test, DirectoryPathIsTheDirectorysOwnName) {
  ScratchBoard board;
  CreateDirectoryW(L"Pcb", nullptr);
  const PathWalk::Target place = PathWalk::Find("PCB\\XFRATE.DAT");
  const std::string path = SystemFailure::DirectoryPath(place.directory.handle, "fallback");
  EXPECT_TRUE(path.ends_with("\\Pcb")) << path;
  EXPECT_FALSE(path.starts_with("\\\\?\\")) << path;
  EXPECT_EQ(path.substr(1, 2), ":\\") << path;
}

}  // namespace
