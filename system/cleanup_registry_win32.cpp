#include "cleanup_registry.h"

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "cleanup_registry_events.h"

// Windows has no signals: the console's control events take their place.
// The system runs the handler on a thread of its own while the program's
// goes on, so everything the two share is a lock-free atomic, and a hold
// keeps the handler back (it waits) instead of masking anything.
namespace CleanupRegistry::Events {
namespace {

constexpr int kEvents[] = {CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT};

std::atomic<void (*)()> g_run{nullptr};
static_assert(std::atomic<void (*)()>::is_always_lock_free, "the handler's thread must never wait for a lock");

// Holds alive, on any thread.
std::atomic<int> g_holds{0};
// A handler is running the actions (or waiting for the holds to go).
std::atomic<bool> g_handling{false};
// The holds of this thread that are already counted: an inner one must not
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

// Runs the actions, one event at a time and never while a hold lives, then
// hands the event on: to a handler installed before this one, else to
// Windows' own, which ends the process (with STATUS_CONTROL_C_EXIT,
// 0xC000013A, for Ctrl+C and Ctrl+Break).
BOOL WINAPI RunAndPassOn(DWORD event) {
  if (!Handled(event)) return FALSE;
  while (g_handling.exchange(true)) Sleep(1);
  while (g_holds.load() > 0) Sleep(1);
  if (void (*run)() = g_run.load()) run();
  g_handling.store(false);
  return FALSE;
}

}  // namespace

// Ctrl+C ignored by the parent (the Windows form of nohup, inherited) is
// never handed to a handler, so it stays ignored: the ignoring itself is not
// touched here.
void Install(void (*run)()) {
  g_run.store(run);
  if (g_installed) return;
  g_installed = SetConsoleCtrlHandler(RunAndPassOn, TRUE) != 0;
}

std::uint32_t HoldBack() {
  if (t_depth++ > 0) {
    g_holds.fetch_add(1);
    return 0;
  }
  // Counted first, then checked, as the handler marks itself first and then
  // counts: one of the two always sees the other.
  for (;;) {
    g_holds.fetch_add(1);
    if (!g_handling.load()) return 0;
    g_holds.fetch_sub(1);
    WaitWhile(g_handling);
  }
}

void LetThrough(std::uint32_t /*hold*/) {
  --t_depth;
  g_holds.fetch_sub(1);
}

}  // namespace CleanupRegistry::Events
