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
