#include "warning.h"

#include <string>

#include "console_output.h"
#include "console_writer.h"

// The text may quote XFRATE.CFG: on a UTF-8 terminal its bytes show as their
// code page 437 glyphs, like the report's, never as control codes.
void Warn(std::string_view text) { ConsoleOutput::WriteErrorLine("xfrate: " + std::string(text)); }

void ReportFailure(std::string_view line) {
  ConsoleWriter::WriteLine(line);
  if (ConsoleOutput::FailureNeedsErrorLine()) Warn(line);
}
