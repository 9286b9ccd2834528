// What must be undone when a terminating signal (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT) ends the run: the terminal put back, the pending temporaries
// removed. Install, once at the start of main, puts one handler in front of
// all four signals; it runs every action registered at that moment, in no
// particular order, and then lets the signal take the course it had before
// (for the default action: the process dies of it). A signal the caller
// chose to ignore (nohup) is left ignored.
//
// Actions come and go in any order. An action runs inside the handler, so
// it must be async-signal-safe; it runs with all four signals blocked.
#pragma once

#include <initializer_list>
#include <span>

namespace CleanupRegistry {

using Action = void (*)();

// Without it no action runs: the signals keep whatever course they had.
void Install();

// A slot to pass to Remove, or -1 when every slot is taken (the action then
// never runs). Registering the same action twice runs it twice.
int Add(Action action);
void Remove(int slot);

// Runs every action registered at this moment, as a terminating signal
// would, but leaves the process to end on its own: for a run that stops
// for a fault of its own (tool_start.h), right before it exits. The
// actions stay registered.
void RunAll();

// The signals the handler takes, for a caller that must keep them out
// while it changes what an action reads.
std::span<const int> Signals();

// Keeps SignalSet(others) out while it lives: for a caller that changes what
// an action (or another handler of its own) reads, so that no handler sees
// half a change.
struct SignalsBlocked {
  explicit SignalsBlocked(std::initializer_list<int> others = {});
  ~SignalsBlocked();
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  // The mask to put back, in the form the platform keeps it.
  alignas(8) unsigned char previous_[128];
};

}  // namespace CleanupRegistry
