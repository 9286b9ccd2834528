#include "dos_path.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "run_failure.h"
#include "run_place.h"
#include "test_files.h"

namespace {

using TestFiles::TempDir;

// A board directory with names in mixed case, as copied from a DOS disk.
struct Board {
  Board() {
    std::filesystem::create_directories(dir.File("PCB/Main"));
    TestFiles::WriteFile(dir.File("PCB/Main/caller1"), "");
    TestFiles::WriteFile(dir.File("PCB/Main/Caller2"), "");
    TestFiles::WriteFile(dir.File("PCB/Main/cALLER2"), "");
    DriveRoots roots;
    roots['C' - 'A'] = dir.path;
    place = PlaceAt(dir.path, roots);
  }
  TempDir dir;
  RunPlace place;  // the board's, with C: mapped to it
};

TEST(DosPathTest, MapsDrivesSeparatorsAndCase) {
  Board board;
  const std::string root = board.dir.path;
  const struct {
    std::string name;
    std::string path;
  } cases[] = {
      {"C:\\PCB\\MAIN\\CALLER1", root + "/PCB/Main/caller1"},
      {"c:/pcb/main/caller1", root + "/PCB/Main/caller1"},
      {"C:PCB\\MAIN\\CALLER1", root + "/PCB/Main/caller1"},
      {"C:\\PCB\\MAIN\\CALLER2", root + "/PCB/Main/Caller2"},  // first match in byte order
      {"C:\\PCB\\MAIN\\CALLER9", root + "/PCB/Main/CALLER9"},  // missing: kept as written
      {"C:\\NOWHERE\\CALLER1", root + "/NOWHERE/CALLER1"},
      {"C:\\", root},
      {root + "/PCB/MAIN/CALLER1", root + "/PCB/Main/caller1"},
  };
  for (const auto& c : cases) EXPECT_EQ(DosPath::MapToLocal(board.place, c.name), c.path) << c.name;
  EXPECT_TRUE(DosPath::DriveIsReachable(board.place.drive_roots, 'c'));
}

TEST(DosPathTest, RelativeNamesStartInTheRunsDirectory) {
  TempDir dir;
  TestFiles::WriteFile(dir.File("xfrate.cfg"), "");
  const RunPlace here = PlaceAt(dir.path);
  EXPECT_EQ(DosPath::MapToLocal(here, "XFRATE.CFG"), "xfrate.cfg");
  EXPECT_EQ(DosPath::MapToLocal(here, "XFRATE.DAT"), "XFRATE.DAT");
  EXPECT_EQ(DosPath::MapToLocal(here, ".\\XFRATE.CFG"), "xfrate.cfg");
  // Nothing to match in a directory that couldn't be opened: kept as written.
  EXPECT_EQ(DosPath::MapToLocal(PlaceAt(dir.File("gone")), "XFRATE.CFG"), "XFRATE.CFG");
}

TEST(DosPathTest, RefusesEmptyNamesAndUnmappedDrives) {
  const struct {
    std::string name;
    FailureCode failure;
  } cases[] = {
      {"", FailureCode::kBadFileNameOrNumber},
      {"Q:\\PCB\\CALLER1", FailureCode::kPathNotFound},
      {std::string("A\0B", 3), FailureCode::kBadFileName},
  };
  const RunPlace nowhere_mapped;  // no drive mapped
  for (const auto& c : cases) {
    try {
      DosPath::MapToLocal(nowhere_mapped, c.name);
      ADD_FAILURE() << c.name << " was mapped";
    } catch (const RunFailure& failure) {
      EXPECT_EQ(failure.code, c.failure) << c.name;
    }
  }
  EXPECT_EQ(DosPath::DriveVariable('q'), "XFRATE_DRIVE_Q");
  // Linux has no drives of its own: unmapped, even C: leads nowhere.
  EXPECT_FALSE(DosPath::DriveIsReachable(nowhere_mapped.drive_roots, 'C'));
}

}  // namespace
