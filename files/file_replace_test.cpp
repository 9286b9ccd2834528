#include "file_replace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "file_access.h"
#include "path_walk.h"
#include "run_place.h"
#include "test_files.h"

namespace {

TEST(TemporaryNameTest, AReplacementKnowsItsOwnTemporariesAndNoOthers) {
  const unsigned char random[6] = {0, 1, 61, 62, 200, 255};
  const std::string made = FileReplace::TemporaryName("XFRATE.DAT", 4711, random);
  EXPECT_EQ(made, ".XFRATE.DAT.4711.AB9AOH");
  const struct {
    const char* entry;
    long pid;
  } cases[] = {
      {".XFRATE.DAT.4711.AB9AOH", 4711},
      {".XFRATE.DAT.q1W2e3", 0},  // the older form, without a pid
      {".XFRATE.DAT.notes", -1},
      {".XFRATE.DAT.12.ab", -1},               // a suffix too short
      {".XFRATE.DAT.12.abc-12", -1},           // not letters and digits
      {".XFRATE.DAT.12345678901.abc123", -1},  // no pid is that long
      {".XFRATE.DAT.2147483647.abc123", 2147483647},
      {".XFRATE.DAT.2147483648.abc123", -1},  // nor that large
      {".XFRATE.DAT.-1.abc123", -1},
      {".XFRATE.DATX.12.abc123", -1},  // a longer name's
      {".XFRATE.DATX12.abc123", -1},
      {".XFRATE.BAK.12.abc123", -1},
      {"XFRATE.DAT.12.abc123", -1},
      {".XFRATE.DAT.", -1},
      {".XFRATE.DAT", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(FileReplace::PidOfTemporary("XFRATE.DAT", c.entry), c.pid) << c.entry;
}

// The names in `dir`, sorted.
std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

FileReplace::Replacement Replacing(const RunPlace& where, std::string_view name, std::string_view bytes) {
  FileReplace::Replacement replacement = FileReplace::Begin(PathWalk::Find(where, name));
  FileAccess::WriteAll(replacement.file.handle, bytes.data(), bytes.size());
  return replacement;
}

// A replacement owns its temporary: moved, it is still the one; left
// uncommitted, or assigned over, it is discarded, and the target stays as
// it was. A committed one leaves its destructor nothing.
TEST(ReplacementTest, OneNotCommittedIsDiscardedOnItsOwn) {
  TestFiles::TempDir dir;
  const RunPlace here = PlaceAt(dir.path);
  TestFiles::WriteFile(dir.File("XFRATE.DAT"), "old");
  {
    FileReplace::Replacement first = Replacing(here, "XFRATE.DAT", "new");
    FileReplace::Replacement moved = std::move(first);
    EXPECT_EQ(Listing(dir.path).size(), 2u) << "the temporary, once";
    FileReplace::Replacement other = Replacing(here, "BLT5", "bulletin");
    EXPECT_EQ(Listing(dir.path).size(), 3u);
    other = std::move(moved);
    EXPECT_EQ(Listing(dir.path).size(), 2u) << "the bulletin's temporary went";
  }
  EXPECT_EQ(Listing(dir.path), std::vector<std::string>{"XFRATE.DAT"});
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), "old");
  {
    FileReplace::Replacement kept = Replacing(here, "XFRATE.DAT", "new");
    FileReplace::Commit(kept);
  }
  EXPECT_EQ(Listing(dir.path), std::vector<std::string>{"XFRATE.DAT"});
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), "new");
}

}  // namespace
