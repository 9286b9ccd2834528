/*
 * Checks the code page table in both directions, then the conversion of whole texts. DecodeSingle
 * is a small decoder of its own, so the loops over the byte values can judge ToUtf8's output
 * without relying on FromUtf8. The remaining tests use fixed tables of bytes, characters and
 * broken sequences.
 */
#include "cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Decodes one UTF-8 sequence that must make up the whole of `text`.
char32_t DecodeSingle(std::string_view text) {
  // Without the cast a byte such as 0xE2 would be negative where char is signed, and the
  // comparison with 0x80 would go wrong.
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  if (text.size() == 1 && byte(0) < 0x80) return byte(0);
  // For \xC3\xA9 this gives 0x03 << 6 | 0x29 = 0xE9, e acute.
  if (text.size() == 2 && (byte(0) & 0xE0) == 0xC0 && (byte(1) & 0xC0) == 0x80)
    return static_cast<char32_t>(((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F));
  // For \xE2\x94\x8C this gives 0x2000 | 0x500 | 0x0C = 0x250C, a box corner.
  if (text.size() == 3 && (byte(0) & 0xF0) == 0xE0 && (byte(1) & 0xC0) == 0x80 && (byte(2) & 0xC0) == 0x80)
    return static_cast<char32_t>(((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F));
  // Lies past the last Unicode character, so it can't be taken for a decoded one. Empty text and
  // four-byte forms end here too; the code page needs at most three bytes.
  return 0xFFFFFFFF;
}

TEST(Cp437, SpotChecksOfTheTable) {
  struct Case {
    unsigned char byte;
    std::string_view utf8;
  };
  const Case cases[] = {
      // The report box.
      {179, "│"}, {196, "─"}, {218, "┌"}, {191, "┐"}, {195, "├"}, {194, "┬"}, {180, "┤"},
      {197, "┼"}, {198, "╞"}, {205, "═"}, {216, "╪"}, {181, "╡"}, {212, "╘"}, {207, "╧"},
      {190, "╛"},
      // Control bytes show as their glyphs.
      {0x01, "☺"}, {0x02, "☻"}, {0x03, "♥"}, {0x07, "•"}, {0x08, "◘"}, {0x09, "○"},
      {0x0A, "◙"}, {0x0D, "♪"}, {0x0F, "☼"}, {0x10, "►"}, {0x13, "‼"}, {0x14, "¶"},
      {0x15, "§"}, {0x1A, "→"}, {0x1B, "←"}, {0x1C, "∟"}, {0x1F, "▼"}, {0x7F, "⌂"},
      // ASCII, letters, blocks, Greek and mathematics.
      {0x00, " "}, {' ', " "}, {'A', "A"}, {'~', "~"}, {0x80, "Ç"}, {0x81, "ü"},
      {0x9A, "Ü"}, {0x9E, "₧"}, {0x9F, "ƒ"}, {0xA5, "Ñ"}, {0xA9, "⌐"}, {0xB0, "░"},
      {0xB2, "▓"}, {0xC9, "╔"}, {0xDB, "█"}, {0xDF, "▀"}, {0xE0, "α"}, {0xE1, "ß"},
      {0xE6, "µ"}, {0xEA, "Ω"}, {0xEC, "∞"}, {0xF0, "≡"}, {0xF9, "∙"}, {0xFA, "·"},
      {0xFB, "√"}, {0xFC, "ⁿ"}, {0xFD, "²"}, {0xFE, "■"}, {0xFF, "\u00A0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437::ToUtf8(c.byte), c.utf8) << "byte " << int{c.byte};
}

TEST(Cp437, NoByteBecomesAControlCode) {
  // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
  // loop.
  for (int b = 0; b < 256; ++b) {
    std::string_view utf8 = Cp437::ToUtf8(static_cast<unsigned char>(b));
    char32_t code_point = DecodeSingle(utf8);
    ASSERT_NE(code_point, 0xFFFFFFFF) << "byte " << b << " is not one UTF-8 character";
    EXPECT_GE(code_point, 0x20u) << "byte " << b;
    // The upper bound leaves out 0xA0, the no-break space that byte 0xFF maps to.
    EXPECT_FALSE(code_point >= 0x7F && code_point < 0xA0) << "byte " << b << " maps to DEL or C1";
  }
}

TEST(Cp437, EveryByteComesBackFromItsCharacter) {
  // Starts at 1 because NUL shares the blank with 0x20 and can't come back as itself. For the
  // others the round trip also proves that no two bytes share a character, since FromUnicode
  // returns the first match.
  for (int b = 1; b < 256; ++b) {
    auto byte = static_cast<unsigned char>(b);
    EXPECT_EQ(Cp437::FromUnicode(DecodeSingle(Cp437::ToUtf8(byte))), byte) << "byte " << b;
  }
  EXPECT_EQ(Cp437::FromUnicode(U' '), ' ');  // the blank is 0x20, never NUL
}

TEST(Cp437, CharactersWithoutAByteBecomeQuestionMarks) {
  // These are Unicode values, not bytes: 0x80 is a control code here, though byte 0x80 is a
  // letter.
  const char32_t unmappable[] = {
      0x00, 0x01, 0x07, 0x0A, 0x0D, 0x1B, 0x1F, 0x7F,  // typed control codes
      0x80, 0x9F, U'€', U'Š', U'中', U'😀', 0x110000,
  };
  for (char32_t c : unmappable) EXPECT_EQ(Cp437::FromUnicode(c), '?') << "U+" << std::hex << unsigned{c};
}

TEST(Cp437, AppendUtf8ConvertsAWholeText) {
  std::string out = "> ";
  // The text already in the string must stay in front, and the empty text below must add nothing.
  Cp437::AppendUtf8(out, "\xDA\xC4\xBF caf\x82 \x01\x7F");
  EXPECT_EQ(out, "> ┌─┐ café ☺⌂");
  Cp437::AppendUtf8(out, "");
  EXPECT_EQ(out, "> ┌─┐ café ☺⌂");
}

TEST(Cp437, Utf8TextToCodePage437) {
  // The number of question marks follows from where a sequence fails. \xC0 is refused as a lead
  // byte, so \xC0\xAF gives two, while \xE0\x80\xAF is gathered whole and then refused as
  // overlong, which gives one. The NUL row states its length, as a plain literal would end at the
  // NUL.
  const struct {
    std::string_view utf8;
    std::string_view cp437;
  } cases[] = {
      {"plain ASCII, 1,2", "plain ASCII, 1,2"},
      {"f\u00FCr \u00C4rger \u03B1\u00DF", "f\x81r \x8Erger \xE0\xE1"},
      {"\u2013 \u20AC \U0001F600", "? ? ?"},             // no byte for them
      {"\u266A\u2192", "??"},                            // glyphs of CR and Ctrl-Z
      {"a\xC3(b", "a?(b"},                               // cut short
      {"\xC3\xC3\xBC", "?\x81"},                         // a lead byte starts anew
      {"\x80\xBF", "??"},                                // stray continuation bytes
      {"\xC0\xAF \xE0\x80\xAF \xED\xA0\x80", "?? ? ?"},  // overlong forms, a surrogate
      {"\xF4\x90\x80\x80 \xFF", "? ?"},                  // past U+10FFFF, no lead byte
      {"end\xE2\x82", "end?"},
      {std::string_view("n\0ul", 4), "nul"},
  };
  for (const auto& c : cases) EXPECT_EQ(Cp437::FromUtf8(c.utf8), c.cp437) << testing::PrintToString(c.utf8);
}

}  // namespace
