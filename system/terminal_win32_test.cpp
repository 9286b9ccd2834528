#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "terminal.h"

namespace {

// Piped answers (`type answers.txt | xfsetup`): the bytes as they come,
// CR LF and all, then the end, and nothing of a console's.
TEST(TerminalWin32Test, RedirectedInputIsReadAsItIsToItsEnd) {
  HANDLE reader = nullptr;
  HANDLE writer = nullptr;
  ASSERT_TRUE(CreatePipe(&reader, &writer, nullptr, 0));
  const std::string answers = "Y\r\n\x9a\r\n";
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(writer, answers.data(), static_cast<DWORD>(answers.size()), &written, nullptr));
  CloseHandle(writer);
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  SetStdHandle(STD_INPUT_HANDLE, reader);
  const bool interactive = Terminal::IsInteractive();
  std::string read;
  {
    const Terminal::RawMode raw;  // nothing to do without a console
    for (int byte = Terminal::ReadByte(); byte >= 0; byte = Terminal::ReadByte()) read += static_cast<char>(byte);
  }
  const int after_end = Terminal::ReadByte();
  SetStdHandle(STD_INPUT_HANDLE, input);
  CloseHandle(reader);
  EXPECT_FALSE(interactive);
  EXPECT_EQ(read, answers);
  EXPECT_EQ(after_end, -1);
}

TEST(TerminalWin32Test, NoConsoleIsEightyColumns) {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  SetStdHandle(STD_OUTPUT_HANDLE, nul);
  const bool terminal = Terminal::OutputIsTerminal();
  const int columns = Terminal::Columns();
  SetStdHandle(STD_OUTPUT_HANDLE, output);
  CloseHandle(nul);
  EXPECT_FALSE(terminal);
  EXPECT_EQ(columns, 80);
}

}  // namespace

// --- On a console (the tests' run under a pseudo-terminal; skipped elsewhere)

// The console's own input and screen as standard input and output while it
// lives.
struct Console {
  Console() {
    input = Open(L"CONIN$");
    output = Open(L"CONOUT$");
    saved_input = GetStdHandle(STD_INPUT_HANDLE);
    saved_output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!Usable()) return;
    SetStdHandle(STD_INPUT_HANDLE, input);
    SetStdHandle(STD_OUTPUT_HANDLE, output);
    FlushConsoleInputBuffer(input);
  }
  ~Console() {
    SetStdHandle(STD_INPUT_HANDLE, saved_input);
    SetStdHandle(STD_OUTPUT_HANDLE, saved_output);
    if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
    if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
  }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  static HANDLE Open(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       0, nullptr);
  }
  bool Usable() const { return input != INVALID_HANDLE_VALUE && output != INVALID_HANDLE_VALUE; }
  DWORD InputMode() const {
    DWORD mode = 0;
    GetConsoleMode(input, &mode);
    return mode;
  }
  // A key as the console reports it: going down, or up.
  void Type(WORD virtual_key, wchar_t character, bool down = true, WORD repeat = 1) const {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down;
    record.Event.KeyEvent.wRepeatCount = repeat;
    record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
    record.Event.KeyEvent.uChar.UnicodeChar = character;
    DWORD written = 0;
    WriteConsoleInputW(input, &record, 1, &written);
  }

  HANDLE input, output, saved_input, saved_output;
};

#define SKIP_UNLESS_ON_A_CONSOLE(console)                \
  if (!(console).Usable()) GTEST_SKIP() << "no console"; \
  static_cast<void>(0)

// Up to the key "." that a test types last, so that a key lost on the way
// fails the test rather than leaves it waiting.
std::string ReadToTheDot() {
  std::string bytes;
  for (int next = Terminal::ReadByte(); next >= 0 && next != '.'; next = Terminal::ReadByte()) {
    bytes += static_cast<char>(next);
  }
  return bytes;
}

// Raw mode takes keys as they are pressed, Ctrl+C among them, as the bytes a
// terminal sends; the console's own mode comes back whole when it ends. The
// keys: Left, "a" held for two (and let go), Ctrl+C, Shift alone, and "é"
// typed by its code with Alt, which the console reports when Alt goes up.
TEST(TerminalWin32OnAConsole, RawModeReadsKeysAsATerminalsBytes) {
  Console console;
  SKIP_UNLESS_ON_A_CONSOLE(console);
  const DWORD mode_before = console.InputMode();
  EXPECT_TRUE(Terminal::IsInteractive());
  EXPECT_GT(Terminal::Columns(), 0);
  std::string read;
  DWORD raw_mode = 0;
  {
    const Terminal::RawMode raw;
    raw_mode = console.InputMode();
    console.Type(VK_LEFT, 0);
    console.Type('A', L'a', true, 2);
    console.Type('A', L'a', false);
    console.Type('C', L'\x03');
    console.Type(VK_SHIFT, 0);
    console.Type(VK_MENU, L'\u00e9', false);
    console.Type(VK_OEM_PERIOD, L'.');
    read = ReadToTheDot();
  }
  EXPECT_EQ(raw_mode & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT), 0u);
  EXPECT_EQ(console.InputMode(), mode_before);
  EXPECT_EQ(read, "\x1b[Daa\x03\x82");  // code page 437, the console's text by default
}

// Keys typed before the discard are gone; one typed after it is read.
TEST(TerminalWin32OnAConsole, DiscardDropsTheKeysTypedSoFar) {
  Console console;
  SKIP_UNLESS_ON_A_CONSOLE(console);
  const Terminal::RawMode raw;
  console.Type('X', L'x');
  console.Type('Y', L'y');
  Terminal::DiscardTypedAhead();
  console.Type('Z', L'z');
  EXPECT_EQ(Terminal::ReadByte(), 'z');
}
