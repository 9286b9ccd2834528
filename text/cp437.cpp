#include "cp437.h"

#include <array>
#include <cstddef>

namespace Cp437 {
namespace {

// Unicode code point of every code page 437 byte. The low bytes are the
// glyphs the PC's character generator shows for them, so a control byte in a
// file never reaches a terminal as a control code.
constexpr std::array<char32_t, 256> kCodePoints = {
    // 0x00: NUL shows as a blank.
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // ☺☻♥♦♣♠•
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // ◘○◙♂♀♪♫☼
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // ►◄↕‼¶§▬↨
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // ↑↓→←∟↔▲▼
    // 0x20-0x7E: ASCII.
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E,
    0x2302,  // 0x7F: ⌂
    // 0x80-0xAF: accented letters, currency, punctuation.
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // Çüéâäàåç
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // êëèïîìÄÅ
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // ÉæÆôöòûù
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // ÿÖÜ¢£¥₧ƒ
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // áíóúñÑªº
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // ¿⌐¬½¼¡«»
    // 0xB0-0xDF: shades, box drawing, blocks.
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // ░▒▓│┤╡╢╖
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // ╕╣║╗╝╜╛┐
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // └┴┬├─┼╞╟
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // ╚╔╩╦╠═╬╧
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // ╨╤╥╙╘╒╓╫
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // ╪┘┌█▄▌▐▀
    // 0xE0-0xFF: Greek letters and mathematics.
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // αßΓπΣσµτ
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // ΦΘΩδ∞φε∩
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // ≡±≥≤⌠⌡÷≈
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // °∙·√ⁿ²■ and no-break space
};

struct Utf8Form {
  char bytes[4] = {};
  unsigned char length = 0;
};

constexpr Utf8Form EncodeUtf8(char32_t code_point) {
  Utf8Form form;
  auto put = [&form](unsigned value) { form.bytes[form.length++] = static_cast<char>(value); };
  if (code_point < 0x80) {
    put(code_point);
  } else if (code_point < 0x800) {
    put(0xC0 | (code_point >> 6));
    put(0x80 | (code_point & 0x3F));
  } else {  // every code point of the table lies in the Basic Multilingual Plane
    put(0xE0 | (code_point >> 12));
    put(0x80 | ((code_point >> 6) & 0x3F));
    put(0x80 | (code_point & 0x3F));
  }
  return form;
}

// Encoded once, at compile time: output converts byte by byte.
constexpr std::array<Utf8Form, 256> kUtf8Forms = [] {
  std::array<Utf8Form, 256> forms{};
  for (std::size_t i = 0; i < forms.size(); ++i) forms[i] = EncodeUtf8(kCodePoints[i]);
  return forms;
}();

}  // namespace

std::string_view ToUtf8(unsigned char byte) {
  const Utf8Form& form = kUtf8Forms[byte];
  return {form.bytes, form.length};
}

void AppendUtf8(std::string& out, std::string_view cp437_text) {
  out.reserve(out.size() + cp437_text.size());
  for (char c : cp437_text) out += ToUtf8(static_cast<unsigned char>(c));
}

unsigned char FromUnicode(char32_t code_point) {
  if (code_point >= 0x20 && code_point < 0x7F) return static_cast<unsigned char>(code_point);
  // A typed control code is not the glyph of its byte value: it has no byte.
  if (code_point < 0x80) return '?';
  for (std::size_t byte = 1; byte < kCodePoints.size(); ++byte) {
    if (kCodePoints[byte] == code_point) return static_cast<unsigned char>(byte);
  }
  return '?';
}

namespace {

unsigned char ToCp437(char32_t code_point) {
  unsigned char byte = FromUnicode(code_point);
  return byte < 0x20 || byte == 0x7F ? kUnmappable : byte;
}

}  // namespace

bool FeedUtf8(Utf8Sequence& sequence, unsigned char byte, unsigned char& character) {
  if (sequence.continuation_left > 0 && (byte & 0xC0) == 0x80) {
    sequence.code_point = (sequence.code_point << 6) | (byte & 0x3Fu);
    if (--sequence.continuation_left > 0) return false;
    char32_t code_point = sequence.code_point;
    bool valid =
        code_point >= sequence.minimum && code_point <= 0x10FFFF && !(code_point >= 0xD800 && code_point <= 0xDFFF);
    character = valid ? ToCp437(code_point) : kUnmappable;
    return true;
  }
  if (sequence.continuation_left > 0) {
    sequence.continuation_left = 0;
    character = kUnmappable;
    return true;
  }
  if (byte >= 0xC2 && byte <= 0xDF) {
    sequence = {byte & 0x1Fu, 1, 0x80};
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    sequence = {byte & 0x0Fu, 2, 0x800};
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    sequence = {byte & 0x07u, 3, 0x10000};
  } else {
    character = kUnmappable;  // a stray continuation byte or no lead byte at all
    return true;
  }
  return false;
}

bool AbandonUtf8(Utf8Sequence& sequence) {
  bool was_pending = sequence.continuation_left > 0;
  sequence.continuation_left = 0;
  return was_pending;
}

std::string FromUtf8(std::string_view utf8) {
  std::string text;
  Utf8Sequence sequence;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte >= 0x80) {
      unsigned char character = 0;
      bool was_pending = sequence.continuation_left > 0;
      if (!FeedUtf8(sequence, byte, character)) continue;
      text += static_cast<char>(character);
      if (was_pending && sequence.continuation_left == 0 && (byte & 0xC0) != 0x80) --i;  // again, as a lead byte
      continue;
    }
    if (AbandonUtf8(sequence)) text += static_cast<char>(kUnmappable);
    if (byte != 0) text += static_cast<char>(byte);
  }
  if (AbandonUtf8(sequence)) text += static_cast<char>(kUnmappable);
  return text;
}

}  // namespace Cp437
