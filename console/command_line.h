// The command line of both tools as main meets it: --help and --version
// print to standard output and end the tool; a usage error is one line on
// standard error, naming the argument that isn't wanted, and exit status 2.
// The options themselves: command_options.h.
#pragma once

#include "command_options.h"

namespace CommandLine {

// Reads the arguments (command_options.h) and answers --help and --version
// on standard output and a usage error on standard error itself: the
// request then says to exit, with status 0, 1 when standard output could
// not be written, or kExitUsage.
Request Read(const Tool& tool, int argc, const char* const* argv);

}  // namespace CommandLine
