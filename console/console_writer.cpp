#include "console_writer.h"

#include <climits>
#include <cstddef>

#include "console_output.h"

namespace ConsoleWriter {
namespace {

// Characters on the current line. Fields and pieces at the start of a line
// may carry it past the console width.
std::size_t fill_count = 0;

// A piece that doesn't fit in the rest of the line starts a new one, unless
// the line is still empty; a piece that exactly fills the line stays. On a
// line already past the width, even the empty piece doesn't fit.
bool FitsOnLine(std::size_t length) {
  return fill_count == 0 || fill_count + length <= static_cast<std::size_t>(kConsoleWidth);
}

void WriteCounted(std::string_view text, Tint tint) {
  if (tint == Tint::kPlain || text.empty()) {
    ConsoleOutput::WriteText(text);
  } else {
    ConsoleOutput::WriteTint(tint);
    ConsoleOutput::WriteText(text);
    ConsoleOutput::WriteTintEnd();
  }
  fill_count += text.size();
}

}  // namespace

void WritePiece(std::string_view text, Tint tint) {
  if (!FitsOnLine(text.size())) EndLine();
  WriteCounted(text, tint);
}

void WriteField(std::string_view text, Tint tint) { WriteCounted(text, tint); }

void EndLine() {
  ConsoleOutput::WriteLineEnd();
  fill_count = 0;
}

void WriteLine(std::string_view text, Tint tint) {
  WritePiece(text, tint);
  EndLine();
}

void ClearScreen() {
  ConsoleOutput::WriteClearScreen();
  fill_count = 0;
}

int FillCount() { return fill_count > INT_MAX ? INT_MAX : static_cast<int>(fill_count); }

void Flush() { ConsoleOutput::Flush(); }

}  // namespace ConsoleWriter
