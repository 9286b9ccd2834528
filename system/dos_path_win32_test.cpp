#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "dos_path.h"

namespace {

// A drive letter that Windows doesn't have here, from Z down (A: and B: are
// floppies, which an old machine may have); 0 when it has them all.
char AbsentDrive() {
  const DWORD drives = GetLogicalDrives();
  for (char letter = 'Z'; letter > 'B'; --letter) {
    if ((drives & (DWORD{1} << (letter - 'A'))) == 0) return letter;
  }
  return 0;
}

TEST(DosPathWin32Test, ADriveIsReachableByItsVariableOrAsWindowsOwn) {
  const char absent = AbsentDrive();
  ASSERT_NE(absent, 0) << "Windows has every drive letter";
  // C: is Windows' own, under wine as on Windows.
  EXPECT_TRUE(DosPath::DriveIsReachable('C'));
  EXPECT_TRUE(DosPath::DriveIsReachable('c'));
  EXPECT_FALSE(DosPath::DriveIsReachable(absent)) << absent;
  EXPECT_FALSE(DosPath::DriveIsReachable('1'));
  DriveRoots roots;
  roots[static_cast<std::size_t>(absent - 'A')] = "C:\\BBS";
  DosPath::MapDrives(roots);
  const bool mapped = DosPath::DriveIsReachable(absent);
  DosPath::MapDrives({});
  EXPECT_TRUE(mapped) << absent;
}

}  // namespace
