#include "standard_streams.h"

#include <windows.h>

namespace StandardStreams {

namespace {

bool Missing(HANDLE handle) { return handle == nullptr || handle == INVALID_HANDLE_VALUE; }

}  // namespace

// Windows numbers no files, so none of the tool's can take a standard
// stream's place; but a program started without one (a scheduled task's
// detached run, a parent that closed it) gets no handle, and its writes
// would fail. Such a stream is given the NUL device.
bool OpenClosedOnes() {
  constexpr DWORD kStreams[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (DWORD stream : kStreams) {
    if (!Missing(GetStdHandle(stream))) continue;
    const DWORD access = stream == STD_INPUT_HANDLE ? GENERIC_READ : GENERIC_WRITE;
    HANDLE nul = CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (nul == INVALID_HANDLE_VALUE) return false;
    SetStdHandle(stream, nul);
  }
  return true;
}

// Windows ends no process for a failed write: a closed pipe or a full disk
// is the write's own error. What could hold an unattended run instead is a
// message box, for a drive with no disk in it (a board's A: in XFRATE.CFG):
// the system is told to fail such an open instead of asking.
void KeepFailedWritesFromEndingTheRun() { SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX); }

bool WriteOut(std::string_view text) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (Missing(out)) return false;
  while (!text.empty()) {
    DWORD written = 0;
    const DWORD size = text.size() > MAXDWORD ? MAXDWORD : static_cast<DWORD>(text.size());
    if (!WriteFile(out, text.data(), size, &written, nullptr)) {
      // The reader went away (a closed pipe): no failure, as on Linux.
      const DWORD error = GetLastError();
      return error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE;
    }
    if (written == 0) return false;
    text.remove_prefix(written);
  }
  return true;
}

}  // namespace StandardStreams
