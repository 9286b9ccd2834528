#include "terminal.h"

#include <windows.h>

#include <atomic>
#include <string>

#include "cleanup_registry.h"
#include "console_device_win32.h"
#include "console_keys_win32.h"

namespace Terminal {
namespace {

HANDLE Input() { return GetStdHandle(STD_INPUT_HANDLE); }
HANDLE Output() { return GetStdHandle(STD_OUTPUT_HANDLE); }

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// Raw mode: keys as they are pressed, no echo, and Ctrl+C a key rather than
// the console's break. The virtual-terminal input mode is off too, so that
// cursor keys come as keys (console_keys makes their sequences).
constexpr DWORD kCookedInput = ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT;
constexpr DWORD kVirtualTerminalInput = 0x0200;  // ENABLE_VIRTUAL_TERMINAL_INPUT, which older headers lack

// Shared with the cleanup registry's action, which Windows runs on a thread
// of its own (a console control handler). The saved mode is written only
// while the action is not registered.
DWORD g_saved_mode = 0;
std::atomic<bool> g_raw_active{false};
int g_cleanup_slot = -1;

void PutBackMode() {
  if (g_raw_active.exchange(false)) SetConsoleMode(Input(), g_saved_mode);
}

// Bytes of keys read and not yet handed out.
struct InputBuffer {
  std::string bytes;
  std::size_t next = 0;
  bool at_end = false;
  ConsoleKeys::Pending pending;
};
InputBuffer g_input;

// Keys come in the console's character set, as a terminal types them.
bool WantsUtf8() { return ConsoleDevice::TextIsUtf8(); }

// A key the console reports that types something: one going down, or the
// release of Alt after a character typed by its code on the keypad, which
// the console reports only then.
bool Types(const KEY_EVENT_RECORD& key) {
  return key.bKeyDown || (key.wVirtualKeyCode == VK_MENU && key.uChar.UnicodeChar != 0);
}

// The console's next keys, as the bytes a terminal would send for them;
// false when the console can't be read any more.
bool ReadConsoleKeys(InputBuffer& in) {
  INPUT_RECORD records[64];
  DWORD count = 0;
  if (!ReadConsoleInputW(Input(), records, 64, &count)) return false;
  const bool utf8 = WantsUtf8();
  for (DWORD i = 0; i < count; ++i) {
    if (records[i].EventType != KEY_EVENT) continue;  // mouse, resize, focus
    const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
    if (!Types(key)) continue;
    const std::string bytes = ConsoleKeys::Bytes({.virtual_key = key.bKeyDown ? key.wVirtualKeyCode : std::uint16_t{0},
                                                  .character = static_cast<char16_t>(key.uChar.UnicodeChar)},
                                                 utf8, in.pending);
    for (WORD repeat = key.wRepeatCount == 0 ? 1 : key.wRepeatCount; repeat > 0; --repeat) in.bytes += bytes;
  }
  return true;
}

// A console in its own line mode (raw mode not on: output is redirected)
// hands out a whole line once Enter is pressed, as UTF-16; the line's bytes
// are made the same way as keys'.
bool ReadConsoleLine(InputBuffer& in) {
  wchar_t units[1024];
  DWORD count = 0;
  if (!ReadConsoleW(Input(), units, 1024, &count, nullptr) || count == 0) return false;
  const bool utf8 = WantsUtf8();
  for (DWORD i = 0; i < count; ++i) {
    in.bytes += ConsoleKeys::Bytes({.virtual_key = 0, .character = static_cast<char16_t>(units[i])}, utf8, in.pending);
  }
  return true;
}

// Redirected input: a file or a pipe, whose end is a read of nothing or a
// writer that went away.
bool ReadRedirected(InputBuffer& in) {
  char bytes[4096];
  DWORD count = 0;
  if (!ReadFile(Input(), bytes, sizeof bytes, &count, nullptr) || count == 0) return false;
  in.bytes.append(bytes, count);
  return true;
}

bool Refill(InputBuffer& in) {
  in.bytes.clear();
  in.next = 0;
  if (!IsConsole(Input())) return ReadRedirected(in);
  return g_raw_active ? ReadConsoleKeys(in) : ReadConsoleLine(in);
}

}  // namespace

bool InputIsTerminal() { return IsConsole(Input()); }
bool OutputIsTerminal() { return IsConsole(Output()); }
bool IsInteractive() { return InputIsTerminal() && OutputIsTerminal(); }

RawMode::RawMode() {
  DWORD mode = 0;
  if (g_raw_active || !IsInteractive() || !GetConsoleMode(Input(), &mode)) return;
  g_saved_mode = mode;
  g_cleanup_slot = CleanupRegistry::Add(PutBackMode);
  g_raw_active = true;
  // Keys typed ahead stay in the console's queue: they belong to this line.
  if (!SetConsoleMode(Input(), mode & ~(kCookedInput | kVirtualTerminalInput))) {
    g_raw_active = false;
    CleanupRegistry::Remove(g_cleanup_slot);
    g_cleanup_slot = -1;
    return;
  }
  entered_ = true;
}

RawMode::~RawMode() {
  if (!entered_) return;
  PutBackMode();
  CleanupRegistry::Remove(g_cleanup_slot);
  g_cleanup_slot = -1;
}

int ReadByte() {
  InputBuffer& in = g_input;
  for (;;) {
    if (in.next < in.bytes.size()) return static_cast<unsigned char>(in.bytes[in.next++]);
    if (in.at_end) return -1;
    if (!Refill(in)) {
      in.at_end = true;
      return -1;
    }
  }
}

// Windows has no job control: a console program can't be stopped and
// resumed from its console. Ctrl+Z does nothing in the editor, and no
// resume ever comes.
void Suspend() {}

void DiscardTypedAhead() {
  g_input.bytes.clear();
  g_input.next = 0;
  if (InputIsTerminal()) FlushConsoleInputBuffer(Input());
}

void ReadKey() {
  ReadByte();
  DiscardTypedAhead();
}

int Columns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(Output(), &info)) return 80;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? columns : 80;
}

}  // namespace Terminal
