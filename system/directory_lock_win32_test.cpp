/*
 * Tries the directory lock with two handles in one process, which Windows keeps apart as it would
 * two runs, and with a read-only lock file.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "directory_lock.h"
#include "path_walk.h"
#include "scratch_board_win32_test.h"

namespace {

using DirectoryLock::Attempt;

TEST(DirectoryLockWin32Test, TwoHandlesOnTheLockFileExcludeEachOther) {
  ScratchBoard board;
  const PathWalk::Target place = PathWalk::Find(board.place, "XFRATE.DAT");
  DirectoryLock::Directory first = DirectoryLock::Open(place);
  // Another spelling of the same name, which has to lead to the same directory and lock file.
  DirectoryLock::Directory second = DirectoryLock::Open(PathWalk::Find(board.place, ".\\xfrate.dat"));
  EXPECT_EQ(first.device, second.device);
  EXPECT_EQ(first.file_number, second.file_number);
  EXPECT_EQ(DirectoryLock::TryTake(first, "XFRATE.DAT"), Attempt::kTaken);
  EXPECT_EQ(DirectoryLock::TryTake(second, "XFRATE.DAT"), Attempt::kBusy);
  first.handle.Reset();  // as when its run ends, however it ends
  EXPECT_EQ(DirectoryLock::TryTake(second, "XFRATE.DAT"), Attempt::kTaken);
  // Neither finding the place nor locking it created XFRATE.DAT.
  EXPECT_EQ(Listing(board.path), "XFRATE.LCK ");
}

TEST(DirectoryLockWin32Test, AReadOnlyLockFileStillServes) {
  ScratchBoard board;
  WriteWholeFile(board.path / "XFRATE.LCK", "");
  SetFileAttributesW(board.In(L"XFRATE.LCK").c_str(), FILE_ATTRIBUTE_READONLY);
  DirectoryLock::Directory directory = DirectoryLock::Open(PathWalk::Find(board.place, "XFRATE.DAT"));
  EXPECT_EQ(DirectoryLock::TryTake(directory, "XFRATE.DAT"), Attempt::kTaken);
  directory.handle.Reset();
  // Windows refuses to delete a read-only file, so the attribute goes before the board does.
  SetFileAttributesW(board.In(L"XFRATE.LCK").c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
