// The three standard descriptors, made safe before a tool opens any file: a
// closed one (a careless cron line, `xfsetup >&-`) is opened on /dev/null,
// so that no file of the tool's ever gets number 0, 1 or 2 and takes the
// console's text.
#pragma once

#include <string_view>

namespace StandardStreams {

// False when a closed one could not be opened (no /dev/null).
bool OpenClosedOnes();

// A write to a reader that went away (`| head`) or past the file-size limit
// fails with its error, as a full disk does, instead of ending the process:
// the tools still save what they must.
void KeepFailedWritesFromEndingTheRun();

// Writes `text` to standard output, unbuffered, for the tools' --help and
// --version. False when it could not be written whole; a reader that went
// away (EPIPE) is no failure.
bool WriteOut(std::string_view text);

}  // namespace StandardStreams
