// What a key pressed on the Windows console gives the line editor: the bytes
// a terminal sends for it (ESC [ D for Left, 0x03 for Ctrl+C), so that the
// editor reads keys from either in one way. The console reports keys, not
// bytes (its input API, with line input, echo and Ctrl+C processing off);
// for the Windows files of the seam only.
#pragma once

#include <cstdint>
#include <string>

namespace ConsoleKeys {

// One key going down, as the console reports it.
struct KeyPress {
  std::uint16_t virtual_key = 0;  // Windows' VK_ code
  char16_t character = 0;         // the UTF-16 unit it types, 0 for none
};

// A character beyond U+FFFF comes as two key presses, one surrogate each.
struct Pending {
  char16_t high_surrogate = 0;
};

// The bytes for `key`: a cursor or editing key as a terminal's sequence,
// a character in UTF-8 or in code page 437 (`utf8` false; one it lacks as
// its stand-in), a control character (Enter, Backspace, Ctrl+letter) as its
// byte. Empty for a key that types nothing (Shift, a function key).
std::string Bytes(KeyPress key, bool utf8, Pending& pending);

}  // namespace ConsoleKeys
