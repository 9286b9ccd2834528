#include <gtest/gtest.h>
#include <windows.h>

#include "directory_lock.h"
#include "path_walk.h"
#include "scratch_board_win32_test.h"

namespace {

using DirectoryLock::Attempt;

TEST(DirectoryLockWin32Test, TwoHandlesOnTheLockFileExcludeEachOther) {
  ScratchBoard board;
  const PathWalk::Target place = PathWalk::Find("XFRATE.DAT");
  DirectoryLock::Directory first = DirectoryLock::Open(place);
  DirectoryLock::Directory second = DirectoryLock::Open(PathWalk::Find(".\\xfrate.dat"));
  EXPECT_EQ(first.device, second.device);
  EXPECT_EQ(first.file_number, second.file_number);
  EXPECT_EQ(DirectoryLock::TryTake(first, "XFRATE.DAT"), Attempt::kTaken);
  EXPECT_EQ(DirectoryLock::TryTake(second, "XFRATE.DAT"), Attempt::kBusy);
  first.handle.Reset();  // as when its run ends, however it ends
  EXPECT_EQ(DirectoryLock::TryTake(second, "XFRATE.DAT"), Attempt::kTaken);
  EXPECT_EQ(Listing(), "XFRATE.LCK ");
}

TEST(DirectoryLockWin32Test, AReadOnlyLockFileStillServes) {
  ScratchBoard board;
  WriteWholeFile("XFRATE.LCK", "");
  SetFileAttributesW(L"XFRATE.LCK", FILE_ATTRIBUTE_READONLY);
  DirectoryLock::Directory directory = DirectoryLock::Open(PathWalk::Find("XFRATE.DAT"));
  EXPECT_EQ(DirectoryLock::TryTake(directory, "XFRATE.DAT"), Attempt::kTaken);
  directory.handle.Reset();
  SetFileAttributesW(L"XFRATE.LCK", FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
