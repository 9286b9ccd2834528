#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <ostream>
#include <string>

#include "cleanup_registry.h"

namespace {

// Nested holds each count: the inner one must not wait for anything.
TEST(CleanupRegistryWin32, NestedGuardsDoNotWait) {
  const CleanupRegistry::HeldBack outer;
  const CleanupRegistry::HeldBack inner;
  SUCCEED();
}

std::wstring Here() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring directory(path, length);
  return directory.substr(0, directory.find_last_of(L'\\') + 1);
}

std::wstring ScratchName(const wchar_t* prefix) {
  wchar_t directory[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, directory);
  GetTempFileNameW(directory, prefix, 0, name);
  return name;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The test itself lives through the Ctrl+C it sends to its console.
BOOL WINAPI KeepOn(DWORD) { return TRUE; }

struct Interrupted {
  bool marker_held = false;  // the marker still there half a second after Ctrl+C
  DWORD exit_code = STILL_ACTIVE;
  bool marker_left = false;
};

// Starts the child in `mode`, ignoring Ctrl+C as its parent wished when
// `inherit_ignoring`, sends Ctrl+C to the console once it is ready, and
// says how it went.
Interrupted InterruptChild(const wchar_t* mode, bool inherit_ignoring) {
  const std::wstring marker = ScratchName(L"xfm");
  const std::wstring ready = ScratchName(L"xfr");
  DeleteFileW(ready.c_str());
  std::wstring command =
      L"\"" + Here() + L"cleanup_registry_win32_child.exe\" " + mode + L" \"" + marker + L"\" \"" + ready + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  Interrupted outcome;
  SetConsoleCtrlHandler(KeepOn, TRUE);
  if (inherit_ignoring) SetConsoleCtrlHandler(nullptr, TRUE);
  const bool started =
      CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child);
  if (inherit_ignoring) SetConsoleCtrlHandler(nullptr, FALSE);
  if (started) {
    for (int i = 0; i < 500 && !Exists(ready); ++i) Sleep(10);
    EXPECT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    Sleep(500);
    outcome.marker_held = Exists(marker);
    WaitForSingleObject(child.hProcess, 8000);
    GetExitCodeProcess(child.hProcess, &outcome.exit_code);
    if (outcome.exit_code == STILL_ACTIVE) TerminateProcess(child.hProcess, 1);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
  } else {
    ADD_FAILURE() << "no child: " << GetLastError();
  }
  Sleep(100);  // the test's own handler may still be on its way
  SetConsoleCtrlHandler(KeepOn, FALSE);
  outcome.marker_left = Exists(marker);
  DeleteFileW(marker.c_str());
  DeleteFileW(ready.c_str());
  return outcome;
}

bool OnAConsole() {
  HANDLE console = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return false;
  CloseHandle(console);
  return true;
}

struct InterruptCase {
  const char* name;
  const wchar_t* mode;
  bool inherit_ignoring;
  // Whether the marker is still there half a second after Ctrl+C; not asked
  // where the answer depends on how fast the event comes.
  std::optional<bool> marker_held;
  bool ended;  // by the event, not by running to its end (status 3)
  bool marker_left;
};

void PrintTo(const InterruptCase& interrupt, std::ostream* out) { *out << interrupt.name; }

class CleanupRegistryOnAConsole : public testing::TestWithParam<InterruptCase> {};

// Ended by Ctrl+C, the run removes what it registered and then ends as
// Windows ends it (wine gives status 0, Windows 0xC000013A); a guard holds
// the actions back until it goes (status 7 says they ran inside it); a
// Ctrl+C that the parent made the run ignore does nothing.
TEST_P(CleanupRegistryOnAConsole, CtrlC) {
  if (!OnAConsole()) GTEST_SKIP() << "no console";
  const Interrupted outcome = InterruptChild(GetParam().mode, GetParam().inherit_ignoring);
  ASSERT_NE(outcome.exit_code, STILL_ACTIVE);
  EXPECT_NE(outcome.exit_code, 7u);
  if (GetParam().marker_held) {
    EXPECT_EQ(outcome.marker_held, *GetParam().marker_held);
  }
  EXPECT_EQ(outcome.exit_code != 3, GetParam().ended) << outcome.exit_code;
  EXPECT_EQ(outcome.marker_left, GetParam().marker_left);
}

INSTANTIATE_TEST_SUITE_P(Runs, CleanupRegistryOnAConsole,
                         testing::Values(InterruptCase{"RunsTheActions", L"wait", false, std::nullopt, true, false},
                                         InterruptCase{"WaitsForTheGuard", L"guarded", false, true, true, false},
                                         InterruptCase{"IgnoredStaysIgnored", L"short", true, true, false, true}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
