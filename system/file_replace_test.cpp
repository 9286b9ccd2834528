#include "file_replace.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
