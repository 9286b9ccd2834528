#include "cleanup_registry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

void Nothing() {}

int g_runs = 0;
void CountRun() { ++g_runs; }

TEST(CleanupRegistryTest, SlotsComeBackInAnyOrder) {
  std::vector<int> slots;
  for (int slot = CleanupRegistry::Add(Nothing); slot >= 0; slot = CleanupRegistry::Add(Nothing)) slots.push_back(slot);
  ASSERT_GE(slots.size(), 2u);
  CleanupRegistry::Remove(slots[1]);
  EXPECT_EQ(CleanupRegistry::Add(Nothing), slots[1]);
  EXPECT_EQ(CleanupRegistry::Add(Nothing), -1);
  for (int slot : slots) CleanupRegistry::Remove(slot);
}

// As a fault of the run's own ends it: what is registered runs, once a
// call, and stays registered; what was removed doesn't run.
TEST(CleanupRegistryTest, RunAllRunsWhatIsRegisteredAndKeepsIt) {
  g_runs = 0;
  const int removed = CleanupRegistry::Add(CountRun);
  const int kept = CleanupRegistry::Add(CountRun);
  CleanupRegistry::Remove(removed);
  CleanupRegistry::RunAll();
  EXPECT_EQ(g_runs, 1);
  CleanupRegistry::RunAll();
  EXPECT_EQ(g_runs, 2);
  CleanupRegistry::Remove(kept);
  CleanupRegistry::RunAll();
  EXPECT_EQ(g_runs, 2);
}

}  // namespace
