#include "test_hook.h"

#include <gtest/gtest.h>

namespace {

struct NamesCase {
  std::string_view wanted, point, qualifier;
  bool names;
};

TEST(TestHookNames, ThePointAloneOrWithItsQualifier) {
  const NamesCase cases[] = {
      {"history-loaded", "history-loaded", "", true},
      {"before-rename", "before-rename", "XFRATE.DAT", true},  // every file's rename
      {"before-rename:XFRATE.DAT", "before-rename", "XFRATE.DAT", true},
      {"before-rename:XFRATE.DAT", "before-rename", "XFRATE.SPD", false},
      {"before-rename:", "before-rename", "XFRATE.DAT", false},
      {"lock", "lock-busy", "", false},
      {"lock-busy-now", "lock-busy", "", false},
      {"", "lock-busy", "", false},
  };
  for (const NamesCase& c : cases) {
    EXPECT_EQ(TestHook::Names(c.wanted, c.point, c.qualifier), c.names)
        << '"' << c.wanted << "\" for " << c.point << ':' << c.qualifier;
  }
}

}  // namespace
