// A run for the cleanup registry's tests, ended by the console's Ctrl+C:
//   cleanup_registry_win32_child MODE MARKER READY
// installs the registry with an action that removes MARKER, creates READY,
// and then, by MODE: "wait" waits 10 s; "guarded" holds a guard for 3 s
// (exit 7 if the action ran meanwhile), then waits 10 s; "short" waits
// 1.5 s (for a parent that made it ignore Ctrl+C). It returns 3 if nothing ended it.
#include <windows.h>

#include <cwchar>
#include <string_view>

#include "cleanup_registry.h"

namespace {

wchar_t g_marker[MAX_PATH];

void RemoveMarker() { DeleteFileW(g_marker); }

bool MarkerThere() { return GetFileAttributesW(g_marker) != INVALID_FILE_ATTRIBUTES; }

void SayReady(const wchar_t* ready) {
  CloseHandle(CreateFileW(ready, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return 2;
  const std::wstring_view mode = argv[1];
  wcsncpy(g_marker, argv[2], MAX_PATH - 1);
  CleanupRegistry::Install();
  CleanupRegistry::Add(RemoveMarker);
  if (mode == L"guarded") {
    const CleanupRegistry::HeldBack guard;
    SayReady(argv[3]);
    Sleep(3000);
    if (!MarkerThere()) return 7;
  } else {
    SayReady(argv[3]);
  }
  Sleep(mode == L"short" ? 1500 : 10000);
  return 3;
}
