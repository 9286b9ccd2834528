#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "dos_path.h"
#include "path_walk.h"
#include "run_failure.h"
#include "scratch_board_win32_test.h"

namespace {

// The board's directory as the tools' names hold it: code page 437, which
// is ASCII here.
std::string BoardPath(const ScratchBoard& board) { return board.path.string(); }

TEST(PathWalkWin32Test, FindsFilesByNativeAndDosNamesInAnyCase) {
  ScratchBoard board;
  CreateDirectoryW(L"Pcb", nullptr);
  WriteWholeFile("Pcb\\Caller1", "x");
  const std::string root = BoardPath(board);
  const std::string names[] = {
      "PCB\\CALLER1",          "pcb/caller1",           ".\\Pcb\\.\\CALLER1",
      "PCB\\..\\PCB\\CALLER1", root + "\\PCB\\CALLER1", root + "/pcb/caller1",
  };
  for (const std::string& name : names) {
    const PathWalk::Target target = PathWalk::Find(name);
    EXPECT_TRUE(target.exists) << name;
    EXPECT_EQ(target.name, "Caller1") << name;  // the file's own name, which a replacement keeps
    EXPECT_EQ(target.status.kind, FileKind::kPlain) << name;
    EXPECT_EQ(target.status.size, 1) << name;
  }
}

TEST(PathWalkWin32Test, AMappedDriveWinsOverWindowsOwn) {
  ScratchBoard board;
  CreateDirectoryW(L"PCB", nullptr);
  WriteWholeFile("PCB\\CALLER1", "");
  DriveRoots roots;
  roots['C' - 'A'] = BoardPath(board);
  DosPath::MapDrives(roots);
  const PathWalk::Target target = PathWalk::Find("C:\\PCB\\CALLER1");
  const std::string local = DosPath::MapToLocal("C:\\PCB\\CALLER1");
  DosPath::MapDrives({});
  EXPECT_TRUE(target.exists);
  EXPECT_EQ(target.path, BoardPath(board) + "\\PCB\\CALLER1");
  EXPECT_EQ(local, BoardPath(board) + "\\PCB\\CALLER1");
  // Unmapped, C: is Windows' own drive.
  EXPECT_EQ(DosPath::MapToLocal("C:\\PCB\\CALLER1"), "C:\\PCB\\CALLER1");
}

TEST(PathWalkWin32Test, NamesAreCodePage437) {
  ScratchBoard board;
  WriteWholeFile(L"\u00c7ALLER\u00e9", "");  // as a DOS program wrote 0x80 ALLER 0x82
  const PathWalk::Target target = PathWalk::Find(
      "\x80"
      "ALLER\x82");
  EXPECT_TRUE(target.exists);
  EXPECT_EQ(target.name,
            "\x80"
            "ALLER\x82");
}

TEST(PathWalkWin32Test, TellsAMissingFileFromAMissingPathAndANameThatIsNoFile) {
  ScratchBoard board;
  CreateDirectoryW(L"PCB", nullptr);
  WriteWholeFile("PCB\\CALLER1", "");
  const PathWalk::Target missing = PathWalk::Find("PCB\\CALLER2");
  EXPECT_FALSE(missing.exists);
  EXPECT_EQ(missing.name, "CALLER2");
  const struct {
    std::string name;
    FailureCode failure;
  } cases[] = {
      {"", FailureCode::kBadFileNameOrNumber},
      {std::string("A\0B", 3), FailureCode::kBadFileName},
      {"NOWHERE\\CALLER1", FailureCode::kPathNotFound},
      {"PCB\\CALLER1\\CALLER2", FailureCode::kPathNotFound},  // a file on the way
      {".", FailureCode::kPathFileAccess},
      {"PCB\\..", FailureCode::kPathFileAccess},
      {"\\", FailureCode::kPathFileAccess},
      {"C:", FailureCode::kPathFileAccess},
  };
  for (const auto& c : cases) {
    try {
      PathWalk::Find(c.name);
      ADD_FAILURE() << c.name << " was found";
    } catch (const RunFailure& failure) {
      EXPECT_EQ(failure.code, c.failure) << c.name << ": " << Explained(failure);
    }
  }
}

TEST(PathWalkWin32Test, AgainSeesTheFileNowInThePlace) {
  ScratchBoard board;
  const PathWalk::Target before = PathWalk::Find("XFRATE.DAT");
  ASSERT_FALSE(before.exists);
  WriteWholeFile("XFRATE.DAT", "first");
  const PathWalk::Target first = PathWalk::Again(before);
  ASSERT_TRUE(first.exists);
  EXPECT_EQ(first.status.size, 5);
  ASSERT_TRUE(MoveFileExW(L"XFRATE.DAT", L"XFRATE.OLD", 0));
  WriteWholeFile("XFRATE.DAT", "second!");
  const PathWalk::Target second = PathWalk::Again(first);
  ASSERT_TRUE(second.exists);
  EXPECT_FALSE(SameFile(first.status, second.status));
  EXPECT_EQ(second.status.size, 7);
}

TEST(PathWalkWin32Test, TheFoundDirectoryCanNotBeRenamedMeanwhile) {
  ScratchBoard board;
  CreateDirectoryW(L"PCB", nullptr);
  const PathWalk::Target target = PathWalk::Find("PCB\\XFRATE.DAT");
  EXPECT_FALSE(MoveFileExW(L"PCB", L"PCB2", 0));
}

}  // namespace
