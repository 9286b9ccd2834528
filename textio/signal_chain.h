// A handler put in front of a few terminating signals, which does its
// cleanup and then lets the signal take the course it had before: the
// previous action comes back and the signal is raised again, to be
// delivered as soon as the handler returns (for the default action: the
// process dies of it). A signal the caller chose to ignore (nohup) is left
// ignored. Plain data, so that a handler may use it.
#pragma once

#include <signal.h>

namespace SignalChain {

inline constexpr int kMaxSignals = 4;

struct Chain {
  int signals[kMaxSignals];
  int count;
  struct sigaction previous[kMaxSignals];
  bool installed[kMaxSignals];
};

// Every signal of the chain is blocked while the handler runs.
void Install(Chain& chain, void (*handler)(int));
void Remove(Chain& chain);
// The handler's last step. Async-signal-safe.
void PassOn(Chain& chain, int signal_number);

}  // namespace SignalChain
