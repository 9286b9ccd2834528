/*
 * Runs PathWalk::Find and PathWalk::Again against real files on a Windows disk, each test in a
 * ScratchBoard of its own. The tests lay out directories and files, walk a name from a RunPlace
 * and check the Target that comes back. A missing last component still gives a Target, with exists
 * false, while a name that can't lead to a file ends in a RunFailure whose code tells the cause.
 * Later tests use a Target over time: Again looks at its place anew, and its directory stays put
 * while it lives.
 */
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
  // On disk the names are in mixed case, unlike the names asked for below, so that a comparison by
  // exact case would fail and the file's own spelling can be told from the caller's.
  CreateDirectoryW(board.In(L"Pcb").c_str(), nullptr);
  WriteWholeFile(board.path / "Pcb\\Caller1", "x");
  // Its first two characters serve as the drive in the last name of the list, such as
  // C:PCB\CALLER1, so the scratch path has to begin with a drive letter and a colon.
  const std::string root = BoardPath(board);
  // Relative names start in the board, the run's place, whatever the
  // process's current directory; so does one of the board's drive alone.
  const std::string names[] = {
      "PCB\\CALLER1",
      "pcb/caller1",
      ".\\Pcb\\.\\CALLER1",
      "PCB\\..\\PCB\\CALLER1",
      root + "\\PCB\\CALLER1",
      root + "/pcb/caller1",
      root.substr(0, 2) + "PCB\\CALLER1",
  };
  for (const std::string& name : names) {
    const PathWalk::Target target = PathWalk::Find(board.place, name);
    EXPECT_TRUE(target.exists) << name;
    EXPECT_EQ(target.name, "Caller1") << name;  // the file's own name, which a replacement keeps
    EXPECT_EQ(target.status.kind, FileKind::kPlain) << name;
    EXPECT_EQ(target.status.size, 1) << name;
  }
}

TEST(PathWalkWin32Test, AMappedDriveWinsOverWindowsOwn) {
  ScratchBoard board;
  CreateDirectoryW(board.In(L"PCB").c_str(), nullptr);
  WriteWholeFile(board.path / "PCB\\CALLER1", "");
  DriveRoots roots;
  // Element 2 of the roots, the place of drive C.
  roots['C' - 'A'] = BoardPath(board);
  const RunPlace mapped = PlaceAt(BoardPath(board), roots);
  const PathWalk::Target target = PathWalk::Find(mapped, "C:\\PCB\\CALLER1");
  const std::string local = DosPath::MapToLocal(mapped, "C:\\PCB\\CALLER1");
  EXPECT_TRUE(target.exists);
  EXPECT_EQ(target.path, BoardPath(board) + "\\PCB\\CALLER1");
  EXPECT_EQ(local, BoardPath(board) + "\\PCB\\CALLER1");
  // Unmapped, C: is Windows' own drive.
  EXPECT_EQ(DosPath::MapToLocal(board.place, "C:\\PCB\\CALLER1"), "C:\\PCB\\CALLER1");
}

TEST(PathWalkWin32Test, NamesAreCodePage437) {
  ScratchBoard board;
  WriteWholeFile(board.path / L"\u00c7ALLER\u00e9", "");  // as a DOS program wrote 0x80 ALLER 0x82
  // The literal is split after \x80 because a hex escape takes every hex digit that follows: the A
  // of ALLER would become part of it.
  const PathWalk::Target target = PathWalk::Find(board.place,
                                                 "\x80"
                                                 "ALLER\x82");
  EXPECT_TRUE(target.exists);
  EXPECT_EQ(target.name,
            "\x80"
            "ALLER\x82");
}

TEST(PathWalkWin32Test, TellsAMissingFileFromAMissingPathAndANameThatIsNoFile) {
  ScratchBoard board;
  CreateDirectoryW(board.In(L"PCB").c_str(), nullptr);
  WriteWholeFile(board.path / "PCB\\CALLER1", "");
  // PCB exists and just the last component is missing, so Find returns instead of throwing, and
  // gives the name as it was asked for.
  const PathWalk::Target missing = PathWalk::Find(board.place, "PCB\\CALLER2");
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
      PathWalk::Find(board.place, c.name);
      ADD_FAILURE() << c.name << " was found";
    } catch (const RunFailure& failure) {
      EXPECT_EQ(failure.code, c.failure) << c.name << ": " << Explained(failure);
    }
  }
}

TEST(PathWalkWin32Test, AgainSeesTheFileNowInThePlace) {
  ScratchBoard board;
  const PathWalk::Target before = PathWalk::Find(board.place, "XFRATE.DAT");
  ASSERT_FALSE(before.exists);
  WriteWholeFile(board.path / "XFRATE.DAT", "first");
  const PathWalk::Target first = PathWalk::Again(before);
  ASSERT_TRUE(first.exists);
  EXPECT_EQ(first.status.size, 5);
  // Renamed rather than deleted, so the first file lives on as XFRATE.OLD and the new one can't be
  // given its identity, which SameFile compares below.
  ASSERT_TRUE(MoveFileExW(board.In(L"XFRATE.DAT").c_str(), board.In(L"XFRATE.OLD").c_str(), 0));
  WriteWholeFile(board.path / "XFRATE.DAT", "second!");
  const PathWalk::Target second = PathWalk::Again(first);
  ASSERT_TRUE(second.exists);
  EXPECT_FALSE(SameFile(first.status, second.status));
  EXPECT_EQ(second.status.size, 7);
}

TEST(PathWalkWin32Test, TheFoundDirectoryCanNotBeRenamedMeanwhile) {
  ScratchBoard board;
  CreateDirectoryW(board.In(L"PCB").c_str(), nullptr);
  // XFRATE.DAT doesn't exist, so it is the hold on PCB itself that stops the rename, not an open
  // file in it. The Target must outlive the MoveFileExW call.
  const PathWalk::Target target = PathWalk::Find(board.place, "PCB\\XFRATE.DAT");
  EXPECT_FALSE(MoveFileExW(board.In(L"PCB").c_str(), board.In(L"PCB2").c_str(), 0));
}

}  // namespace
