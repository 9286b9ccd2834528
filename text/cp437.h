// Code page 437, the character set of every text the tools show or store,
// and its mapping to Unicode for UTF-8 terminals. Bytes 0x01-0x1F and 0x7F
// map to their glyphs (smiley, arrows, house...), never to control codes.
#pragma once

#include <string>
#include <string_view>

namespace Cp437 {

// The UTF-8 form of one code page 437 byte (NUL maps to a blank).
std::string_view ToUtf8(unsigned char byte);
// Appends the UTF-8 form of a code page 437 text.
void AppendUtf8(std::string& out, std::string_view cp437_text);
// The code page 437 byte for a Unicode character, or '?' when it has none.
// Printable ASCII maps to itself; control characters map to their glyph
// bytes only through their glyphs (U+263A -> 0x01), not through themselves.
unsigned char FromUnicode(char32_t code_point);

// UTF-8 to code page 437, a byte at a time: "?" for each broken sequence
// (overlong forms and surrogates too) and for each character the code page
// lacks. A glyph that it keeps in a control byte's place (a note for CR, an
// arrow for Ctrl-Z) would put that byte into a text, where it ends a line
// or the file: it is taken as a character the code page lacks.
inline constexpr unsigned char kUnmappable = '?';
struct Utf8Sequence {
  char32_t code_point = 0;    // bits gathered so far
  int continuation_left = 0;  // bytes it still lacks; 0: none in progress
  char32_t minimum = 0;       // smallest code point of its length (no overlongs)
};
// Starts or continues a sequence with a byte of 0x80 or above. Returns true
// and sets `character` when the byte completes a character or shows that
// the sequence is broken; a lead byte that broke one off is to be fed again.
bool FeedUtf8(Utf8Sequence& sequence, unsigned char byte, unsigned char& character);
// For a byte below 0x80: true when it interrupts a sequence, which gives "?".
bool AbandonUtf8(Utf8Sequence& sequence);
// A whole UTF-8 text in code page 437; NUL bytes are dropped.
std::string FromUtf8(std::string_view utf8);

}  // namespace Cp437
