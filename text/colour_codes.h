// The report's colours for the callers who read the bulletin, and for a
// terminal: one small scheme for a black screen, legible on a CGA palette,
// and the codes that give it in the two forms the hosts show. ANSI is SGR
// (ESC [ ... m, only 0, 1 and 30-37); @X is two hex digits, background
// (0-7, plus 8 for blink) then foreground (0-F). Each coloured piece starts
// with its attribute whole and ends with the default one (grey on black,
// ESC [0m or @X07), so a bulletin cut anywhere leaves the caller's screen as
// it was. The codes take no column: the console writer counts only text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ColourCodes {

enum class Mode { kNone, kAnsi, kAtx };

// The pieces of the report that have a colour of their own.
enum class Tint {
  kPlain,     // the default attribute: no code at all
  kTitle,     // the three title lines and the legend's head
  kRule,      // the box's rules and bars, the legend's rule
  kHead,      // the column heads and the dates over them
  kLetter,    // a row's protocol letter, and the legend's letters
  kLeader,    // the best rate of a column, in its parentheses
  kAverages,  // the averages row: its label and its numbers
};

// The mode that a --colour value names ("none", "ansi", "atx", in any
// case), or none.
std::optional<Mode> ModeNamed(std::string_view value);

// What a tint starts with in `mode`; empty for kPlain and in kNone.
std::string_view StartCode(Mode mode, Tint tint);
// The default attribute; empty in kNone.
std::string_view ResetCode(Mode mode);

// Text from a file (a description, a date, a node list) as the report
// shows it, so that no host reads a code in it: "@X" before two hex digits
// (the letter and the digits in either case) becomes "@ X". Any other text
// is left as it is. (An ESC byte is left to the bulletin's copy, which
// writes it as "?": a UTF-8 terminal shows it as its arrow glyph.)
std::string Neutralised(std::string_view text);
// The text with each ESC byte written as "?", as a bulletin holds it.
void AppendWithoutEscape(std::string& out, std::string_view text);

}  // namespace ColourCodes
