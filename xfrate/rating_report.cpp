#include "rating_report.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>

#include "console_writer.h"
#include "number_text.h"

namespace {

using ConsoleWriter::WriteField;
using ConsoleWriter::WriteLine;
using ConsoleWriter::WritePiece;

// The box is a bar, the letter column, a cell for each speed column after
// a bar of its own, and the closing bar: 1 + 8 + 9 x 7 + 1 = 73 columns.
constexpr std::size_t kLetterWidth = 8;
constexpr std::size_t kCellWidth = 6;
constexpr std::size_t kInnerWidth = kLetterWidth + kSpeedColumnCount * (1 + kCellWidth);

constexpr std::string_view kBar = "\xB3";  // code page 437, like every box character here

// What a rule across the box is drawn with: its two ends, the line along
// it, and where it crosses the bar after the letter column and those
// between the cells.
struct RuleGlyphs {
  char left;
  char line;
  char after_letters;
  char between_cells;
  char right;
};
constexpr RuleGlyphs kTopRule = {'\xDA', '\xC4', '\xC4', '\xC4', '\xBF'};      // ┌─┐
constexpr RuleGlyphs kHeadRule = {'\xC3', '\xC4', '\xC2', '\xC2', '\xB4'};     // ├─┬┤
constexpr RuleGlyphs kRowRule = {'\xC3', '\xC4', '\xC5', '\xC5', '\xB4'};      // ├─┼┤
constexpr RuleGlyphs kDoubleRule = {kBar[0], '\xCD', '\xC6', '\xD8', '\xB5'};  // │═╞╪╡
constexpr RuleGlyphs kBottomRule = {'\xD4', '\xCD', '\xCF', '\xCF', '\xBE'};   // ╘═╧╛

// The whole rule, the letter column holding `letters` (its line when empty).
std::string Rule(const RuleGlyphs& glyphs, std::string_view letters = {}) {
  std::string rule(1, glyphs.left);
  rule += letters.empty() ? std::string(kLetterWidth, glyphs.line) : std::string(letters);
  for (int column = 1; column <= kSpeedColumnCount; ++column) {
    rule += column == 1 ? glyphs.after_letters : glyphs.between_cells;
    rule.append(kCellWidth, glyphs.line);
  }
  return rule + glyphs.right;
}

// A rule goes out in pieces cut before the seventh cell: too long to follow
// the averages line, the bottom rule's first piece makes the line-fit rule
// end that line.
constexpr std::size_t kRuleCut = 1 + kLetterWidth + 6 * (1 + kCellWidth) + 1;

// Writes `rule` in pieces cut at `cuts` (ascending), and ends the line.
void WriteRule(std::string_view rule, std::initializer_list<std::size_t> cuts) {
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    WritePiece(rule.substr(from, cut - from));
    from = cut;
  }
  WriteLine(rule.substr(from));
}

void WriteRule(const RuleGlyphs& glyphs) { WriteRule(Rule(glyphs), {kRuleCut}); }

constexpr std::string_view kIndent = "       ";
constexpr std::string_view kTitle = "PCBoard  File Transfer CPS  Ratings for Node(s) ";
constexpr std::string_view kHeadFrom = "PROTOCOL   BAUD  BEST--RATE          from ";
constexpr std::string_view kHeadTo = "  to  ";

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
  const std::size_t used = kHeadFrom.size() + from.size() + kHeadTo.size() + to.size();
  WritePiece(from);
  WritePiece(kHeadTo);
  WritePiece(to);
  WriteLine(std::string(used < kInnerWidth ? kInnerWidth - used : 1, ' ') + std::string(kBar));
}

constexpr std::size_t kHeadCellWidth = 1 + kCellWidth;  // over a cell and the bar before it
// The head's cell of each standard column, where the box has always put
// its label.
constexpr std::array<std::string_view, kSpeedColumnCount> kStandardHeadCells = {
    "   300 ", "  1200 ", "  1200E", "  2400 ", " 2400E ", " 4800E ", " 9600E ", " 19200E", " 38400E",
};

// Any other column's label, or the name XFRATE.SPD gives it, stands at the
// right of its cell; an unused column's cell is blank.
std::string HeadCell(const SpeedColumns& columns, int column) {
  const SpeedColumn& shown = columns.column[static_cast<std::size_t>(column - 1)];
  if (HasStandardLabels(columns) && shown.name.empty()) {
    return std::string(kStandardHeadCells[static_cast<std::size_t>(column - 1)]);
  }
  const std::string& text = shown.name.empty() ? shown.label : shown.name;
  return std::string(kHeadCellWidth - std::min(text.size(), kHeadCellWidth), ' ') + text.substr(0, kHeadCellWidth);
}

void PrintHead(const RunState& state) {
  WritePiece(kBar);
  WritePiece(kHeadFrom);
  PrintHeadDates(state);
  WritePiece(kBar);
  WritePiece("LETTER  ");
  for (int column = 1; column <= kSpeedColumnCount; ++column) WritePiece(HeadCell(state.speed_columns, column));
  WriteLine(kBar);
  WriteRule(kHeadRule);
}

void PrintCell(std::int32_t best, std::int32_t leader) {
  if (best == 0) {
    WritePiece(std::string(kCellWidth, ' '));
  } else if (leader != 0) {
    WritePiece("(");
    WriteField(NumberText::FormatField(best, kCellWidth - 2));
    WritePiece(")");
  } else {
    WriteField(NumberText::FormatField(best, kCellWidth - 1));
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
  WritePiece(std::string(kBar) + " ");
  WritePiece(letter);
  WritePiece("      ");
  for (int column = 1; column <= kSpeedColumnCount; ++column) {
    WritePiece(kBar);
    PrintCell(ShownRate(tables, columns, column, row), tables.leaders.At(column, row));
  }
  WriteLine(kBar);
  WriteRule(kRowRule);
}

// Left unended: the bottom rule's first piece doesn't fit after it, so the
// line-fit rule ends it.
void PrintAverages(const RatingTables& tables) {
  WriteRule(Rule(kDoubleRule, "OVERALL "), {1, 1 + kLetterWidth, kRuleCut});
  WritePiece(kBar);
  WritePiece("AVERAGES");
  WritePiece(kBar);
  for (int column = 1; column <= kSpeedColumnCount; ++column) {
    const std::int64_t total = tables.totals.At(column);
    const std::int64_t count = tables.counts.At(column);
    if (total == 0 || count == 0) {
      WritePiece(std::string(kCellWidth, ' ') + std::string(kBar));
    } else {
      WriteField(NumberText::FormatField(static_cast<double>(total) / static_cast<double>(count), kCellWidth - 1));
      WritePiece(std::string(1, ' ') + std::string(kBar));
    }
  }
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
  WriteLine(kLeaderText);
  const std::string top = Rule(kTopRule);
  WriteRule(top, {1, top.size() - 1});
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
  WriteRule(kBottomRule);
}
