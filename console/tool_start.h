// What both tools do at the start of main, in this order, before any file of
// theirs is opened. First Prepare: the standard streams made safe (none of
// the tool's files may become 0, 1 or 2), the cleanup registry installed (a
// terminating signal still puts the terminal back and removes the
// temporaries), the memory reserve set aside. Then, once the command line
// asks for a run, Begin: the run's settings read, the DOS drives mapped, the
// console's character set chosen (a setting it can't use is said before any
// other line), failed writes kept from ending the run, and, for a run of
// root's, the board user's identity taken.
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

}  // namespace ToolStart
