#include "cleanup_registry_posix.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "child_process.h"
#include "cleanup_registry.h"
#include "emulator.h"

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
  Emulator::StartDeathTestsThroughIt();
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
    EXPECT_EXIT(RaiseAfter(setup, signal_number), testing::KilledBySignal(signal_number),
                "^c" + std::string(Emulator::SignalReport()) + "$");
  }
}

TEST(CleanupRegistryDeathTest, AnIgnoredSignalStaysIgnored) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Emulator::StartDeathTestsThroughIt();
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

// A hold lets through only what it held back: an inner hold leaves the
// signals blocked for the outer one, which puts back the mask from before.
// The terminal's guard, which blocks its own signals too, puts back the mask
// it found.
TEST(CleanupRegistryHeldBack, NestedHoldsLetThroughOnlyWhatTheyHeldBack) {
  ASSERT_FALSE(Blocked(SIGINT));
  ASSERT_FALSE(Blocked(SIGUSR1));
  {
    const CleanupRegistry::HeldBack outer;
    EXPECT_TRUE(Blocked(SIGINT));
    EXPECT_FALSE(Blocked(SIGUSR1));
    {
      const CleanupRegistry::HeldBack inner;
      const CleanupRegistry::SignalsBlocked terminal({SIGUSR1});
      EXPECT_TRUE(Blocked(SIGUSR1));
      EXPECT_TRUE(Blocked(SIGQUIT));
    }
    EXPECT_FALSE(Blocked(SIGUSR1));
    for (int signal_number : CleanupRegistry::Signals()) EXPECT_TRUE(Blocked(signal_number)) << signal_number;
  }
  for (int signal_number : CleanupRegistry::Signals()) EXPECT_FALSE(Blocked(signal_number)) << signal_number;
  // A signal the caller blocked itself stays blocked.
  sigset_t hup;
  sigemptyset(&hup);
  sigaddset(&hup, SIGHUP);
  sigprocmask(SIG_BLOCK, &hup, nullptr);
  { const CleanupRegistry::HeldBack held; }
  EXPECT_TRUE(Blocked(SIGHUP));
  EXPECT_FALSE(Blocked(SIGINT));
  sigprocmask(SIG_UNBLOCK, &hup, nullptr);
}

}  // namespace
