// What must be undone when a terminating event ends the run: the terminal
// put back, the pending temporaries removed. The events are the system's:
// on POSIX the signals SIGINT, SIGTERM, SIGHUP and SIGQUIT, on Windows the
// console's Ctrl+C, Ctrl+Break, close, logoff and shutdown. Install, once at
// the start of main, puts one handler in front of them; it runs every action
// registered at that moment, in no particular order, and then lets the event
// take the course it had before (for the default action: the process ends
// of it). An event the caller chose to ignore (nohup, or on Windows a Ctrl+C
// that the parent ignored) is left ignored.
//
// Actions come and go in any order. An action runs inside the handler (on
// POSIX in the signal's, on Windows on a thread of the system's while the
// run's goes on), so it must be async-signal-safe; it runs with the events
// held back.
#pragma once

#include <cstdint>

namespace CleanupRegistry {

using Action = void (*)();

// Without it no action runs: the events keep whatever course they had.
void Install();

// A slot to pass to Remove, or -1 when every slot is taken (the action then
// never runs). Registering the same action twice runs it twice.
int Add(Action action);
void Remove(int slot);

// Runs every action registered at this moment, as a terminating event
// would, but leaves the process to end on its own: for a run that stops
// for a fault of its own (tool_start.h), right before it exits. The
// actions stay registered.
void RunAll();

// Holds the terminating events back while it lives: for a caller that
// changes what an action (or another handler of its own) reads, so that no
// handler sees half a change. An event that comes meanwhile is handled once
// the outermost hold ends; holds nest.
struct HeldBack {
  HeldBack();
  ~HeldBack();
  HeldBack(const HeldBack&) = delete;
  HeldBack& operator=(const HeldBack&) = delete;

 private:
  std::uint32_t hold_;  // what the system needs to let through what this hold held back
};

}  // namespace CleanupRegistry
