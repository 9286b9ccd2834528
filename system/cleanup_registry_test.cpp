#include "cleanup_registry.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "child_process.h"

namespace {

// Each action says it ran on standard error, which the death test reads.
void Say(const char* letter) { static_cast<void>(!write(2, letter, 1)); }
void SayA() { Say("a"); }
void SayB() { Say("b"); }
void SayC() { Say("c"); }

// In a death test's child: the registry as a run would leave it.
[[noreturn]] void RaiseAfter(void (*setup)(), int signal_number) {
  ChildProcess::NoCoreFiles();
  CleanupRegistry::Install();
  setup();
  raise(signal_number);
  std::_Exit(0);
}

TEST(CleanupRegistryDeathTest, RunsWhatIsRegisteredWhateverTheOrderOfRemoving) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Removed out of the order of adding, then a slot reused.
  auto setup = [] {
    const int a = CleanupRegistry::Add(SayA);
    const int b = CleanupRegistry::Add(SayB);
    CleanupRegistry::Remove(a);
    const int c = CleanupRegistry::Add(SayC);
    CleanupRegistry::Remove(b);
    static_cast<void>(c);
  };
  for (int signal_number : CleanupRegistry::Signals()) {
    SCOPED_TRACE(signal_number);
    EXPECT_EXIT(RaiseAfter(setup, signal_number), testing::KilledBySignal(signal_number), "^c$");
  }
}

TEST(CleanupRegistryDeathTest, AnIgnoredSignalStaysIgnored) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto setup = [] { CleanupRegistry::Add(SayA); };
  auto ignore_then_raise = [&] {
    signal(SIGHUP, SIG_IGN);
    RaiseAfter(setup, SIGHUP);
  };
  EXPECT_EXIT(ignore_then_raise(), testing::ExitedWithCode(0), "^$");
}

bool Blocked(int signal_number) {
  sigset_t mask;
  sigprocmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, signal_number) == 1;
}

// The mask is kept in storage of the guard's own: an inner guard must put
// back the outer one's mask, the outer one the mask from before.
TEST(CleanupRegistrySignalsBlocked, NestedGuardsPutBackTheMaskTheyFound) {
  ASSERT_FALSE(Blocked(SIGINT));
  ASSERT_FALSE(Blocked(SIGUSR1));
  {
    const CleanupRegistry::SignalsBlocked outer;
    EXPECT_TRUE(Blocked(SIGINT));
    EXPECT_FALSE(Blocked(SIGUSR1));
    {
      const CleanupRegistry::SignalsBlocked inner({SIGUSR1});
      EXPECT_TRUE(Blocked(SIGUSR1));
      EXPECT_TRUE(Blocked(SIGQUIT));
    }
    EXPECT_FALSE(Blocked(SIGUSR1));
    EXPECT_TRUE(Blocked(SIGINT));
  }
  EXPECT_FALSE(Blocked(SIGINT));
}

}  // namespace
