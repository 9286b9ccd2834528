#include "console_keys_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct KeyCase {
  const char* name;
  std::vector<ConsoleKeys::KeyPress> presses;
  bool utf8;
  std::string bytes;  // of all the presses together
};

// The case's name in ctest's, not its bytes.
void PrintTo(const KeyCase& key_case, std::ostream* out) { *out << key_case.name; }

class ConsoleKeysTest : public testing::TestWithParam<KeyCase> {};

TEST_P(ConsoleKeysTest, GivesWhatATerminalSends) {
  ConsoleKeys::Pending pending;
  std::string bytes;
  for (const ConsoleKeys::KeyPress& press : GetParam().presses)
    bytes += ConsoleKeys::Bytes(press, GetParam().utf8, pending);
  EXPECT_EQ(bytes, GetParam().bytes);
}

// The console fills in a character for most keys; the cursor keys and
// Delete have none (or, with NumLock, a digit), Shift alone neither.
INSTANTIATE_TEST_SUITE_P(
    Keys, ConsoleKeysTest,
    testing::Values(KeyCase{"Letter", {{'A', u'a'}}, false, "a"}, KeyCase{"Enter", {{VK_RETURN, u'\r'}}, false, "\r"},
                    KeyCase{"Backspace", {{VK_BACK, u'\b'}}, false, "\b"},
                    KeyCase{"CtrlC", {{'C', u'\x03'}}, false, "\x03"}, KeyCase{"Left", {{VK_LEFT, 0}}, false, "\x1b[D"},
                    KeyCase{"Right", {{VK_RIGHT, 0}}, true, "\x1b[C"}, KeyCase{"Home", {{VK_HOME, 0}}, false, "\x1b[H"},
                    KeyCase{"End", {{VK_END, 0}}, false, "\x1b[F"},
                    KeyCase{"Delete", {{VK_DELETE, 0}}, false, "\x1b[3~"},
                    KeyCase{"ShiftAlone", {{VK_SHIFT, 0}}, false, ""},
                    KeyCase{"AccentedInCp437", {{0, u'\u00e9'}}, false, "\x82"},
                    KeyCase{"AccentedInUtf8", {{0, u'\u00e9'}}, true, "\xc3\xa9"},
                    // A glyph of a control byte in code page 437 is no control key.
                    KeyCase{"SmileyInCp437", {{0, u'\u263a'}}, false, "?"},
                    KeyCase{"MissingFromCp437", {{0, u'\u20ac'}}, false, "?"},
                    KeyCase{"BeyondTheBmpInUtf8", {{0, u'\xd83d'}, {0, u'\xde00'}}, true, "\xf0\x9f\x98\x80"},
                    KeyCase{"BeyondTheBmpInCp437", {{0, u'\xd83d'}, {0, u'\xde00'}}, false, "?"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
