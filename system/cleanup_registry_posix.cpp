#include "cleanup_registry.h"

#include <signal.h>

#include <cerrno>
#include <cstdint>

#include "cleanup_registry_events.h"
#include "cleanup_registry_posix.h"

namespace CleanupRegistry {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// Plain data in static storage, as the handler reads it.
void (*g_run)() = nullptr;
struct sigaction g_previous[kSignalCount];
volatile sig_atomic_t g_installed[kSignalCount];

void RunAndPassOn(int signal_number) {
  const int saved_errno = errno;
  g_run();
  for (int i = 0; i < kSignalCount; ++i) {
    if (kSignals[i] != signal_number || !g_installed[i]) continue;
    sigaction(signal_number, &g_previous[i], nullptr);
    g_installed[i] = 0;
  }
  // Held back until the handler returns; then the previous course.
  raise(signal_number);
  errno = saved_errno;
}

}  // namespace

namespace Events {

// The handler runs with all four blocked.
void Install(void (*run)()) {
  g_run = run;
  struct sigaction action {};
  action.sa_handler = RunAndPassOn;
  action.sa_mask = SignalSet();
  for (int i = 0; i < kSignalCount; ++i) {
    if (g_installed[i]) continue;
    struct sigaction current {};
    sigaction(kSignals[i], nullptr, &current);
    if (current.sa_handler == SIG_IGN) continue;
    sigaction(kSignals[i], &action, &g_previous[i]);
    g_installed[i] = 1;
  }
}

// A hold is the signals it found unblocked, one bit each: an inner hold
// finds them all blocked and lets none through.
std::uint32_t HoldBack() {
  const sigset_t set = SignalSet();
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &set, &previous);
  std::uint32_t hold = 0;
  for (int i = 0; i < kSignalCount; ++i) {
    if (sigismember(&previous, kSignals[i]) == 0) hold |= std::uint32_t{1} << i;
  }
  return hold;
}

void LetThrough(std::uint32_t hold) {
  sigset_t set;
  sigemptyset(&set);
  for (int i = 0; i < kSignalCount; ++i) {
    if ((hold & (std::uint32_t{1} << i)) != 0) sigaddset(&set, kSignals[i]);
  }
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace Events

std::span<const int> Signals() { return kSignals; }

sigset_t SignalSet(std::initializer_list<int> others) {
  sigset_t set;
  sigemptyset(&set);
  for (int number : Signals()) sigaddset(&set, number);
  for (int number : others) sigaddset(&set, number);
  return set;
}

SignalsBlocked::SignalsBlocked(std::initializer_list<int> others) {
  const sigset_t set = SignalSet(others);
  sigprocmask(SIG_BLOCK, &set, &previous_);
}

SignalsBlocked::~SignalsBlocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace CleanupRegistry
