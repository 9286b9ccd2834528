// Captures what the console writer prints, as a code page 437 console gets
// it (raw bytes, CR LF line ends), in a file of a scratch directory.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "console_output.h"
#include "console_writer.h"
#include "test_files.h"

struct ConsoleCapture {
  ConsoleCapture() : previous(ConsoleOutput::Current()) {
    fd = open(dir.File("console").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ConsoleOutput::Settings settings;
    settings.charset = ConsoleOutput::Charset::kCp437;
    settings.terminal = false;
    settings.handle = fd;
    ConsoleOutput::Configure(settings);
  }
  ~ConsoleCapture() {
    ConsoleOutput::Configure(previous);
    close(fd);
  }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  // Everything printed so far.
  std::string Text() const {
    ConsoleWriter::Flush();
    return TestFiles::ReadFile(dir.File("console"));
  }

  TestFiles::TempDir dir;
  ConsoleOutput::Settings previous;
  int fd = -1;
};
