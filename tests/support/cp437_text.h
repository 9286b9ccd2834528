// Expected console text for tests, written readably in UTF-8 with LF line
// ends, turned into what a code page 437 console receives: the box-drawing
// characters as their single bytes and CR LF line ends. Deliberately a small
// table of its own rather than the library's mapping, so that it checks it.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace Cp437Text {

inline std::string FromUtf8(std::string_view utf8) {
  static constexpr struct {
    std::string_view glyph;
    char byte;
  } kBox[] = {
      {"│", '\xB3'}, {"┤", '\xB4'}, {"╡", '\xB5'}, {"┐", '\xBF'}, {"└", '\xC0'}, {"┴", '\xC1'},
      {"┬", '\xC2'}, {"├", '\xC3'}, {"─", '\xC4'}, {"┼", '\xC5'}, {"╞", '\xC6'}, {"═", '\xCD'},
      {"╧", '\xCF'}, {"╘", '\xD4'}, {"╪", '\xD8'}, {"┘", '\xD9'}, {"┌", '\xDA'}, {"╛", '\xBE'},
  };
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      if (lead == '\n') out += '\r';
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    bool found = false;
    for (const auto& box : kBox) {
      if (utf8.substr(i, box.glyph.size()) == box.glyph) {
        out += box.byte;
        i += box.glyph.size();
        found = true;
        break;
      }
    }
    if (!found) throw std::invalid_argument("Cp437Text: character not in the test table");
  }
  return out;
}

}  // namespace Cp437Text
