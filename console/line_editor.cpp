#include "line_editor.h"

#include "console_output.h"
#include "cp437.h"
#include "run_failure.h"
#include "terminal.h"

namespace LineEditor {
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
