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
// The decoding and editing rules are pure (line_editing.h); only ReadLine
// touches the terminal.
#pragma once

#include <string>
#include <string_view>

#include "line_editing.h"

namespace LineEditor {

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
