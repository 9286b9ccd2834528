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

}  // namespace Cp437
