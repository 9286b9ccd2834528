#include "cleanup_registry.h"

#include <atomic>

#include "cleanup_registry_events.h"

namespace CleanupRegistry {
namespace {

constexpr int kSlotCount = 8;

// All the handler touches: a POSIX signal handler may read only lock-free
// atomics, and a Windows handler's thread must never wait for a lock that
// the run's thread holds. A free slot holds no action; an action is put in
// whole, so the handler never sees half of one.
std::atomic<Action> g_slots[kSlotCount];
static_assert(std::atomic<Action>::is_always_lock_free, "the handler must never wait for a lock");

void RunActions() {
  for (std::atomic<Action>& slot : g_slots) {
    if (const Action action = slot.load()) action();
  }
}

}  // namespace

void Install() { Events::Install(RunActions); }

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

// Held back as in the handler, so that an event meanwhile runs none twice
// at once.
void RunAll() {
  const HeldBack held;
  RunActions();
}

HeldBack::HeldBack() : hold_(Events::HoldBack()) {}

HeldBack::~HeldBack() { Events::LetThrough(hold_); }

}  // namespace CleanupRegistry
