#include "rating_report.h"

#include <array>
#include <string>

#include "console_writer.h"
#include "number_text.h"

namespace {

using ConsoleWriter::EndLine;
using ConsoleWriter::WriteField;
using ConsoleWriter::WriteLine;
using ConsoleWriter::WritePiece;

// Code page 437 box characters.
#define BAR "\xB3"
#define RULE6 "\xC4\xC4\xC4\xC4\xC4\xC4"
#define DOUBLE6 "\xCD\xCD\xCD\xCD\xCD\xCD"

constexpr std::string_view kIndent = "       ";
constexpr std::string_view kTitle = "PCBoard  File Transfer CPS  Ratings for Node(s) ";

constexpr std::size_t kDateWidth = 8;

std::string PaddedDate(std::string_view date) {
  std::string padded(date);
  if (padded.size() < kDateWidth) padded.resize(kDateWidth, ' ');
  return padded;
}

// The first head line keeps the box's width whatever the dates: short ones
// are padded, long ones take from the blanks before the border, down to one.
void PrintHeadDates(const RunState& state) {
  const std::string from = PaddedDate(state.from_date);
  const std::string to = PaddedDate(state.to_date);
  const std::size_t beyond = from.size() + to.size() - 2 * kDateWidth;
  WritePiece(from);
  WritePiece("  to  ");
  WritePiece(to);
  WriteLine(std::string(beyond < 6 ? 7 - beyond : 1, ' ') + BAR);
}

constexpr std::size_t kHeadCellWidth = 7;  // a cell's bar and its six characters
// The head's cell of each standard column, where the box has always put
// its label.
constexpr std::array<std::string_view, kSpeedColumnCount> kStandardHeadCells = {
    "   300 ", "  1200 ", "  1200E", "  2400 ", " 2400E ", " 4800E ", " 9600E ", " 19200E", " 38400E",
};

// Any other column's label stands at the right of its cell; an unused
// column's cell is blank.
std::string HeadCell(const SpeedColumns& columns, int column) {
  if (HasStandardLabels(columns)) return std::string(kStandardHeadCells[static_cast<std::size_t>(column - 1)]);
  const std::string& label = columns.column[static_cast<std::size_t>(column - 1)].label;
  return std::string(kHeadCellWidth - label.size(), ' ') + label;
}

void PrintHead(const RunState& state) {
  WritePiece(BAR);
  WritePiece("PROTOCOL   BAUD  BEST--RATE          from ");
  PrintHeadDates(state);
  WritePiece(BAR);
  WritePiece("LETTER  ");
  for (int column = 1; column <= kSpeedColumnCount; ++column) WritePiece(HeadCell(state.speed_columns, column));
  WriteLine(BAR);
  WritePiece("\xC3" RULE6 "\xC4\xC4\xC2" RULE6 "\xC2" RULE6 "\xC2" RULE6 "\xC2" RULE6 "\xC2" RULE6 "\xC2" RULE6
             "\xC2");
  WriteLine(RULE6 "\xC2" RULE6 "\xC2" RULE6 "\xB4");
}

void PrintCell(std::int32_t best, std::int32_t leader) {
  if (best == 0) {
    WritePiece("      ");
  } else if (leader != 0) {
    WritePiece("(");
    WriteField(NumberText::FormatField(best, 4));
    WritePiece(")");
  } else {
    WriteField(NumberText::FormatField(best, 5));
    WritePiece(" ");
  }
}

// What the box shows of a best rate: nothing in an unused column, whatever
// the history holds there.
std::int32_t ShownRate(const RatingTables& tables, const SpeedColumns& columns, int column, int row) {
  return ColumnInUse(columns, column) ? tables.best.At(column, row) : 0;
}

bool RowHasRates(const RatingTables& tables, const SpeedColumns& columns, int row) {
  std::int64_t sum = 0;
  for (int column = 1; column <= kSpeedColumnCount; ++column) sum += ShownRate(tables, columns, column, row);
  return sum != 0;
}

void PrintProtocolRow(const RatingTables& tables, const SpeedColumns& columns, int row) {
  const char letter[] = {LetterForRow(row), '\0'};
  WritePiece(BAR " ");
  WritePiece(letter);
  WritePiece("      ");
  for (int column = 1; column <= kSpeedColumnCount; ++column) {
    WritePiece(BAR);
    PrintCell(ShownRate(tables, columns, column, row), tables.leaders.At(column, row));
  }
  WriteLine(BAR);
  WritePiece("\xC3" RULE6 "\xC4\xC4\xC5" RULE6 "\xC5" RULE6 "\xC5" RULE6 "\xC5" RULE6 "\xC5" RULE6 "\xC5" RULE6
             "\xC5");
  WriteLine(RULE6 "\xC5" RULE6 "\xC5" RULE6 "\xB4");
}

// Left unended: the bottom rule's first piece doesn't fit after it, so the
// line-fit rule ends it.
void PrintAverages(const RatingTables& tables) {
  WritePiece(BAR);
  WritePiece("OVERALL ");
  WritePiece("\xC6" DOUBLE6 "\xD8" DOUBLE6 "\xD8" DOUBLE6 "\xD8" DOUBLE6 "\xD8" DOUBLE6 "\xD8" DOUBLE6 "\xD8");
  WriteLine(DOUBLE6 "\xD8" DOUBLE6 "\xD8" DOUBLE6 "\xB5");
  WritePiece(BAR);
  WritePiece("AVERAGES");
  WritePiece(BAR);
  for (int column = 1; column <= kSpeedColumnCount; ++column) {
    const std::int64_t total = tables.totals.At(column);
    const std::int64_t count = tables.counts.At(column);
    if (total == 0 || count == 0) {
      WritePiece("      " BAR);
    } else {
      WriteField(NumberText::FormatField(static_cast<double>(total) / static_cast<double>(count), 5));
      WritePiece(" " BAR);
    }
  }
}

void PrintBottomRule() {
  WritePiece("\xD4\xCD\xCD" DOUBLE6 "\xCF" DOUBLE6 "\xCF" DOUBLE6 "\xCF" DOUBLE6 "\xCF" DOUBLE6 "\xCF" DOUBLE6 "\xCF" DOUBLE6
             "\xCF");
  WriteLine(DOUBLE6 "\xCF" DOUBLE6 "\xCF" DOUBLE6 "\xBE");
}

}  // namespace

void PrintTitle(const RunState& state) {
  WritePiece(kIndent);
  WritePiece(kTitle);
  WriteLine(state.node_list);
  WritePiece(kIndent);
  WritePiece(kCreditText);
  WritePiece(state.version);
  WritePiece(" ");
  WriteLine(state.version_date);
  WritePiece(kIndent);
  WriteLine(kContactText);
  WritePiece("\xDA");
  WritePiece(RULE6 RULE6 RULE6 RULE6 RULE6 RULE6 RULE6 RULE6 RULE6 RULE6 RULE6 "\xC4\xC4\xC4\xC4\xC4");
  WriteLine("\xBF");
}

void MarkLeaders(RatingTables& tables) {
  for (int column = 1; column <= kSpeedColumnCount; ++column) {
    int leader_row = 0;
    std::int32_t reference = 0;
    for (int row = 1; row <= kProtocolRowCount; ++row) {
      const std::int32_t best = tables.best.At(column, row);
      if (best <= reference) continue;
      if (leader_row != 0) tables.leaders.At(column, leader_row) = 0;
      tables.leaders.At(column, row) = best;
      leader_row = row;
      reference = best;
    }
  }
}

void PrintRatingReport(RatingTables& tables, const RunState& state) {
  MarkLeaders(tables);
  PrintHead(state);
  for (int row = 1; row <= kProtocolRowCount; ++row) {
    if (RowHasRates(tables, state.speed_columns, row)) PrintProtocolRow(tables, state.speed_columns, row);
  }
  PrintAverages(tables);
  PrintBottomRule();
}
