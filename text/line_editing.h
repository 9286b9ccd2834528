// The line editor's rules, pure: the keys in the bytes a terminal sends,
// and what each key does to the line being typed (line_editor.h reads them
// from the terminal and echoes their edits). Typed UTF-8 becomes code page
// 437; a line holds at most 255 characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cp437.h"

namespace LineEditor {

inline constexpr std::size_t kMaxLineLength = 255;

enum class KeyCode {
  kCharacter,  // `character` holds the code page 437 byte
  kEnter,
  kBreak,    // Ctrl+C
  kSuspend,  // Ctrl-Z
  kBackspace,
  kDelete,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kDeleteToStart,  // Ctrl-U
  kDeleteToEnd,    // Ctrl-K
};

struct Key {
  KeyCode code = KeyCode::kCharacter;
  unsigned char character = 0;
  bool operator==(const Key&) const = default;
};

// Turns the bytes a terminal sends into keys. Escape sequences of the usual
// terminals (CSI and SS3 forms) and control characters are recognised here
// and nowhere else; unknown ones are dropped whole.
struct KeyDecoder {
  bool utf8 = false;  // typed characters arrive as UTF-8
  // Decoding state between bytes.
  enum class Escape { kNone, kEscape, kCsi, kSs3 } escape = Escape::kNone;
  std::string parameters;  // of a CSI sequence
  Cp437::Utf8Sequence pending;
};

// Feeds one byte; appends the keys it completes (none while a sequence is
// incomplete, two when it ends a broken UTF-8 sequence and starts a key).
void Feed(KeyDecoder& decoder, unsigned char byte, std::vector<Key>& keys);

struct EditLine {
  std::string text;        // code page 437, at most kMaxLineLength bytes
  std::size_t cursor = 0;  // 0 .. text.size()
};

enum class EditOutcome {
  kEdited,   // text or cursor may have changed
  kRefused,  // the key would pass the length limit: beep
  kEnter,
  kBreak,
  kSuspend,  // nothing edited: the process is to stop
};

EditOutcome ApplyKey(EditLine& line, const Key& key);

// Turns one redirected input line (its bytes without the line end) into
// code page 437 and cuts it to kMaxLineLength characters.
std::string DecodeUneditedLine(std::string_view bytes, bool utf8);

}  // namespace LineEditor
