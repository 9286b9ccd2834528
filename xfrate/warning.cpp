#include "warning.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "console_writer.h"

void Warn(std::string_view text) {
  ConsoleWriter::Flush();
  std::string line = "xfrate: ";
  line.append(text);
  line.push_back('\n');
  std::size_t written = 0;
  while (written < line.size()) {
    ssize_t n = write(2, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere to say it
    written += static_cast<std::size_t>(n);
  }
}
