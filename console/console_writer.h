// Screen text as a sequence of pieces on an 80-column console, with the
// line-fit rule: a piece that would pass column 80 starts a new line, unless
// it starts one already. Texts are code page 437; the fill count counts
// those characters, never the bytes the terminal receives.
#pragma once

#include <string_view>

#include "colour_codes.h"

namespace ConsoleWriter {

using ColourCodes::Tint;

inline constexpr int kConsoleWidth = 80;

// A tinted text goes between its colour's codes, which take no column: the
// line-fit rule ends a line before the codes, never between them.
void WritePiece(std::string_view text, Tint tint = Tint::kPlain);  // line-fit rule, then the text
void WriteField(std::string_view text, Tint tint = Tint::kPlain);  // the text as it is, no line-fit rule
void EndLine();
void WriteLine(std::string_view text, Tint tint = Tint::kPlain);  // WritePiece, then EndLine
// Clears a terminal (nothing is written when standard output is not one).
void ClearScreen();

int FillCount();
// Writes out what is buffered. Also done at every line end on a terminal,
// and at exit.
void Flush();

}  // namespace ConsoleWriter
