#include "warning.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "console_output.h"
#include "console_writer.h"
#include "cp437.h"

void Warn(std::string_view text) {
  ConsoleWriter::Flush();
  std::string line = "xfrate: ";
  // The text may quote XFRATE.CFG: on a UTF-8 terminal its bytes show as
  // their code page 437 glyphs, like the report's, never as control codes.
  if (ConsoleOutput::Current().charset == ConsoleOutput::Charset::kUtf8) {
    Cp437::AppendUtf8(line, text);
  } else {
    line.append(text);
  }
  line.push_back('\n');
  std::size_t written = 0;
  while (written < line.size()) {
    ssize_t n = write(2, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere to say it
    written += static_cast<std::size_t>(n);
  }
}
