#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "test_hook.h"

namespace {

HANDLE EventFor(const wchar_t* prefix) {
  const std::wstring name = prefix + std::to_wstring(GetCurrentProcessId());
  return CreateEventW(nullptr, FALSE, FALSE, name.c_str());
}

// The run and the test in one process: a thread stands for the run, held
// where a stop point that XFRATE_TEST_STOP names holds it.
TEST(TestHookWin32Test, AStopWaitsForTheTestsGoAhead) {
  HANDLE held = EventFor(L"xfrate-test-stop-");
  HANDLE go_on = EventFor(L"xfrate-test-continue-");
  std::atomic<bool> passed{false};
  std::thread run([&passed] {
    TestHook::HoldUntilContinued();
    passed = true;
  });
  EXPECT_EQ(WaitForSingleObject(held, 10000), WAIT_OBJECT_0);
  Sleep(50);
  EXPECT_FALSE(passed);
  SetEvent(go_on);
  run.join();
  EXPECT_TRUE(passed);
  CloseHandle(held);
  CloseHandle(go_on);
}

}  // namespace
