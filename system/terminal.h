// The keyboard side of the console: whether standard input and output are a
// terminal, raw mode for reading one line key by key, and the wait for a
// single key. Raw mode is entered by a RawMode guard and left when the guard
// goes, on every way out: a return, an exception, and a terminating signal
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT), which restores the settings through
// the cleanup registry that main installs, and then takes its usual course.
//
// A stop leaves raw mode for its while: SIGTSTP (the shell's Ctrl-Z, kill
// -TSTP, or Suspend) restores the settings and then stops the process, and
// SIGCONT puts raw mode back and makes the next ReadByte say so. A process
// in the background leaves the terminal's settings alone: they are the
// foreground job's, and changing them would stop it (SIGTTOU).
#pragma once

#include <string_view>

namespace Terminal {

bool InputIsTerminal();   // standard input
bool OutputIsTerminal();  // standard output
// Both are terminals: keys can be read one by one and echoed in place.
bool IsInteractive();

// Raw mode on standard input while it lives: no echo, no line discipline,
// Ctrl+C and Ctrl+Z arrive as bytes. Output processing is left as it was,
// so line ends keep their usual form. Only for an interactive console: with
// either stream redirected it does nothing, and the terminal's own line
// discipline serves. A guard made while raw mode is on does nothing either,
// so a caller may enter it early (before showing a prompt, so that no key
// typed after the prompt is echoed by the terminal itself).
struct RawMode {
  RawMode();
  ~RawMode();
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

 private:
  bool entered_ = false;
};

// What ReadByte returns, once, after raw mode was put back on a resume: the
// screen may have changed meanwhile, so whatever was shown is due again.
inline constexpr int kResumed = -2;

// The next byte of standard input, or -1 at its end (or when it can't be
// read any more), or kResumed. Reads in blocks: bytes after a line end stay
// buffered for the next line.
int ReadByte();
// Stops the process as the terminal's own suspend key (Ctrl-Z) would with
// raw mode off: SIGTSTP to its whole process group. Windows has no job
// control: there it does nothing, and no resume comes.
void Suspend();
// Drops every key typed so far: the buffered bytes and the terminal's queue.
void DiscardTypedAhead();
// Waits for one key and drops the rest of its bytes (an arrow key sends
// several), so that none of it reaches the shell afterwards; a resume
// meanwhile is no key. For an unechoed wait, call it in raw mode.
void ReadKey();

// Width of the terminal on standard output; 80 when it can't be told.
int Columns();

}  // namespace Terminal
