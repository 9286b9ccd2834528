// The standard streams as the system gives them, under the console's
// buffering and encoding (console_output.h): whole writes, whether a stream
// is a terminal or the same file as another, the close that ends a run, the
// locale's character set and the tool's name. Errors are the system's codes.
#pragma once

#include <cstddef>

#include "native_handle.h"

namespace ConsoleDevice {

NativeHandle StandardOutput();
NativeHandle StandardError();

// Writes all of `bytes`, across interrupted and partial writes, and waits
// when the stream was left non-blocking by another program. 0, or the
// error of the write that failed.
int WriteAll(NativeHandle handle, const char* bytes, std::size_t size);
// The character set of the text written from now on, UTF-8 or code page 437
// (console_output.h chooses): a console that takes characters rather than
// bytes, as Windows' does, converts it; a terminal that takes bytes, as on
// POSIX, has no use for it.
void UseTextCharset(bool utf8);
// The error says that the stream's reader went away (`| head`).
bool ReaderWentAway(int error);

bool IsTerminal(NativeHandle handle);
// A terminal that shows ANSI colour sequences: any terminal on POSIX; on
// Windows a console that takes its virtual terminal processing (the writes
// that carry sequences turn it on, and put the mode back after).
bool ShowsColour(NativeHandle handle);
// Both are open on one file (`>report 2>&1`).
bool SameFile(NativeHandle a, NativeHandle b);
// 0, or the error the close reported (a file system may report a failed
// write only then).
int Close(NativeHandle handle);

// The user's locale gives UTF-8 text, asked without touching the program's
// own locale (that would change how ctype functions treat bytes above 127).
bool LocaleUsesUtf8();

// The name the tool was started by, for its notes on standard error.
const char* ProgramName();

}  // namespace ConsoleDevice
