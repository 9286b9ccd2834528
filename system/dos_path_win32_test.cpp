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
  const DriveRoots none;
  EXPECT_TRUE(DosPath::DriveIsReachable(none, 'C'));
  EXPECT_TRUE(DosPath::DriveIsReachable(none, 'c'));
  EXPECT_FALSE(DosPath::DriveIsReachable(none, absent)) << absent;
  EXPECT_FALSE(DosPath::DriveIsReachable(none, '1'));
  DriveRoots roots;
  roots[static_cast<std::size_t>(absent - 'A')] = "C:\\BBS";
  EXPECT_TRUE(DosPath::DriveIsReachable(roots, absent)) << absent;
}

}  // namespace
