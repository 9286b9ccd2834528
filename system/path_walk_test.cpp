#include "path_walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "run_failure.h"
#include "run_place.h"
#include "system_failure.h"
#include "test_files.h"

namespace {

using TestFiles::TempDir;

// A board tree with names in mixed case, as copied from a DOS disk, and
// links of the running user's: Logs to Data, Loop to itself, Up to "..".
struct Tree {
  Tree() {
    std::filesystem::create_directories(dir.File("Pcb"));
    std::filesystem::create_directories(dir.File("Data"));
    TestFiles::WriteFile(dir.File("Pcb/Caller1"), "");
    TestFiles::WriteFile(dir.File("Data/CALLER2"), "");
    std::filesystem::create_directory_symlink(dir.File("Data"), dir.File("Pcb/Logs"));
    std::filesystem::create_symlink("Loop", dir.File("Loop"));
    std::filesystem::create_directory_symlink("..", dir.File("Data/Up"));
    DriveRoots roots;
    roots['C' - 'A'] = dir.path;
    place = PlaceAt(dir.path, roots);
  }
  TempDir dir;
  RunPlace place;  // the tree's, with C: mapped to it
};

bool IsDirectory(const PathWalk::Target& target, const std::string& path) {
  struct stat found {
  }, expected{};
  return fstat(static_cast<int>(target.directory.handle), &found) == 0 && stat(path.c_str(), &expected) == 0 &&
         found.st_dev == expected.st_dev && found.st_ino == expected.st_ino;
}

TEST(PathWalkTest, FindsTheDirectoryAndNameOfEachFile) {
  Tree tree;
  const struct {
    std::string name;
    std::string directory;  // within the tree
    std::string file;
    bool exists;
  } cases[] = {
      {"Pcb/Caller1", "Pcb", "Caller1", true},
      {"C:\\PCB\\CALLER1", "Pcb", "Caller1", true},     // drive, backslashes and case
      {"C:pcb/logs/caller2", "Data", "CALLER2", true},  // an own link on the way
      {"C:\\PCB\\LOGS\\UP\\PCB\\CALLER1", "Pcb", "Caller1", true},
      {"C:\\PCB\\NEW.DAT", "Pcb", "NEW.DAT", false},  // to be created under the name as written
      {"C:\\.\\Data\\..\\Pcb\\\\Caller1", "Pcb", "Caller1", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PathWalk::Target target = PathWalk::Find(tree.place, c.name);
    EXPECT_TRUE(IsDirectory(target, tree.dir.File(c.directory)));
    EXPECT_EQ(target.name, c.file);
    EXPECT_EQ(target.exists, c.exists);
  }
}

TEST(PathWalkTest, NamesThatLeadToNoFileAreRefused) {
  Tree tree;
  const struct {
    std::string name;
    FailureCode failure;
  } cases[] = {
      {"", FailureCode::kBadFileNameOrNumber},
      {"C:\\MISSING\\CALLER1", FailureCode::kPathNotFound},
      {"C:\\PCB\\CALLER1\\X", FailureCode::kPathNotFound},  // a file on the way
      {"C:\\LOOP\\X", FailureCode::kPathNotFound},
      {"D:\\CALLER1", FailureCode::kPathNotFound},  // a drive no variable maps
      {"C:\\PCB\\..", FailureCode::kPathFileAccess},
      {"/", FailureCode::kPathFileAccess},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      PathWalk::Find(tree.place, c.name);
      ADD_FAILURE() << "found";
    } catch (const RunFailure& failure) {
      EXPECT_EQ(failure.code, c.failure);
    }
  }
}

// A run's directory that couldn't be opened (removed before the run) fails
// every walk that starts in it, as the open did; a whole path starts
// elsewhere and is found.
TEST(PathWalkTest, AWalkFromADirectoryThatCouldNotBeOpenedFailsAsItsOpen) {
  Tree tree;
  const RunPlace gone = PlaceAt(tree.dir.File("Gone"));
  ASSERT_FALSE(gone.directory);
  for (const char* name : {"Caller1", "Pcb\\Caller1"}) {
    SCOPED_TRACE(name);
    try {
      PathWalk::Find(gone, name);
      ADD_FAILURE() << "found";
    } catch (const RunFailure& failure) {
      EXPECT_EQ(failure.code, SystemFailure::ForOpen(ENOENT, ".", false));
    }
  }
  EXPECT_TRUE(PathWalk::Find(gone, tree.dir.File("Pcb/Caller1")).exists);
}

TEST(PathWalkTest, AnotherUsersLinkIsNotFollowedAnywhereOnTheWay) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: gives a link to another user";
  Tree tree;
  constexpr uid_t kBob = 64201;
  ASSERT_EQ(lchown(tree.dir.File("Pcb/Logs").c_str(), kBob, kBob), 0);
  for (const char* name : {"C:\\PCB\\LOGS\\CALLER2", "C:\\PCB\\LOGS\\NEW.DAT"}) {
    SCOPED_TRACE(name);
    try {
      PathWalk::Find(tree.place, name);
      ADD_FAILURE() << "followed";
    } catch (const RunFailure& failure) {
      EXPECT_EQ(failure.code, FailureCode::kPathFileAccess);
      EXPECT_EQ(failure.detail, FailureDetail::kForeignLink);
    }
  }
}

TEST(PathWalkTest, FoundAgainIsTheSamePlaceWhereverTheNameLeadsNow) {
  Tree tree;
  const PathWalk::Target found = PathWalk::Find(tree.place, tree.dir.File("Pcb/Logs/CALLER2"));
  // The link now leads elsewhere, and the file in the place found is new.
  std::filesystem::remove(tree.dir.File("Pcb/Logs"));
  std::filesystem::create_directory_symlink(tree.dir.File("Pcb"), tree.dir.File("Pcb/Logs"));
  std::filesystem::remove(tree.dir.File("Data/CALLER2"));
  EXPECT_FALSE(PathWalk::Again(found).exists);
  TestFiles::WriteFile(tree.dir.File("Data/CALLER2"), "new");
  const PathWalk::Target again = PathWalk::Again(found);
  EXPECT_TRUE(again.exists);
  EXPECT_EQ(again.status.size, 3);
  EXPECT_TRUE(IsDirectory(again, tree.dir.File("Data")));
  // A link in the file's place is never taken for it.
  std::filesystem::remove(tree.dir.File("Data/CALLER2"));
  std::filesystem::create_symlink(tree.dir.File("Pcb/Caller1"), tree.dir.File("Data/CALLER2"));
  try {
    PathWalk::Again(found);
    ADD_FAILURE() << "taken";
  } catch (const RunFailure& failure) {
    EXPECT_EQ(failure.detail, FailureDetail::kChangedMeanwhile);
  }
}

}  // namespace
