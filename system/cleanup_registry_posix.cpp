#include "cleanup_registry.h"

#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "cleanup_registry_posix.h"

namespace CleanupRegistry {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
constexpr int kSlotCount = 8;

// Plain data in static storage: all the handler touches. A slot's action
// is written before it is marked in use, so the handler never sees half
// of one.
struct Slot {
  volatile sig_atomic_t in_use;
  Action action;
};
Slot g_slots[kSlotCount];

struct sigaction g_previous[kSignalCount];
volatile sig_atomic_t g_installed[kSignalCount];

void RunActions() {
  for (Slot& slot : g_slots) {
    if (slot.in_use) slot.action();
  }
}

void RunActionsAndPassOn(int signal_number) {
  const int saved_errno = errno;
  RunActions();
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

void Install() {
  struct sigaction action {};
  action.sa_handler = RunActionsAndPassOn;
  sigemptyset(&action.sa_mask);
  for (int number : kSignals) sigaddset(&action.sa_mask, number);
  for (int i = 0; i < kSignalCount; ++i) {
    if (g_installed[i]) continue;
    struct sigaction current {};
    sigaction(kSignals[i], nullptr, &current);
    if (current.sa_handler == SIG_IGN) continue;
    sigaction(kSignals[i], &action, &g_previous[i]);
    g_installed[i] = 1;
  }
}

int Add(Action action) {
  for (int i = 0; i < kSlotCount; ++i) {
    if (g_slots[i].in_use) continue;
    g_slots[i].action = action;
    std::atomic_signal_fence(std::memory_order_release);
    g_slots[i].in_use = 1;
    return i;
  }
  return -1;
}

void Remove(int slot) {
  if (slot >= 0 && slot < kSlotCount) g_slots[slot].in_use = 0;
}

// Blocked as in the handler, so that a signal meanwhile runs none twice at once.
void RunAll() {
  const SignalsBlocked blocked;
  RunActions();
}

std::span<const int> Signals() { return kSignals; }

sigset_t SignalSet(std::initializer_list<int> others) {
  sigset_t set;
  sigemptyset(&set);
  for (int number : Signals()) sigaddset(&set, number);
  for (int number : others) sigaddset(&set, number);
  return set;
}

SignalsBlocked::SignalsBlocked(std::initializer_list<int> others) {
  static_assert(sizeof(sigset_t) <= sizeof previous_, "the saved signal mask must fit SignalsBlocked's storage");
  const sigset_t set = SignalSet(others);
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &set, &previous);
  std::memcpy(previous_, &previous, sizeof previous);
}

SignalsBlocked::~SignalsBlocked() {
  sigset_t previous;
  std::memcpy(&previous, previous_, sizeof previous);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace CleanupRegistry
