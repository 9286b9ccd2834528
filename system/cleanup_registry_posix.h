// The cleanup registry's signals, for the other POSIX handlers that must
// block them while they run (the terminal's job control), and for tests.
#pragma once

#include <signal.h>

#include <initializer_list>
#include <span>

namespace CleanupRegistry {

// The signals the handler takes.
std::span<const int> Signals();

// Signals() and `others`, as a set.
sigset_t SignalSet(std::initializer_list<int> others = {});

// Keeps SignalSet(others) out while it lives, and puts back the mask it
// found: for a handler of its own that acts on `others` and must never
// see half a change either.
struct SignalsBlocked {
  explicit SignalsBlocked(std::initializer_list<int> others);
  ~SignalsBlocked();
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace CleanupRegistry
