#include "run_place.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "test_files.h"

namespace {

bool SameDirectory(const RunPlace& place, const std::string& path) {
  struct stat held {
  }, named{};
  return fstat(static_cast<int>(place.directory.handle), &held) == 0 && stat(path.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

TEST(RunPlaceTest, TheCurrentPlaceIsTheProcesssDirectory) {
  DriveRoots roots;
  roots['C' - 'A'] = "/srv/bbs";
  const RunPlace current = CurrentPlace(roots);
  EXPECT_TRUE(SameDirectory(current, "."));
  EXPECT_EQ(current.path, std::filesystem::current_path().string());
  EXPECT_EQ(current.drive_roots[2], "/srv/bbs");
}

// As std::filesystem::absolute makes them from the current directory: the
// name as written after the directory, nothing resolved.
TEST(RunPlaceTest, NamesInMessagesAreMadeAbsoluteFromTheRunsDirectory) {
  TestFiles::TempDir dir;
  const RunPlace here = PlaceAt(dir.path);
  EXPECT_TRUE(SameDirectory(here, dir.path));
  const struct {
    std::string local;
    std::string shown;
  } cases[] = {
      {"XFRATE.CFG", dir.path + "/XFRATE.CFG"},
      {"logs/../CALLER1", dir.path + "/logs/../CALLER1"},
      {"/srv/bbs/CALLER1", "/srv/bbs/CALLER1"},
  };
  for (const auto& c : cases) EXPECT_EQ(AbsolutePath(here, c.local), c.shown) << c.local;
  // A directory without a name (out of the user's reach): as it is.
  EXPECT_EQ(AbsolutePath(RunPlace{}, "XFRATE.CFG"), "XFRATE.CFG");
}

}  // namespace
