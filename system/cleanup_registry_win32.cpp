#include "cleanup_registry.h"

#include <windows.h>

#include <atomic>

// Windows has no signals: the console's control events take their place.
// The system runs the handler on a thread of its own while the program's
// goes on, so everything the two share is a lock-free atomic, and a guard
// holds the handler back (it waits) instead of masking anything.
namespace CleanupRegistry {
namespace {

constexpr int kEvents[] = {CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT};
constexpr int kSlotCount = 8;

// A free slot holds no action.
std::atomic<Action> g_slots[kSlotCount];
static_assert(std::atomic<Action>::is_always_lock_free, "the handler's thread must never wait for a lock");

// Guards alive, on any thread.
std::atomic<int> g_guards{0};
// A handler is running the actions (or waiting for the guards to go).
std::atomic<bool> g_handling{false};
// The guards of this thread that are already counted: an inner one must not
// wait for a handler that waits for the outer one.
thread_local int t_depth = 0;
bool g_installed = false;

bool Handled(DWORD event) {
  for (int handled : kEvents) {
    if (static_cast<DWORD>(handled) == event) return true;
  }
  return false;
}

void WaitWhile(const std::atomic<bool>& flag) {
  while (flag.load()) Sleep(1);
}

void RunActions() {
  for (std::atomic<Action>& slot : g_slots) {
    if (const Action action = slot.load()) action();
  }
}

// Runs every registered action, one event at a time and never while a
// guard lives, then hands the event on: to a handler installed before this
// one, else to Windows' own, which ends the process (with
// STATUS_CONTROL_C_EXIT, 0xC000013A, for Ctrl+C and Ctrl+Break).
BOOL WINAPI RunActionsAndPassOn(DWORD event) {
  if (!Handled(event)) return FALSE;
  while (g_handling.exchange(true)) Sleep(1);
  while (g_guards.load() > 0) Sleep(1);
  RunActions();
  g_handling.store(false);
  return FALSE;
}

}  // namespace

// Ctrl+C ignored by the parent (the Windows form of nohup, inherited) is
// never handed to a handler, so it stays ignored: the ignoring itself is not
// touched here.
void Install() {
  if (g_installed) return;
  g_installed = SetConsoleCtrlHandler(RunActionsAndPassOn, TRUE) != 0;
}

int Add(Action action) {
  for (int i = 0; i < kSlotCount; ++i) {
    Action free = nullptr;
    if (g_slots[i].compare_exchange_strong(free, action)) return i;
  }
  return -1;
}

void Remove(int slot) {
  if (slot >= 0 && slot < kSlotCount) g_slots[slot].store(nullptr);
}

// Under a guard, so that a handler meanwhile waits for it.
void RunAll() {
  const SignalsBlocked held;
  RunActions();
}

std::span<const int> Signals() { return kEvents; }

// The other signals are POSIX's job-control ones: Windows has none to hold.
SignalsBlocked::SignalsBlocked(std::initializer_list<int>) : previous_{} {
  if (t_depth++ > 0) {
    g_guards.fetch_add(1);
    return;
  }
  // Counted first, then checked, as the handler marks itself first and then
  // counts: one of the two always sees the other.
  for (;;) {
    g_guards.fetch_add(1);
    if (!g_handling.load()) return;
    g_guards.fetch_sub(1);
    WaitWhile(g_handling);
  }
}

SignalsBlocked::~SignalsBlocked() {
  --t_depth;
  g_guards.fetch_sub(1);
}

}  // namespace CleanupRegistry
