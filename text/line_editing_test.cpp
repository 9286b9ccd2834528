/*
 * Types byte strings at the line editor and compares the text, cursor, beeps and stops that come
 * out. Type joins the two halves under test: Feed turns bytes into keys, and ApplyKey puts those
 * keys to one line, so decoder state and line both carry over from byte to byte. Two tables of
 * named cases run through it, one for editing keys and one for UTF-8 typing, and single tests
 * cover suspending, Enter, Ctrl+C and the length limit. The last test goes around Type and hands
 * whole lines to DecodeUneditedLine.
 */
#include "line_editing.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using LineEditor::EditOutcome;

// The line as it stood when typing stopped, with the outcomes met on the way. Beeps and suspends
// are counted because typing goes on after them; Enter and Ctrl+C end it, so a flag is enough.
struct Typed {
  std::string text;
  std::size_t cursor = 0;
  int beeps = 0;
  bool entered = false;
  bool broke = false;
  int suspends = 0;
};

// Feeds the bytes a terminal would send through the decoder and the editing
// rules, stopping at Enter or Ctrl+C as the editor does.
Typed Type(std::string_view bytes, bool utf8 = false) {
  LineEditor::KeyDecoder decoder;
  decoder.utf8 = utf8;
  LineEditor::EditLine line;
  Typed typed;
  std::vector<LineEditor::Key> keys;
  for (char byte : bytes) {
    // Feed appends, so keys left from the byte before would be applied a second time.
    keys.clear();
    LineEditor::Feed(decoder, static_cast<unsigned char>(byte), keys);
    for (const auto& key : keys) {
      switch (LineEditor::ApplyKey(line, key)) {
        case EditOutcome::kRefused: ++typed.beeps; break;
        case EditOutcome::kEnter: typed.entered = true; break;
        case EditOutcome::kBreak: typed.broke = true; break;
        case EditOutcome::kSuspend:
          ++typed.suspends;
          break;
        case EditOutcome::kEdited: break;
      }
      // A break inside the switch leaves only the switch, so the flags are tested here to drop the
      // remaining keys and again below to drop the remaining bytes.
      if (typed.entered || typed.broke) break;
    }
    if (typed.entered || typed.broke) break;
  }
  typed.text = line.text;
  typed.cursor = line.cursor;
  return typed;
}

struct EditCase {
  const char* name;
  std::string_view bytes;
  std::string_view text;
  std::size_t cursor;
};
// Shown by its name, so that the test's name stays the same from build to build.
void PrintTo(const EditCase& tested, std::ostream* out) { *out << tested.name; }

class EditingKeys : public testing::TestWithParam<EditCase> {};

TEST_P(EditingKeys, GiveTheLine) {
  const EditCase& c = GetParam();
  Typed typed = Type(c.bytes);
  EXPECT_EQ(typed.text, c.text);
  EXPECT_EQ(typed.cursor, c.cursor);
  // Moving past an edge or deleting where there is nothing to delete counts as an edit without
  // effect, not as a refusal, so no case here may beep.
  EXPECT_EQ(typed.beeps, 0);
}

// Each X or other letter typed after a move shows where the cursor really was. In CtrlBAndCtrlF
// the cursor goes 3, 2, 1, then 2, so X lands between b and c and leaves it at 3.
constexpr EditCase kEditCases[] = {
    {"PlainTyping", "abc", "abc", 3},
    {"LeftTwiceInserts", "abc\x1b[D\x1b[DX", "aXbc", 2},
    {"LeftInApplicationMode", "abc\x1bODX", "abXc", 3},
    {"RightMovesBack", "abc\x1b[D\x1b[D\x1b[CX", "abXc", 3},
    {"LeftAtStartStays", "\x1b[Da", "a", 1},
    {"RightAtEndStays", "a\x1b[C\x1b[Cb", "ab", 2},
    {"CtrlBAndCtrlF", "abc\x02\x02\x06X", "abXc", 3},
    {"HomeCsi", "abc\x1b[HX", "Xabc", 1},
    {"HomeSs3", "abc\x1bOHX", "Xabc", 1},
    {"HomeVt220", "abc\x1b[1~X", "Xabc", 1},
    {"HomeRxvt", "abc\x1b[7~X", "Xabc", 1},
    {"CtrlAHome", "abc\x01X", "Xabc", 1},
    {"EndCsi", "abc\x01\x1b[FX", "abcX", 4},
    {"EndSs3", "abc\x01\x1bOFX", "abcX", 4},
    {"EndVt220", "abc\x01\x1b[4~X", "abcX", 4},
    {"EndRxvt", "abc\x01\x1b[8~X", "abcX", 4},
    {"CtrlEEnd", "abc\x01\x05X", "abcX", 4},
    {"BackspaceDel", "abc\x7f", "ab", 2},
    {"BackspaceCtrlH", "abc\x08", "ab", 2},
    {"BackspaceInMiddle", "abc\x1b[D\x7f", "ac", 1},
    {"BackspaceAtStart", "abc\x01\x7f", "abc", 0},
    {"DeleteKey", "abc\x01\x1b[3~", "bc", 0},
    {"DeleteAtEnd", "abc\x1b[3~", "abc", 3},
    {"CtrlDDeletes", "abc\x01\x04", "bc", 0},
    {"CtrlUDeletesToStart", "abcd\x1b[D\x15", "d", 0},
    {"CtrlKDeletesToEnd", "abcd\x1b[D\x1b[D\x0b", "ab", 2},
    {"ModifiedArrowMoves", "abc\x1b[1;5DX", "abXc", 3},
    {"UpDownIgnored", "ab\x1b[A\x1b[Bc", "abc", 3},
    {"FunctionKeysIgnored", "a\x1b[15~\x1bOP\x1b[2~b", "ab", 2},
    {"LoneEscapeDropped", "a\x1bxb", "axb", 3},
};

// The case's name becomes the test's suffix, so it must be unique within its table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(LineEditor, EditingKeys, testing::ValuesIn(kEditCases),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(LineEditor, ControlCharactersAreNeverTyped) {
  // The length is given because the NUL would otherwise end the view, and the literal is split
  // because c is a hex digit that \x1f would swallow.
  Typed typed = Type(std::string_view("a\tb\x07\x1a\x00\x1f" "c", 8));
  EXPECT_EQ(typed.text, "abc");
}

TEST(LineEditor, CtrlZSuspendsAndLeavesTheLine) {
  // The cursor stands at 1 after the arrow, so the 1 typed after the first suspend goes between 0
  // and 4: neither text nor cursor was lost.
  Typed typed = Type(
      "04\x1b[D\x1a"
      "1\x1a");
  EXPECT_EQ(typed.suspends, 2);
  EXPECT_EQ(typed.text, "014");
  EXPECT_EQ(typed.cursor, 2u);
}

TEST(LineEditor, EnterTakesTheWholeLineWhereverTheCursorIs) {
  for (std::string_view enter : {"\r", "\n"}) {
    // Home and one step right leave the cursor at 1 when Enter comes; the text must be neither cut
    // there nor lengthened by what follows.
    Typed typed = Type(std::string("04-16-91\x01\x1b[C") + std::string(enter) + "ignored");
    EXPECT_TRUE(typed.entered);
    EXPECT_EQ(typed.text, "04-16-91");
  }
}

TEST(LineEditor, CtrlCBreaksWithTheTypedText) {
  Typed typed = Type("04-1\x03" "6");
  EXPECT_TRUE(typed.broke);
  EXPECT_FALSE(typed.entered);
  EXPECT_EQ(typed.text, "04-1");
}

TEST(LineEditor, The256thCharacterIsRefusedWithABeep) {
  Typed typed = Type(std::string(256, 'x'));
  EXPECT_EQ(typed.text, std::string(255, 'x'));
  EXPECT_EQ(typed.beeps, 1);
  // Also in the middle of the line; editing keys still work at the limit.
  typed = Type(std::string(255, 'x') + "\x01Y\x7f\x04Z");
  // Y is the one beep. Backspace at the start does nothing, Ctrl-D brings the line down to 254,
  // and Z then fits.
  EXPECT_EQ(typed.beeps, 1);
  EXPECT_EQ(typed.text, "Z" + std::string(254, 'x'));
}

struct DecodeCase {
  const char* name;
  std::string_view bytes;
  std::string_view text;
};
// Shown by its name, so that the test's name stays the same from build to build.
void PrintTo(const DecodeCase& tested, std::ostream* out) { *out << tested.name; }

class Utf8Typing : public testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8Typing, BecomesCodePage437) {
  EXPECT_EQ(Type(GetParam().bytes, true).text, GetParam().text);
}

// A broken sequence gives one question mark, and the byte that broke it still counts: in
// ArrowAfterBrokenSequence the escape ends \xc3, making "ab?", then the arrow moves to 2 and X
// goes before the mark. \xc0 and \xff can start no sequence, so InvalidLeadBytes gives a mark for
// each byte, while the overlong form and the surrogate give one for all three.
constexpr DecodeCase kUtf8Cases[] = {
    {"Ascii", "04-16-91", "04-16-91"},
    {"TwoByteLetters", "M\xc3\xbcller \xc3\xa9t\xc3\xa9", "M\x81ller \x82t\x82"},
    {"ThreeByteBoxDrawing", "\xe2\x95\x94\xe2\x95\x90", "\xc9\xcd"},
    {"UnmappableCharacter", "5\xe2\x82\xac", "5?"},
    {"FourByteEmoji",
     "a\xf0\x9f\x98\x80"
     "b",
     "a?b"},
    {"CutShortByAscii",
     "\xc3"
     "a",
     "?a"},
    {"CutShortByLeadByte", "\xc3\xc3\xa9", "?\x82"},
    {"StrayContinuation",
     "\x80"
     "a",
     "?a"},
    {"InvalidLeadBytes", "\xc0\xaf\xff", "???"},
    {"OverlongThreeBytes", "\xe0\x80\xaf", "?"},
    {"Surrogate", "\xed\xa0\x80", "?"},
    {"ArrowAfterBrokenSequence", "ab\xc3\x1b[DX", "abX?"},
    // The glyphs of control bytes: note (CR), ring (LF), arrow (Ctrl-Z),
    // smiley (0x01), house (0x7F). Their bytes would end a line or the file.
    {"GlyphsOfControlBytes", "\xe2\x99\xaa\xe2\x97\x99\xe2\x86\x92\xe2\x98\xba\xe2\x8c\x82", "?????"},
    {"GlyphsAboveTheControlBytes", "\xc3\x87\xe2\x96\x91\xc2\xa0", "\x80\xb0\xff"},
};

INSTANTIATE_TEST_SUITE_P(LineEditor, Utf8Typing, testing::ValuesIn(kUtf8Cases),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(LineEditor, CodePage437ConsoleTakesBytesAsTheyAre) {
  EXPECT_EQ(Type("M\x81ller\xc9", false).text, "M\x81ller\xc9");
}

TEST(LineEditor, Utf8LimitCountsCharacters) {
  std::string typed_bytes;
  for (int i = 0; i < 256; ++i) typed_bytes += "\xc3\xa9";
  // 512 bytes arrive but make 256 characters, so only the last is refused.
  Typed typed = Type(typed_bytes, true);
  EXPECT_EQ(typed.text, std::string(255, '\x82'));
  EXPECT_EQ(typed.beeps, 1);
}

TEST(LineEditor, UneditedLines) {
  using LineEditor::DecodeUneditedLine;
  EXPECT_EQ(DecodeUneditedLine("04-16-91", false), "04-16-91");
  // Unlike typing, which drops a tab, a redirected line keeps it.
  EXPECT_EQ(DecodeUneditedLine("\t\"a, b\" ", false), "\t\"a, b\" ");
  EXPECT_EQ(DecodeUneditedLine(std::string_view("a\0b", 3), false), "ab");
  EXPECT_EQ(DecodeUneditedLine("M\x81ller", false), "M\x81ller");
  // The end of the line also ends an unfinished sequence, so the last \xc3 becomes a question
  // mark.
  EXPECT_EQ(DecodeUneditedLine("M\xc3\xbcller\xc3", true), "M\x81ller?");
  EXPECT_EQ(DecodeUneditedLine("05\xe2\x99\xaa"
                               "06\xe2\x86\x92",
                               true),
            "05?06?");
  // Too long a line is cut without any sign to the caller.
  EXPECT_EQ(DecodeUneditedLine(std::string(300, '7'), false), std::string(255, '7'));
  std::string accents;
  for (int i = 0; i < 300; ++i) accents += "\xc3\xa9";
  // The cut comes after decoding: 600 bytes make 300 characters, of which 255 stay.
  EXPECT_EQ(DecodeUneditedLine(accents, true), std::string(255, '\x82'));
}

}  // namespace
