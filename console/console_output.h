// Where console text goes and how it is encoded: UTF-8 with LF line ends for
// a modern terminal, or raw code page 437 with CR LF for a bulletin file that
// the board shows its callers. XFRATE_CHARSET picks ("utf-8" or "cp437");
// unset, the locale decides. The encoding's rules are console_encoding.h's;
// this is their state for the run and the writes to the console device.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "colour_codes.h"
#include "console_encoding.h"
#include "native_handle.h"

namespace ConsoleOutput {

using Charset = ConsoleEncoding::Charset;

struct Settings {
  Charset charset = Charset::kCp437;
  bool terminal = false;  // flush at every line end; clearing the screen works
  NativeHandle handle = kNoHandle;  // standard output, as DetectSettings finds it, or a test's file
  // Nothing goes to `handle` (xfrate --quiet): the text is dropped as it
  // would be written, after the copy (StartCopy) took it.
  bool quiet = false;
  // The colour codes standard output gets: none, or ANSI on a terminal that
  // shows them (UseColour).
  ColourCodes::Mode colour = ColourCodes::Mode::kNone;
};

// From the setting of XFRATE_CHARSET (run_settings.h; unset or empty: the
// locale decides, UTF-8 when `utf8_locale`) and whether standard output is a
// terminal. A value it doesn't know gets one warning on stderr.
Settings DetectSettings(const std::optional<std::string>& charset_setting, bool utf8_locale);
// The warning about an environment variable whose value can't be used:
// `tool: NAME="value" complaint; using used_instead`, the value with control
// bytes as "?" and cut after 40 characters.
std::string SettingWarning(std::string_view variable, std::string_view value, std::string_view complaint,
                           std::string_view used_instead);

// Replaces the settings (first use otherwise detects them, as with
// XFRATE_CHARSET unset, asking the locale). Pending output is flushed first.
void Configure(const Settings& settings);
const Settings& Current();

// Colour for standard output when `wanted` and it is a terminal that shows
// ANSI colour (never @X codes, which only a board's host reads).
void UseColour(bool wanted);

void WriteText(std::string_view cp437_text);
// The start of a tinted piece and its end, in the codes of standard output
// and of the copy: bytes that take no column.
void WriteTint(ColourCodes::Tint tint);
void WriteTintEnd();
void WriteLineEnd();
void WriteClearScreen();  // only on a terminal
void WriteBell();
// Bytes for the terminal exactly as given (an editor's echo, already in the
// terminal's encoding, and its escape sequences), written out at once.
void WriteRaw(std::string_view bytes);
// One line on standard error, in the console's character set, after what is
// pending on standard output (so that it stands where it was said).
void WriteErrorLine(std::string_view cp437_text);
void Flush();

// From now on, a copy of the text and line ends, as a bulletin file holds
// them: code page 437 with CR LF, whatever the character set, and whether
// standard output takes them or not (quiet), with the tints in the codes of
// `colour`; an ESC byte of the text is written as "?" there. Not the screen clear, the bell, raw bytes, nor the error
// lines.
void StartCopy(ColourCodes::Mode colour = ColourCodes::Mode::kNone);
// The copy made so far; the copying stops. A coloured copy ends with the
// default attribute, before its last line end.
std::string TakeCopy();

// Whether a line that tells why a run failed must also go to standard error
// to be heard: standard output is not a terminal (a bulletin file, a pipe;
// cron mails standard error) and standard error is another file, or
// standard output takes nothing (quiet).
bool FailureNeedsErrorLine();
// Whether standard error is a terminal: someone watches the run, so a note
// that cron need not mail every night may be said there.
bool ErrorIsTerminal();

// The end of a run's console text: writes out what is pending and closes
// standard output. Returns 0 when all of it was written, also when the only
// trouble was a reader that went away (EPIPE, as with `| head`); otherwise
// the system error code of the first write (or the close) that failed: a full disk, a
// file-size limit, an I/O error. After the first failure nothing more is
// written, and after Finish nothing at all.
int Finish();

}  // namespace ConsoleOutput
