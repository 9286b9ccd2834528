#include "console_keys_win32.h"

#include <windows.h>

#include "cp437.h"
#include "wide_text_win32.h"

namespace ConsoleKeys {
namespace {

// The cursor and editing keys, as an xterm sends them.
const char* Sequence(std::uint16_t virtual_key) {
  switch (virtual_key) {
    case VK_LEFT:
      return "\x1b[D";
    case VK_RIGHT:
      return "\x1b[C";
    case VK_UP:
      return "\x1b[A";
    case VK_DOWN:
      return "\x1b[B";
    case VK_HOME:
      return "\x1b[H";
    case VK_END:
      return "\x1b[F";
    case VK_DELETE:
      return "\x1b[3~";
    default:
      return nullptr;
  }
}

// A character in code page 437, one it lacks (or has only as the glyph of a
// control byte, which would reach the editor as a control key) as the stand-in.
char Cp437Byte(char32_t code_point) {
  const unsigned char byte = Cp437::FromUnicode(code_point);
  return static_cast<char>(byte < 0x20 || byte == 0x7F ? Cp437::kUnmappable : byte);
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string Bytes(KeyPress key, bool utf8, Pending& pending) {
  if (const char* sequence = Sequence(key.virtual_key)) return sequence;
  if (key.character == 0) return {};
  if (IsHighSurrogate(key.character)) {
    pending.high_surrogate = key.character;
    return {};
  }
  std::wstring units(1, static_cast<wchar_t>(key.character));
  char32_t code_point = key.character;
  if (IsLowSurrogate(key.character) && pending.high_surrogate != 0) {
    units.insert(units.begin(), static_cast<wchar_t>(pending.high_surrogate));
    code_point = 0x10000 + ((char32_t{pending.high_surrogate} - 0xD800) << 10) + (key.character - 0xDC00u);
  }
  pending.high_surrogate = 0;
  if (code_point < 0x80) return std::string(1, static_cast<char>(code_point));
  return utf8 ? WideText::ToUtf8(units) : std::string(1, Cp437Byte(code_point));
}

}  // namespace ConsoleKeys
