// The system's side of the cleanup registry (cleanup_registry.cpp, which
// keeps the actions and runs them): its terminating events, a handler for
// them, and holding them back. On POSIX the events are signals, which
// interrupt the run's own thread, so a hold masks them; on Windows they come
// on a thread of the system's while the run's goes on, so a hold is counted
// and the handler waits for the last one to end.
#pragma once

#include <cstdint>

namespace CleanupRegistry::Events {

// Puts one handler in front of the terminating events, once (again: a
// no-op), leaving alone an event the caller chose to ignore. For each event
// it calls `run` with the events held back, then lets the event take the
// course it had before.
void Install(void (*run)());

// Holds the events back until the matching LetThrough, which gets what this
// returns; holds nest, and only the outermost one lets them through.
std::uint32_t HoldBack();
void LetThrough(std::uint32_t hold);

}  // namespace CleanupRegistry::Events
