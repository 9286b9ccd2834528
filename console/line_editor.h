// Reading one typed line of at most 255 characters of code page 437.
//
// On a terminal the line is edited in place: typed characters are echoed and
// inserted at the cursor; Backspace, Delete, Left, Right, Home, End, Ctrl-A,
// Ctrl-E, Ctrl-B, Ctrl-F, Ctrl-D, Ctrl-K and Ctrl-U edit; Enter takes the
// whole line wherever the cursor stands; a character that would make the
// line longer than 255 is refused with a beep; Ctrl+C breaks off; Ctrl-Z
// suspends the process, and once it is resumed the prompt and the line so
// far are shown again, the cursor where it was.
//
// Redirected input is read as it comes, without editing or echo: a line ends
// at LF, CR or CR LF; Ctrl-Z or the end of the input ends the last line.
//
// With a UTF-8 console, typed UTF-8 is turned into code page 437 (a
// character it can't hold becomes "?", and so does one that it shows in a
// control byte's place, such as the note of CR), and lengths count
// characters.
//
// The decoding and editing rules are pure (KeyDecoder, ApplyKey); only
// ReadLine touches the terminal.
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

enum class LineOutcome { kEntered, kBreak };

struct LineResult {
  LineOutcome outcome = LineOutcome::kEntered;
  std::string text;  // code page 437
};

// Reads one line of standard input. On an interactive console the line is
// edited as above, after `prompt` (code page 437), which the current screen
// line shows from its start and which is drawn again after a resume; the
// cursor is left at the end of the typed text, after "*Break*" on a break.
// Otherwise the line is read unedited. Raises RunFailure ("Input past end of
// file") when the input ends before any character of the line. The console
// must have been flushed.
LineResult ReadLine(std::string_view prompt);

}  // namespace LineEditor
