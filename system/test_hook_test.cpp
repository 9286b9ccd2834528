/*
 * Checks how a setting is matched to a point, passing the setting in as text, so that no
 * environment variable is needed and nothing is held or thrown.
 */
#include "test_hook.h"

#include <gtest/gtest.h>

namespace {

struct NamesCase {
  std::string_view wanted, point, qualifier;
  bool names;
};

TEST(TestHookNames, ThePointAloneOrWithItsQualifier) {
  // "lock" is refused because the setting must begin with the whole point, not the other way
  // round.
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

struct StopCase {
  std::string_view wanted, point, qualifier;
  TestHook::Stop stop;
};

TEST(TestHookStopFor, ThrowBeforeThePointThrowsInsteadOfHolding) {
  using TestHook::Stop;
  // "throw" lacks the colon, so it is taken as a point's name; "throw:" leaves an empty setting,
  // which names no point here; in "prompt:throw" the last word is only a qualifier, and it differs
  // from the empty one.
  const StopCase cases[] = {
      {"history-loaded", "history-loaded", "", Stop::kHold},
      {"throw:history-loaded", "history-loaded", "", Stop::kThrow},
      {"throw:before-rename:XFRATE.DAT", "before-rename", "XFRATE.DAT", Stop::kThrow},
      {"throw:before-rename:XFRATE.DAT", "before-rename", "XFRATE.BAK", Stop::kNone},
      {"throw:prompt", "lock-busy", "", Stop::kNone},
      {"throw:", "prompt", "", Stop::kNone},
      {"throw", "prompt", "", Stop::kNone},
      {"prompt:throw", "prompt", "", Stop::kNone},
  };
  for (const StopCase& c : cases) {
    // A mismatch doesn't end the loop, so one run shows every wrong row.
    EXPECT_EQ(TestHook::StopFor(c.wanted, c.point, c.qualifier), c.stop)
        << '"' << c.wanted << "\" for " << c.point << ':' << c.qualifier;
  }
}

}  // namespace
