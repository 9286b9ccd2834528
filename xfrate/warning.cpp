#include "warning.h"

#include <sys/stat.h>

#include <string>

#include "console_output.h"
#include "console_writer.h"

namespace {

bool StandardErrorIsOutput() {
  struct stat out {};
  struct stat err {};
  return fstat(1, &out) == 0 && fstat(2, &err) == 0 && out.st_dev == err.st_dev && out.st_ino == err.st_ino;
}

}  // namespace

// The text may quote XFRATE.CFG: on a UTF-8 terminal its bytes show as their
// code page 437 glyphs, like the report's, never as control codes.
void Warn(std::string_view text) { ConsoleOutput::WriteErrorLine("xfrate: " + std::string(text)); }

void ReportFailure(std::string_view line) {
  ConsoleWriter::WriteLine(line);
  if (!ConsoleOutput::Current().terminal && !StandardErrorIsOutput()) Warn(line);
}
