#include "line_editor.h"

#include "console_output.h"
#include "cp437.h"
#include "run_failure.h"
#include "terminal.h"

namespace LineEditor {
namespace {

constexpr unsigned char kUnmappable = Cp437::kUnmappable;
constexpr std::size_t kMaxSequenceParameters = 16;

Key Character(unsigned char byte) { return Key{KeyCode::kCharacter, byte}; }
Key Command(KeyCode code) { return Key{code, 0}; }

// --- Keys ---------------------------------------------------------------

void FeedControl(unsigned char byte, std::vector<Key>& keys) {
  switch (byte) {
    case '\r':
    case '\n': keys.push_back(Command(KeyCode::kEnter)); break;
    case 0x03: keys.push_back(Command(KeyCode::kBreak)); break;
    case 0x1A:
      keys.push_back(Command(KeyCode::kSuspend));
      break;
    case 0x08:
    case 0x7F: keys.push_back(Command(KeyCode::kBackspace)); break;
    case 0x04: keys.push_back(Command(KeyCode::kDelete)); break;
    case 0x01: keys.push_back(Command(KeyCode::kHome)); break;
    case 0x05: keys.push_back(Command(KeyCode::kEnd)); break;
    case 0x02: keys.push_back(Command(KeyCode::kLeft)); break;
    case 0x06: keys.push_back(Command(KeyCode::kRight)); break;
    case 0x0B: keys.push_back(Command(KeyCode::kDeleteToEnd)); break;
    case 0x15: keys.push_back(Command(KeyCode::kDeleteToStart)); break;
    default: break;  // other control keys do nothing
  }
}

// The final byte of ESC [ ... or ESC O ...: cursor keys in either form,
// and the "ESC [ n ~" keys of VT220 and rxvt.
void FinishSequence(unsigned char final_byte, const std::string& parameters, std::vector<Key>& keys) {
  switch (final_byte) {
    case 'C': keys.push_back(Command(KeyCode::kRight)); return;
    case 'D': keys.push_back(Command(KeyCode::kLeft)); return;
    case 'H': keys.push_back(Command(KeyCode::kHome)); return;
    case 'F': keys.push_back(Command(KeyCode::kEnd)); return;
    case '~': break;
    default: return;
  }
  std::string_view number = std::string_view(parameters).substr(0, parameters.find(';'));
  if (number == "1" || number == "7") keys.push_back(Command(KeyCode::kHome));
  if (number == "4" || number == "8") keys.push_back(Command(KeyCode::kEnd));
  if (number == "3") keys.push_back(Command(KeyCode::kDelete));
}

// Returns false when the byte doesn't belong to the sequence, which is then
// dropped; the caller feeds the byte again on its own.
bool FeedEscape(KeyDecoder& decoder, unsigned char byte, std::vector<Key>& keys) {
  using Escape = KeyDecoder::Escape;
  switch (decoder.escape) {
    case Escape::kEscape:
      if (byte == '[' || byte == 'O') {
        decoder.escape = byte == '[' ? Escape::kCsi : Escape::kSs3;
        decoder.parameters.clear();
        return true;
      }
      break;
    case Escape::kCsi:
      if (byte >= 0x20 && byte <= 0x3F) {
        if (decoder.parameters.size() < kMaxSequenceParameters) decoder.parameters += static_cast<char>(byte);
        return true;
      }
      if (byte >= 0x40 && byte <= 0x7E) {
        decoder.escape = Escape::kNone;
        FinishSequence(byte, decoder.parameters, keys);
        return true;
      }
      break;
    case Escape::kSs3:
      if (byte >= 0x40 && byte <= 0x7E) {
        decoder.escape = Escape::kNone;
        FinishSequence(byte, {}, keys);
        return true;
      }
      break;
    case Escape::kNone: break;
  }
  decoder.escape = Escape::kNone;
  return false;
}

}  // namespace

void Feed(KeyDecoder& decoder, unsigned char byte, std::vector<Key>& keys) {
  if (decoder.escape != KeyDecoder::Escape::kNone && FeedEscape(decoder, byte, keys)) return;
  if (decoder.utf8 && byte >= 0x80) {
    unsigned char character = 0;
    bool was_pending = decoder.pending.continuation_left > 0;
    if (!Cp437::FeedUtf8(decoder.pending, byte, character)) return;
    keys.push_back(Character(character));
    // A lead byte that broke off a sequence starts its own.
    if (was_pending && decoder.pending.continuation_left == 0 && (byte & 0xC0) != 0x80) {
      Feed(decoder, byte, keys);
    }
    return;
  }
  if (Cp437::AbandonUtf8(decoder.pending)) keys.push_back(Character(kUnmappable));
  if (byte == 0x1B) {
    decoder.escape = KeyDecoder::Escape::kEscape;
  } else if (byte < 0x20 || byte == 0x7F) {
    FeedControl(byte, keys);
  } else {
    keys.push_back(Character(byte));
  }
}

EditOutcome ApplyKey(EditLine& line, const Key& key) {
  std::string& text = line.text;
  std::size_t& cursor = line.cursor;
  switch (key.code) {
    case KeyCode::kCharacter:
      if (text.size() >= kMaxLineLength) return EditOutcome::kRefused;
      text.insert(cursor, 1, static_cast<char>(key.character));
      ++cursor;
      break;
    case KeyCode::kEnter: return EditOutcome::kEnter;
    case KeyCode::kBreak: return EditOutcome::kBreak;
    case KeyCode::kSuspend:
      return EditOutcome::kSuspend;
    case KeyCode::kBackspace:
      if (cursor > 0) text.erase(--cursor, 1);
      break;
    case KeyCode::kDelete:
      if (cursor < text.size()) text.erase(cursor, 1);
      break;
    case KeyCode::kLeft:
      if (cursor > 0) --cursor;
      break;
    case KeyCode::kRight:
      if (cursor < text.size()) ++cursor;
      break;
    case KeyCode::kHome: cursor = 0; break;
    case KeyCode::kEnd: cursor = text.size(); break;
    case KeyCode::kDeleteToStart:
      text.erase(0, cursor);
      cursor = 0;
      break;
    case KeyCode::kDeleteToEnd: text.erase(cursor); break;
  }
  return EditOutcome::kEdited;
}

std::string DecodeUneditedLine(std::string_view bytes, bool utf8) {
  std::string text;
  if (utf8) {
    text = Cp437::FromUtf8(bytes);
  } else {
    for (char c : bytes) {
      if (c != 0) text += c;  // NUL bytes are dropped, as in every text file
    }
  }
  if (text.size() > kMaxLineLength) text.resize(kMaxLineLength);
  return text;
}

namespace {

// --- Reading redirected input --------------------------------------------

// Whether the previous line ended with CR, so that an LF right after it
// belongs to that line end; and whether a Ctrl-Z has ended the input.
bool g_after_carriage_return = false;
bool g_input_ended = false;

constexpr int kEndOfFileMark = 0x1A;

LineResult ReadUneditedLine(bool utf8) {
  std::string bytes;
  bool any = false;
  for (;;) {
    int byte = g_input_ended ? -1 : Terminal::ReadByte();
    if (byte == '\n' && g_after_carriage_return && !any) {
      g_after_carriage_return = false;
      continue;
    }
    g_after_carriage_return = false;
    if (byte < 0 || byte == kEndOfFileMark) {
      g_input_ended = true;
      if (!any) RaiseFailure(FailureCode::kInputPastEnd);
      break;
    }
    any = true;
    if (byte == '\n') break;
    if (byte == '\r') {
      g_after_carriage_return = true;
      break;
    }
    // Enough bytes for the longest line in UTF-8; the rest is dropped.
    if (byte != 0 && bytes.size() < 4 * kMaxLineLength) bytes += static_cast<char>(byte);
  }
  return {LineOutcome::kEntered, DecodeUneditedLine(bytes, utf8)};
}

// --- Echo on the terminal --------------------------------------------------

// The escape sequences the editor sends; all of them are ECMA-48 / VT100.
namespace Sequence {
void CursorUp(std::string& out, std::size_t rows) {
  if (rows > 0) out += "\x1b[" + std::to_string(rows) + "A";
}
void CursorDown(std::string& out, std::size_t rows) {
  if (rows > 0) out += "\x1b[" + std::to_string(rows) + "B";
}
void CursorToColumn(std::string& out, std::size_t column) {
  out += '\r';
  if (column > 0) out += "\x1b[" + std::to_string(column) + "C";
}
constexpr std::string_view kClearToEndOfScreen = "\x1b[0J";
// After a character in the last column the terminal keeps the cursor there
// until the next one; this takes it to the start of the row below.
constexpr std::string_view kLeaveLastColumn = "\r\n";
}  // namespace Sequence

// Where the line stands on the screen. Positions count characters from the
// start of the screen line that holds the prompt: position p is at row
// p / columns, column p % columns, rows counted from the prompt's row.
struct Display {
  std::size_t start = 0;  // position of the first typed character
  std::size_t columns = 80;
  std::size_t cursor = 0;  // where the terminal's cursor stands
  bool utf8 = false;
};

void Render(std::string& out, std::string_view cp437_text, bool utf8) {
  if (utf8) {
    Cp437::AppendUtf8(out, cp437_text);
  } else {
    out += cp437_text;
  }
}

void MoveTo(std::string& out, Display& display, std::size_t position) {
  if (position == display.cursor) return;
  std::size_t from_row = display.cursor / display.columns;
  std::size_t to_row = position / display.columns;
  if (to_row < from_row) Sequence::CursorUp(out, from_row - to_row);
  if (to_row > from_row) Sequence::CursorDown(out, to_row - from_row);
  Sequence::CursorToColumn(out, position % display.columns);
  display.cursor = position;
}

// Writes text from the cursor on; it ends at `end`.
void WriteText(std::string& out, Display& display, std::string_view cp437_text) {
  Render(out, cp437_text, display.utf8);
  std::size_t end = display.cursor + cp437_text.size();
  if (!cp437_text.empty() && end % display.columns == 0) out += Sequence::kLeaveLastColumn;
  display.cursor = end;
}

// Redraws the typed text from its first character and puts the cursor.
void Refresh(Display& display, const EditLine& line) {
  std::string out;
  MoveTo(out, display, display.start);
  out += Sequence::kClearToEndOfScreen;
  WriteText(out, display, line.text);
  MoveTo(out, display, display.start + line.cursor);
  ConsoleOutput::WriteRaw(out);
}

// Every edit changes the length of the text; the other keys only move.
void MoveCursor(Display& display, std::size_t position) {
  std::string out;
  MoveTo(out, display, position);
  ConsoleOutput::WriteRaw(out);
}

// A character added at the end needs no redraw: it goes where the cursor is.
void EchoAppended(Display& display, const EditLine& line) {
  std::string out;
  WriteText(out, display, std::string_view(line.text).substr(line.text.size() - 1));
  ConsoleOutput::WriteRaw(out);
}

// Enter: the cursor goes to the end of the text; when the text ends in the
// last column it stays there, so that the line end that follows moves to
// the start of the very next row.
void FinishEntered(Display& display, const EditLine& line) {
  std::string out;
  std::size_t end = display.start + line.text.size();
  bool ends_in_last_column = !line.text.empty() && end % display.columns == 0;
  MoveTo(out, display, ends_in_last_column ? end - 1 : end);
  ConsoleOutput::WriteRaw(out);
}

void FinishBreak(Display& display, const EditLine& line) {
  std::string out;
  MoveTo(out, display, display.start + line.text.size());
  WriteText(out, display, "*Break*");
  ConsoleOutput::WriteRaw(out);
}

// After a resume the screen may hold anything below the line (a shell's
// notes, the command that resumed the process): the prompt and the text are
// drawn again from the start of the row the cursor is on, for a terminal
// that may have been resized meanwhile.
void ShowAgain(Display& display, std::string_view prompt, const EditLine& line) {
  std::string out = "\r";
  out += Sequence::kClearToEndOfScreen;
  display.columns = static_cast<std::size_t>(Terminal::Columns());
  display.cursor = 0;
  WriteText(out, display, prompt);
  WriteText(out, display, line.text);
  MoveTo(out, display, display.start + line.cursor);
  ConsoleOutput::WriteRaw(out);
}

void Beep() {
  ConsoleOutput::WriteBell();
  ConsoleOutput::Flush();
}

LineResult EditOnTerminal(std::string_view prompt, bool utf8) {
  Terminal::RawMode raw;
  Display display;
  display.columns = static_cast<std::size_t>(Terminal::Columns());
  display.start = prompt.size();
  display.utf8 = utf8;
  display.cursor = display.start;
  if (display.start > 0 && display.start % display.columns == 0) ConsoleOutput::WriteRaw(Sequence::kLeaveLastColumn);

  KeyDecoder decoder;
  decoder.utf8 = utf8;
  EditLine line;
  std::vector<Key> keys;
  for (;;) {
    int byte = Terminal::ReadByte();
    if (byte == Terminal::kResumed) {
      ShowAgain(display, prompt, line);
      continue;
    }
    // The terminal has gone away (a hang-up without the signal).
    if (byte < 0) RaiseFailure(FailureCode::kInputPastEnd);
    keys.clear();
    Feed(decoder, static_cast<unsigned char>(byte), keys);
    for (const Key& key : keys) {
      std::size_t old_cursor = line.cursor;
      std::size_t old_size = line.text.size();
      switch (ApplyKey(line, key)) {
        case EditOutcome::kRefused: Beep(); break;
        case EditOutcome::kEnter: FinishEntered(display, line); return {LineOutcome::kEntered, line.text};
        case EditOutcome::kBreak: FinishBreak(display, line); return {LineOutcome::kBreak, line.text};
        case EditOutcome::kSuspend:
          Terminal::Suspend();
          break;
        case EditOutcome::kEdited:
          if (key.code == KeyCode::kCharacter && old_cursor == old_size) {
            EchoAppended(display, line);
          } else if (line.text.size() != old_size) {
            Refresh(display, line);
          } else if (line.cursor != old_cursor) {
            MoveCursor(display, display.start + line.cursor);
          }
          break;
      }
    }
  }
}

}  // namespace

LineResult ReadLine(std::string_view prompt) {
  bool utf8 = ConsoleOutput::Current().charset == ConsoleOutput::Charset::kUtf8;
  if (!Terminal::IsInteractive()) return ReadUneditedLine(utf8);
  return EditOnTerminal(prompt, utf8);
}

}  // namespace LineEditor
