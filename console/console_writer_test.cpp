#include "console_writer.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "console_output.h"
#include "emulator.h"
#include "test_files.h"

namespace {

using ConsoleOutput::Charset;

// Sends the console to a file in a scratch directory for the length of a
// test, with an empty current line.
class ConsoleToFile : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = ConsoleOutput::Current();
    fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd_, 0);
    Use(Charset::kCp437, false);
    ConsoleWriter::ClearScreen();  // not a terminal: only resets the fill count
  }
  void TearDown() override {
    ConsoleOutput::Configure(saved_);
    close(fd_);
  }
  void Use(Charset charset, bool terminal) { ConsoleOutput::Configure({charset, terminal, fd_}); }
  // What has reached the file so far, without flushing.
  std::string Written() const { return TestFiles::ReadFile(path_); }
  std::string Output() const {
    ConsoleWriter::Flush();
    return Written();
  }

  TestFiles::TempDir dir_;
  std::string path_ = dir_.File("console.txt");
  int fd_ = -1;
  ConsoleOutput::Settings saved_;
};

TEST_F(ConsoleToFile, LineFitRule) {
  enum Kind { kPiece, kField };
  struct Case {
    const char* what;
    std::size_t filled;  // characters already on the line (written as a field)
    Kind kind;
    std::size_t length;
    bool new_line_first;
  };
  const Case cases[] = {
      {"piece that exactly fills the rest", 73, kPiece, 7, false},
      {"piece one longer than the rest", 73, kPiece, 8, true},
      {"field passes column 80 in place", 76, kField, 5, false},
      {"piece of the same length breaks", 76, kPiece, 5, true},
      {"empty piece on a full line", 80, kPiece, 0, false},
      {"empty piece on an empty line", 0, kPiece, 0, false},
      {"piece fills a line from column 1", 1, kPiece, 79, false},
      {"full-width piece after one character", 1, kPiece, 80, true},
      {"long piece at the start of a line", 0, kPiece, 81, false},
      {"very long piece at the start of a line", 0, kPiece, 300, false},
      {"empty piece on a line already past 80", 81, kPiece, 0, true},
      {"field on a line already past 80", 90, kField, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(ftruncate(fd_, 0), 0);
    ASSERT_EQ(lseek(fd_, 0, SEEK_SET), 0);
    ConsoleWriter::WriteField(std::string(c.filled, 'a'));
    std::string text(c.length, 'b');
    if (c.kind == kPiece) {
      ConsoleWriter::WritePiece(text);
    } else {
      ConsoleWriter::WriteField(text);
    }
    EXPECT_EQ(Output(), std::string(c.filled, 'a') + (c.new_line_first ? "\r\n" : "") + text);
    EXPECT_EQ(ConsoleWriter::FillCount(), static_cast<int>(c.new_line_first ? c.length : c.filled + c.length));
    ConsoleWriter::ClearScreen();
  }
}

TEST_F(ConsoleToFile, LineEndsResetTheFillCount) {
  ConsoleWriter::WritePiece("abc");
  EXPECT_EQ(ConsoleWriter::FillCount(), 3);
  ConsoleWriter::EndLine();
  EXPECT_EQ(ConsoleWriter::FillCount(), 0);
  ConsoleWriter::WriteLine("");  // an empty line
  ConsoleWriter::WritePiece(std::string(79, 'x'));
  ConsoleWriter::WriteLine("yz");  // doesn't fit: its own line
  EXPECT_EQ(ConsoleWriter::FillCount(), 0);
  ConsoleWriter::WritePiece("z");
  EXPECT_EQ(ConsoleWriter::FillCount(), 1);
  EXPECT_EQ(Output(), "abc\r\n\r\n" + std::string(79, 'x') + "\r\nyz\r\nz");
}

TEST_F(ConsoleToFile, Utf8OutputCountsCharactersNotBytes) {
  Use(Charset::kUtf8, false);
  ConsoleWriter::WritePiece("\xDA\xC4\xBF");
  EXPECT_EQ(ConsoleWriter::FillCount(), 3);
  ConsoleWriter::EndLine();
  // 80 box characters are 240 bytes on the terminal, yet exactly one line.
  ConsoleWriter::WritePiece(std::string(80, '\xCD'));
  EXPECT_EQ(ConsoleWriter::FillCount(), 80);
  ConsoleWriter::WritePiece("");
  ConsoleWriter::WritePiece("\x01\x0D\x0A\x1B\x7F");  // control bytes arrive as glyphs
  std::string double_rule;
  for (int i = 0; i < 80; ++i) double_rule += "═";
  EXPECT_EQ(Output(), "┌─┐\n" + double_rule + "\n☺♪◙←⌂");
}

TEST_F(ConsoleToFile, Cp437OutputIsTheRawBytes) {
  ConsoleWriter::WriteLine("\xDA\xC4\xBF");
  ConsoleWriter::WritePiece(std::string("\x00\x01\x1B\x7F\xFF", 5));
  EXPECT_EQ(Output(), std::string("\xDA\xC4\xBF\r\n\x00\x01\x1B\x7F\xFF", 10));
}

// A tint's codes take no column: a piece fits or breaks as the plain one
// does, its codes after the line end the rule wrote; the copy takes the
// bulletin's codes, standard output its own; the copy ends on the default.
TEST_F(ConsoleToFile, TintsTakeNoColumnAndNeverSpanALineEnd) {
  ConsoleOutput::Configure({.charset = Charset::kCp437, .handle = fd_, .colour = ColourCodes::Mode::kAnsi});
  ConsoleOutput::StartCopy(ColourCodes::Mode::kAtx);
  ConsoleWriter::WriteField(std::string(73, 'a'));
  ConsoleWriter::WritePiece("bbbbbbb", ConsoleWriter::Tint::kLeader);
  ConsoleWriter::WritePiece("c", ConsoleWriter::Tint::kTitle);
  ConsoleWriter::WritePiece("", ConsoleWriter::Tint::kTitle);
  EXPECT_EQ(ConsoleWriter::FillCount(), 1);
  ConsoleWriter::WriteLine(" d\x1b", ConsoleWriter::Tint::kPlain);
  const std::string a(73, 'a');
  EXPECT_EQ(ConsoleOutput::TakeCopy(), a + "@X0Abbbbbbb@X07\r\n@X0Bc@X07 d?@X07\r\n");
  EXPECT_EQ(Output(), a + "\x1b[0;1;32mbbbbbbb\x1b[0m\r\n\x1b[0;1;36mc\x1b[0m d\x1b\r\n");
}

TEST_F(ConsoleToFile, ClearScreenWritesOnlyToATerminal) {
  ConsoleWriter::WritePiece("abc");
  ConsoleWriter::ClearScreen();
  EXPECT_EQ(ConsoleWriter::FillCount(), 0);
  EXPECT_EQ(Output(), "abc");

  Use(Charset::kUtf8, true);
  ConsoleWriter::WritePiece("def");
  ConsoleWriter::ClearScreen();
  EXPECT_EQ(ConsoleWriter::FillCount(), 0);
  EXPECT_EQ(Output(), "abcdef\x1b[H\x1b[2J");
}

TEST_F(ConsoleToFile, BufferedUntilALineEndOnATerminalOnly) {
  ConsoleWriter::WriteLine("held");
  EXPECT_EQ(Written(), "");
  Use(Charset::kCp437, true);  // flushes what is pending
  EXPECT_EQ(Written(), "held\r\n");
  ConsoleWriter::WritePiece("shown ");
  EXPECT_EQ(Written(), "held\r\n");
  ConsoleWriter::WriteLine("at once");
  EXPECT_EQ(Written(), "held\r\nshown at once\r\n");
  ConsoleOutput::WriteBell();
  EXPECT_EQ(Written(), "held\r\nshown at once\r\n\a");
}

TEST_F(ConsoleToFile, LongOutputPassesThroughTheBufferWhole) {
  Use(Charset::kUtf8, false);
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    ConsoleWriter::WriteLine("line \xB3\xC4\xC5 " + std::to_string(i));
    expected += "line │─┼ " + std::to_string(i) + "\n";
  }
  EXPECT_FALSE(Written().empty());  // a full buffer went out on its own
  EXPECT_EQ(Output(), expected);
}

// A non-blocking pipe whose reader starts late refuses writes and takes
// them in parts; nothing may be lost or repeated.
TEST_F(ConsoleToFile, SlowNonBlockingReaderGetsEverything) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  ASSERT_EQ(fcntl(pipe_fds[1], F_SETFL, O_NONBLOCK), 0);
#ifdef F_SETPIPE_SZ
  fcntl(pipe_fds[1], F_SETPIPE_SZ, 4096);  // smaller than one flush: partial writes
#endif
  std::string received;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    char chunk[1000];
    for (ssize_t n; (n = read(pipe_fds[0], chunk, sizeof chunk)) != 0;) {
      if (n > 0) received.append(chunk, static_cast<std::size_t>(n));
    }
  });
  ConsoleOutput::Configure({Charset::kCp437, false, pipe_fds[1]});
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    std::string piece = std::to_string(i) + ",";
    ConsoleWriter::WriteField(piece);
    expected += piece;
  }
  ConsoleWriter::Flush();
  Use(Charset::kCp437, false);
  close(pipe_fds[1]);
  reader.join();
  close(pipe_fds[0]);
  EXPECT_EQ(received.size(), expected.size());
  EXPECT_TRUE(received == expected);
}

TEST_F(ConsoleToFile, PendingOutputIsWrittenAtExit) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child shares our file
  EXPECT_EXIT(
      {
        ConsoleWriter::WritePiece("last words");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(Written(), "last words");
}

// DetectSettings with standard error captured.
struct Detected {
  ConsoleOutput::Settings settings;
  std::string warning;
};

Detected DetectWithStderr(const std::optional<std::string>& charset, bool utf8_locale = false) {
  TestFiles::TempDir dir;
  std::string path = dir.File("stderr.txt");
  int capture = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int saved = dup(2);
  dup2(capture, 2);
  Detected detected{ConsoleOutput::DetectSettings(charset, utf8_locale), ""};
  dup2(saved, 2);
  close(saved);
  close(capture);
  detected.warning = TestFiles::ReadFile(path);
  return detected;
}

TEST(ConsoleOutputSettings, CharsetVariableChoosesTheEncoding) {
  struct Case {
    const char* value;  // nullptr: unset
    Charset charset;
  };
  // Unset, and set empty as if unset, the locale decides: one that is not
  // UTF-8 here.
  const Case cases[] = {
      {"utf-8", Charset::kUtf8},  {"UTF-8", Charset::kUtf8},  {"utf8", Charset::kUtf8},   {"Utf8", Charset::kUtf8},
      {"cp437", Charset::kCp437}, {"CP437", Charset::kCp437}, {nullptr, Charset::kCp437}, {"", Charset::kCp437},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    Detected detected = DetectWithStderr(c.value ? std::optional<std::string>(c.value) : std::nullopt);
    EXPECT_EQ(detected.settings.charset, c.charset);
    EXPECT_EQ(detected.settings.handle, 1);
    EXPECT_EQ(detected.settings.terminal, isatty(1) == 1);
    EXPECT_EQ(detected.warning, "");
  }
}

TEST(ConsoleOutputSettings, UnsetOrEmptyFollowsAUtf8Locale) {
  EXPECT_EQ(DetectWithStderr(std::nullopt, true).settings.charset, Charset::kUtf8);
  EXPECT_EQ(DetectWithStderr("", true).settings.charset, Charset::kUtf8);
  EXPECT_EQ(DetectWithStderr("cp437", true).settings.charset, Charset::kCp437);
}

TEST(ConsoleOutputSettings, UnknownValueWarnsAndUsesTheDefault) {
  {
    Detected detected = DetectWithStderr("latin1");
    EXPECT_EQ(detected.settings.charset, Charset::kCp437);
    EXPECT_EQ(detected.warning, std::string(program_invocation_short_name) +
                                    ": XFRATE_CHARSET=\"latin1\" is not a known character set (use utf-8 or "
                                    "cp437); using cp437\n");
  }
  {
    // A hostile value can't drive the terminal through the warning.
    std::string warning = DetectWithStderr("x\x1b[2J").warning;
    EXPECT_EQ(warning.find('\x1b'), std::string::npos);
    EXPECT_NE(warning.find("\"x?[2J\""), std::string::npos);
  }
}

// However much a run writes, the settings are found once, so the warning
// comes once: in a fresh process, configured as a tool's main does it.
TEST(ConsoleOutputSettings, UnknownValueWarnsOnceARun) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Emulator::StartDeathTestsThroughIt();
  EXPECT_EXIT(
      {
        dup2(open("/dev/null", O_WRONLY), 1);
        ConsoleOutput::Configure(ConsoleOutput::DetectSettings("latin1", false));
        for (int i = 0; i < 3; ++i) {
          ConsoleWriter::WriteLine("a line");
          ConsoleWriter::WriteField("a field");
          ConsoleWriter::ClearScreen();
          ConsoleOutput::WriteBell();
          ConsoleOutput::Flush();
        }
        std::exit(ConsoleOutput::Current().charset == Charset::kCp437 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "^[^\n]*: XFRATE_CHARSET=\"latin1\" is not a known character set[^\n]*\n$");
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
