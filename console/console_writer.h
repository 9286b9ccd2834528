// Screen text as a sequence of pieces on an 80-column console, with the
// line-fit rule: a piece that would pass column 80 starts a new line, unless
// it starts one already. Texts are code page 437; the fill count counts
// those characters, never the bytes the terminal receives.
#pragma once

#include <string_view>

namespace ConsoleWriter {

inline constexpr int kConsoleWidth = 80;

void WritePiece(std::string_view text);  // line-fit rule, then the text
void WriteField(std::string_view text);  // the text as it is, no line-fit rule
void EndLine();
void WriteLine(std::string_view text);  // WritePiece, then EndLine
// Clears a terminal (nothing is written when standard output is not one).
void ClearScreen();

int FillCount();
// Writes out what is buffered. Also done at every line end on a terminal,
// and at exit.
void Flush();

}  // namespace ConsoleWriter
