#include "test_hook.h"

#include <windows.h>

#include <string>

namespace TestHook {
namespace {

// Auto-reset, so that each stop and each go-ahead is taken once.
HANDLE EventFor(const wchar_t* prefix) {
  const std::wstring name = prefix + std::to_wstring(GetCurrentProcessId());
  return CreateEventW(nullptr, FALSE, FALSE, name.c_str());
}

}  // namespace

void HoldUntilContinued() {
  HANDLE go_on = EventFor(L"xfrate-test-continue-");
  HANDLE held = EventFor(L"xfrate-test-stop-");
  if (go_on != nullptr && held != nullptr && SetEvent(held)) WaitForSingleObject(go_on, INFINITE);
  if (held != nullptr) CloseHandle(held);
  if (go_on != nullptr) CloseHandle(go_on);
}

}  // namespace TestHook
