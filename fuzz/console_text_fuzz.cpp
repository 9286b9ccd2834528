// Arbitrary code page 437 text through the console writer in UTF-8 mode, as
// log text and protocol descriptions reach the screen. No control code may
// reach the terminal: the only byte below 0x20 is the LF of a line end, there
// is no DEL and no C1 control, the output is valid UTF-8, and reading it back
// through the code page gives the text that was written (NUL shows as a
// blank).
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console_output.h"
#include "console_writer.h"
#include "cp437.h"
#include "fuzz_support.h"

using FuzzSupport::Check;

namespace {

int OutputFile() {
  static int fd = memfd_create("console", MFD_CLOEXEC);
  Check(fd >= 0, "memfd_create failed");
  return fd;
}

std::string ReadOutput(int fd) {
  std::string out;
  char buffer[65536];
  lseek(fd, 0, SEEK_SET);
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  int fd = OutputFile();
  Check(ftruncate(fd, 0) == 0, "ftruncate failed");
  lseek(fd, 0, SEEK_SET);
  ConsoleOutput::Configure({ConsoleOutput::Charset::kUtf8, false, fd});

  // Pieces: a length byte, then that many text bytes.
  std::string written;
  std::size_t line_ends = 0;
  ConsoleWriter::ClearScreen();
  for (std::size_t at = 0, piece = 0; at < size; ++piece) {
    std::size_t length = data[at++] % 97;
    std::string_view text(reinterpret_cast<const char*>(data + at), std::min(length, size - at));
    at += text.size();
    if (length % 2 == 0) {
      ConsoleWriter::WritePiece(text);
    } else {
      ConsoleWriter::WriteField(text);
    }
    written += text;
    if (piece % 3 == 2) {
      ConsoleWriter::EndLine();
      ++line_ends;
    }
  }
  ConsoleWriter::EndLine();
  ++line_ends;
  ConsoleWriter::Flush();

  std::string out = ReadOutput(fd);
  FuzzSupport::CheckTerminalSafe(out);
  std::string read_back;
  std::size_t line_feeds = 0;
  for (std::size_t at = 0; at < out.size();) {
    if (out[at] == '\n') {
      ++line_feeds;
      ++at;
      continue;
    }
    char32_t code_point = 0;
    std::size_t length = FuzzSupport::DecodeUtf8(out, at, code_point);
    read_back.push_back(static_cast<char>(Cp437::FromUnicode(code_point)));
    at += length;
  }
  Check(line_feeds >= line_ends, "a line end is missing");
  for (char& c : written) {
    if (c == '\0') c = ' ';
  }
  Check(read_back == written, "the output does not read back as the text written");
  return 0;
}
