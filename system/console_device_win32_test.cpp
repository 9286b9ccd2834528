/*
 * Checks the Windows console device both where output goes to a file or pipe and where it goes to
 * a console. The redirected tests write to scratch files and read back the bytes that arrived. The
 * console tests write through the device, then read the screen's cells, and are skipped where no
 * console can be opened. The character set, the code page and the standard handles outlive a
 * single test, so a test that changes one sets it to its former or a fixed value at its end.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>
#include <string_view>

#include "console_device.h"
#include "console_output.h"

namespace {

NativeHandle AsNative(HANDLE handle) { return reinterpret_cast<NativeHandle>(handle); }

// A file in the temporary directory, removed with the object.
struct ScratchFile {
  // GetTempFileNameW, given 0 as its number, picks an unused name and creates the empty file too,
  // which is why Open can ask for OPEN_EXISTING.
  ScratchFile() {
    wchar_t directory[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, directory);
    GetTempFileNameW(directory, L"xfr", 0, name);
    path = name;
  }
  ~ScratchFile() { DeleteFileW(path.c_str()); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // Sharing for reading and writing lets several handles be open on the file at once. Sharing for
  // deletion is not given, so the destructor can remove the file only after every handle from here
  // is closed.
  HANDLE Open(DWORD access = GENERIC_READ | GENERIC_WRITE) const {
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  // Reads through a handle of its own, so from the file's first byte wherever a writer's position
  // stands. One read of at most 4096 bytes: a longer file would come back cut.
  std::string Contents() const {
    HANDLE file = Open(GENERIC_READ);
    std::string bytes(4096, '\0');
    DWORD read = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    bytes.resize(read);
    return bytes;
  }

  std::wstring path;
};

struct RedirectedCase {
  // Becomes part of the test's name, where googletest takes only letters, digits and underscores.
  const char* name;
  ConsoleOutput::Charset charset;
  std::string written;  // the bytes in the file
};

// Googletest finds this by the argument's type and prints the name in place of the struct's raw
// bytes.
void PrintTo(const RedirectedCase& redirected, std::ostream* out) { *out << redirected.name; }

class ConsoleDeviceRedirected : public testing::TestWithParam<RedirectedCase> {};

// A bulletin gets the bytes as the console layer made them, whatever a
// console would have been given: no conversion, no screen clearing.
TEST_P(ConsoleDeviceRedirected, FileGetsTheBytesAsTheyAre) {
  ScratchFile file;
  HANDLE handle = file.Open(GENERIC_WRITE);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  ConsoleOutput::Configure({.charset = GetParam().charset,
                            .terminal = ConsoleDevice::IsTerminal(AsNative(handle)),
                            .handle = AsNative(handle)});
  ConsoleOutput::WriteClearScreen();
  // Code page 437 bytes: a double-lined box top, then "Caf" and an accented e (0x82). The UTF-8
  // case expects three bytes for each box character and two for the e, and a bare line feed where
  // the other expects CR LF.
  ConsoleOutput::WriteText("\xc9\xcd\xbb Caf\x82");
  ConsoleOutput::WriteLineEnd();
  EXPECT_EQ(ConsoleOutput::Finish(), 0);
  EXPECT_EQ(file.Contents(), GetParam().written);
  // The configuration is shared by the whole program; the defaults keep later tests from using
  // this file's handle.
  ConsoleOutput::Configure({});
}

INSTANTIATE_TEST_SUITE_P(Charsets, ConsoleDeviceRedirected,
                         testing::Values(RedirectedCase{"Cp437", ConsoleOutput::Charset::kCp437,
                                                        "\xc9\xcd\xbb Caf\x82\r\n"},
                                         RedirectedCase{"Utf8", ConsoleOutput::Charset::kUtf8,
                                                        "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97 Caf\xc3\xa9\n"}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(ConsoleDeviceWin32, AFileIsNoTerminal) {
  ScratchFile file;
  HANDLE handle = file.Open();
  EXPECT_FALSE(ConsoleDevice::IsTerminal(AsNative(handle)));
  CloseHandle(handle);
}

// `>report 2>&1` gives two handles on one file; another file is not it.
TEST(ConsoleDeviceWin32, SameFileThroughEitherHandle) {
  ScratchFile file;
  ScratchFile other;
  HANDLE first = file.Open();
  // Opened a second time, not duplicated, so the two handle values differ and only the file behind
  // them can make them equal.
  HANDLE second = file.Open();
  HANDLE elsewhere = other.Open();
  EXPECT_TRUE(ConsoleDevice::SameFile(AsNative(first), AsNative(second)));
  EXPECT_FALSE(ConsoleDevice::SameFile(AsNative(first), AsNative(elsewhere)));
  CloseHandle(first);
  CloseHandle(second);
  CloseHandle(elsewhere);
}

TEST(ConsoleDeviceWin32, AClosedPipeIsAReaderThatWentAway) {
  HANDLE reader = nullptr;
  HANDLE writer = nullptr;
  ASSERT_TRUE(CreatePipe(&reader, &writer, nullptr, 0));
  // With the only read end closed before the write, the write fails at once instead of resting in
  // the pipe's buffer.
  CloseHandle(reader);
  const int error = ConsoleDevice::WriteAll(AsNative(writer), "report\r\n", 8);
  CloseHandle(writer);
  EXPECT_NE(error, 0);
  EXPECT_TRUE(ConsoleDevice::ReaderWentAway(error));
}

// One handle given for both streams stays open for standard error's notes.
TEST(ConsoleDeviceWin32, ClosingOutputKeepsAnErrorStreamOnTheSameHandle) {
  ScratchFile file;
  HANDLE both = file.Open(GENERIC_WRITE);
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  // Standard error is the whole process's, so the old handle is saved first and set again before
  // `both` is closed. The write after Close is the proof that the handle stayed open.
  SetStdHandle(STD_ERROR_HANDLE, both);
  EXPECT_EQ(ConsoleDevice::Close(AsNative(both)), 0);
  EXPECT_EQ(ConsoleDevice::WriteAll(AsNative(both), "note\r\n", 6), 0);
  SetStdHandle(STD_ERROR_HANDLE, error);
  CloseHandle(both);
  EXPECT_EQ(file.Contents(), "note\r\n");
}

TEST(ConsoleDeviceWin32, ProgramNameHasNoExtension) {
  // This program is the seam's tests, its file name "system_tests.exe".
  const std::string name = ConsoleDevice::ProgramName();
  EXPECT_EQ(name, "system_tests");
}

// On a console (the tests' run under a pseudo-terminal; skipped elsewhere).
struct Console {
  Console() {
    // CONOUT$ names the console's active screen buffer even when standard output is redirected.
    // Without a console the open fails, and the handle's value tells the tests to skip.
    handle = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  }
  ~Console() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Starts a new line and returns where it begins.
  COORD NewLine() const {
    // The position is read after the write, because a new line at the bottom of the buffer scrolls
    // it and leaves the cursor on the same row.
    ConsoleDevice::WriteAll(AsNative(handle), "\r\n", 2);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(handle, &info);
    return info.dwCursorPosition;
  }
  // The cells from `at` on, running over a row's end into the next row; fewer than `length` if the
  // buffer ends first.
  std::wstring Shown(COORD at, DWORD length) const {
    std::wstring cells(length, L'\0');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(handle, cells.data(), length, at, &read);
    cells.resize(read);
    return cells;
  }

  HANDLE handle;
};

// A macro, since GTEST_SKIP returns from the function it stands in and must leave the test itself.
// The closing cast takes the caller's semicolon.
#define SKIP_UNLESS_ON_A_CONSOLE(console)                                     \
  if ((console).handle == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no console"; \
  static_cast<void>(0)

struct ShownCase {
  const char* name;
  bool utf8;
  std::string_view bytes;
  // Its length is also the number of cells compared, so whatever follows on the row goes
  // unchecked.
  std::wstring_view shown;
};

void PrintTo(const ShownCase& shown, std::ostream* out) { *out << shown.name; }

class ConsoleDeviceOnAConsole : public testing::TestWithParam<ShownCase> {};

// The console shows the characters, not the bytes, in either character set,
// and is left in the mode it had, also after a write that needed its
// terminal processing for an escape sequence.
TEST_P(ConsoleDeviceOnAConsole, ShowsTheCharacters) {
  Console console;
  SKIP_UNLESS_ON_A_CONSOLE(console);
  DWORD mode_before = 0;
  GetConsoleMode(console.handle, &mode_before);
  // Code page 437 whatever the console's own (850 has other letters).
  const UINT code_page = GetConsoleOutputCP();
  SetConsoleOutputCP(850);
  const COORD start = console.NewLine();
  ConsoleDevice::UseTextCharset(GetParam().utf8);
  EXPECT_EQ(ConsoleDevice::WriteAll(AsNative(console.handle), GetParam().bytes.data(), GetParam().bytes.size()), 0);
  ConsoleDevice::UseTextCharset(false);
  EXPECT_EQ(console.Shown(start, static_cast<DWORD>(GetParam().shown.size())), GetParam().shown);
  DWORD mode_after = 0;
  GetConsoleMode(console.handle, &mode_after);
  EXPECT_EQ(mode_after, mode_before);
  console.NewLine();
  SetConsoleOutputCP(code_page);
}

// The byte 0x9b tells the code pages apart: a cent sign in 437, an o with a stroke in 850. The box
// characters and the accented e have the same bytes in both.
INSTANTIATE_TEST_SUITE_P(
    Texts, ConsoleDeviceOnAConsole,
    testing::Values(ShownCase{"BoxInCp437", false, "\xc9\xcd\xbb Caf\x82 \x9b", L"\u2554\u2550\u2557 Caf\u00e9 \u00a2"},
                    ShownCase{"BoxInUtf8", true, "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97 Caf\xc3\xa9 \xc2\xa2",
                              L"\u2554\u2550\u2557 Caf\u00e9 \u00a2"},
                    // Wine's console takes the sequence without acting on it.
                    ShownCase{"SequenceKeepsTheConsoleMode", false, "ok\x1b[0J", L"ok"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// A UTF-8 text longer than one conversion keeps every character whole.
TEST(ConsoleDeviceOnAConsoleLong, NoCharacterSplitBetweenConversions) {
  Console console;
  SKIP_UNLESS_ON_A_CONSOLE(console);
  std::string text;
  std::wstring shown;
  // Each group of three characters takes 1 + 3 + 3 = 7 bytes, so the 1500 characters make 3500
  // bytes. A cut after 1024 bytes, for example, would fall 2 bytes into a group (1024 = 146 * 7 +
  // 2), inside its first box character.
  for (int i = 0; i < 1500; ++i) {
    text += i % 3 == 0 ? "a" : "\xe2\x95\x90";
    shown += i % 3 == 0 ? L'a' : L'\u2550';
  }
  const COORD start = console.NewLine();
  ConsoleDevice::UseTextCharset(true);
  EXPECT_EQ(ConsoleDevice::WriteAll(AsNative(console.handle), text.data(), text.size()), 0);
  ConsoleDevice::UseTextCharset(false);
  EXPECT_EQ(console.Shown(start, static_cast<DWORD>(shown.size())), shown);
  console.NewLine();
}

TEST(ConsoleDeviceOnAConsoleTerminal, IsATerminalAndTheCodePageDecidesUtf8) {
  Console console;
  SKIP_UNLESS_ON_A_CONSOLE(console);
  EXPECT_TRUE(ConsoleDevice::IsTerminal(AsNative(console.handle)));
  const UINT code_page = GetConsoleOutputCP();
  // The answer has to follow the console's output code page at each call: one remembered from the
  // first question would fail the second.
  ASSERT_TRUE(SetConsoleOutputCP(CP_UTF8));
  EXPECT_TRUE(ConsoleDevice::LocaleUsesUtf8());
  ASSERT_TRUE(SetConsoleOutputCP(437));
  EXPECT_FALSE(ConsoleDevice::LocaleUsesUtf8());
  SetConsoleOutputCP(code_page);
}

}  // namespace
