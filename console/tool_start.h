// What both tools do at the start of main, in this order, before any file of
// theirs is opened. First Prepare: the standard streams made safe (none of
// the tool's files may become 0, 1 or 2), the cleanup registry installed (a
// terminating signal still puts the terminal back and removes the
// temporaries), the memory reserve set aside. Then, once the command line
// asks for a run, Begin: the run's settings read (its place among them: the
// current directory and the DOS drives), the console's character set chosen
// (a setting it can't use is said before any other line), failed writes
// kept from ending the run, and, for a run of root's, the board user's
// identity taken. Around it all, RunTool: the one place where what ends a
// run by an exception is answered.
#pragma once

#include <initializer_list>
#include <optional>
#include <string_view>

#include "run_identity.h"
#include "run_settings.h"

namespace ToolStart {

// The status to end with when the tool can't start: 1 when a closed standard
// stream can't be opened, or what `report_out_of_memory` returns when even
// the reserve can't be had. Nothing when it may go on.
std::optional<int> Prepare(int (*report_out_of_memory)());

struct Start {
  RunSettings settings;
  // Whose identity the run took, or why it must not go on; for `tool`'s
  // trusted files `trusted_files` (run_identity.h).
  RunIdentity::Outcome identity;
};

Start Begin(std::string_view tool, std::initializer_list<std::string_view> trusted_files);

struct Tool {
  std::string_view name;  // "xfrate": how its lines on standard error begin
  int (*run)(int argc, char** argv);
  // The answer to memory that ran out: whatever was being written keeps its
  // old content, and the line says so. Returns the exit status.
  int (*report_out_of_memory)();
};

// A tool's whole work, for main to return: the status `tool.run` returns;
// report_out_of_memory's when memory runs out anywhere in it; and for
// anything else that ends it by an exception (a fault of the tool's own),
// once the cleanup a terminating signal would run has run (the pending
// temporaries removed, the terminal put back), the line
// "NAME: internal error: WHAT" on standard error and the status 1. Nothing
// reaches std::terminate.
int RunTool(const Tool& tool, int argc, char** argv);

}  // namespace ToolStart
