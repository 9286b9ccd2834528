// The cleanup registry's signals as a POSIX signal set, for the other POSIX
// handlers that must block them while they run (the terminal's job control).
#pragma once

#include <signal.h>

#include <initializer_list>

namespace CleanupRegistry {

// Signals() and `others`, as a set.
sigset_t SignalSet(std::initializer_list<int> others = {});

}  // namespace CleanupRegistry
