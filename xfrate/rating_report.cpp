#include "rating_report.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>

#include "colour_codes.h"
#include "console_writer.h"
#include "number_text.h"

namespace {

using ColourCodes::Neutralised;
using ColourCodes::Tint;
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
    WritePiece(rule.substr(from, cut - from), Tint::kRule);
    from = cut;
  }
  WriteLine(rule.substr(from), Tint::kRule);
}

void WriteRule(const RuleGlyphs& glyphs) { WriteRule(Rule(glyphs), {kRuleCut}); }

constexpr std::string_view kIndent = "       ";
constexpr std::string_view kHeadFrom = "PROTOCOL   BAUD  BEST--RATE          from ";
constexpr std::string_view kHeadTo = "  to  ";

constexpr std::size_t kDateWidth = 8;

std::string PaddedDate(std::string_view date) {
  std::string padded = Neutralised(date);
  if (padded.size() < kDateWidth) padded.resize(kDateWidth, ' ');
  return padded;
}

// The first head line keeps the box's width whatever the dates: short ones
// are padded, long ones take from the blanks before the border, down to one.
void PrintHeadDates(const RunState& state) {
  const std::string from = PaddedDate(state.from_date);
  const std::string to = PaddedDate(state.to_date);
  const std::size_t used = kHeadFrom.size() + from.size() + kHeadTo.size() + to.size();
  WritePiece(from, Tint::kHead);
  WritePiece(kHeadTo, Tint::kHead);
  WritePiece(to, Tint::kHead);
  // One piece, as the line-fit rule has always taken it: its blanks show
  // nothing in the rule's colour.
  WriteLine(std::string(used < kInnerWidth ? kInnerWidth - used : 1, ' ') + std::string(kBar), Tint::kRule);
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
  WritePiece(kBar, Tint::kRule);
  WritePiece(kHeadFrom, Tint::kHead);
  PrintHeadDates(state);
  WritePiece(kBar, Tint::kRule);
  WritePiece(std::string(kLetterHead) + "  ", Tint::kHead);
  for (int column = 1; column <= kSpeedColumnCount; ++column) {
    WritePiece(HeadCell(state.speed_columns, column), Tint::kHead);
  }
  WriteLine(kBar, Tint::kRule);
  WriteRule(kHeadRule);
}

void PrintCell(std::int32_t best, std::int32_t leader) {
  if (best == 0) {
    WritePiece(std::string(kCellWidth, ' '));
  } else if (leader != 0) {
    WritePiece("(", Tint::kLeader);
    WriteField(NumberText::FormatField(best, kCellWidth - 2), Tint::kLeader);
    WritePiece(")", Tint::kLeader);
  } else {
    WriteField(NumberText::FormatField(best, kCellWidth - 1));
    WritePiece(" ");
  }
}

bool HasAverage(const RatingTables& tables, int column) {
  return tables.totals.At(column) != 0 && tables.counts.At(column) != 0;
}

std::string AverageField(const RatingTables& tables, int column) {
  const auto mean = static_cast<double>(tables.totals.At(column)) / static_cast<double>(tables.counts.At(column));
  return NumberText::FormatField(mean, kCellWidth - 1);
}

void PrintProtocolRow(const RatingTables& tables, const SpeedColumns& columns, int row) {
  const char letter[] = {LetterForRow(row), '\0'};
  WritePiece(std::string(kBar) + " ", Tint::kRule);
  WritePiece(letter, Tint::kLetter);
  WritePiece("      ");
  for (int column = 1; column <= kSpeedColumnCount; ++column) {
    WritePiece(kBar, Tint::kRule);
    PrintCell(ShownRate(tables, columns, column, row), tables.leaders.At(column, row));
  }
  WriteLine(kBar, Tint::kRule);
  WriteRule(kRowRule);
}

// Left unended: the bottom rule's first piece doesn't fit after it, so the
// line-fit rule ends it.
void PrintAverages(const RatingTables& tables) {
  const std::string rule = Rule(kDoubleRule, "OVERALL ");
  WritePiece(rule.substr(0, 1), Tint::kRule);
  WritePiece(rule.substr(1, kLetterWidth), Tint::kAverages);
  WriteRule(rule.substr(1 + kLetterWidth), {kRuleCut - 1 - kLetterWidth});
  WritePiece(kBar, Tint::kRule);
  WritePiece(kAveragesHead, Tint::kAverages);
  WritePiece(kBar, Tint::kRule);
  for (int column = 1; column <= kSpeedColumnCount; ++column) {
    // The blanks go with the bar, in one piece as always.
    if (!HasAverage(tables, column)) {
      WritePiece(std::string(kCellWidth, ' ') + std::string(kBar), Tint::kRule);
    } else {
      WriteField(AverageField(tables, column), Tint::kAverages);
      WritePiece(std::string(1, ' ') + std::string(kBar), Tint::kRule);
    }
  }
}

}  // namespace

void PrintTitle(const RunState& state) {
  WritePiece(kIndent);
  WritePiece(kTitleText, Tint::kTitle);
  WriteLine(Neutralised(state.node_list), Tint::kTitle);
  WritePiece(kIndent);
  WritePiece(kCreditText, Tint::kTitle);
  WritePiece(state.version, Tint::kTitle);
  WritePiece(" ", Tint::kTitle);
  WriteLine(state.version_date, Tint::kTitle);
  WritePiece(kIndent);
  WriteLine(kLeaderText, Tint::kTitle);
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
    if (RowShown(tables, state.speed_columns, row)) PrintProtocolRow(tables, state.speed_columns, row);
  }
  PrintAverages(tables);
  WriteRule(kBottomRule);
}

std::string ColumnHead(const SpeedColumns& columns, int column) {
  // What the head's cell shows, blanks aside: the standard cells hold their
  // labels too.
  const SpeedColumn& shown = columns.column[static_cast<std::size_t>(column - 1)];
  return shown.name.empty() ? shown.label : shown.name;
}

// Nothing in an unused column, whatever the history holds there.
std::int32_t ShownRate(const RatingTables& tables, const SpeedColumns& columns, int column, int row) {
  return ColumnInUse(columns, column) ? tables.best.At(column, row) : 0;
}

bool RowShown(const RatingTables& tables, const SpeedColumns& columns, int row) {
  std::int64_t sum = 0;
  for (int column = 1; column <= kSpeedColumnCount; ++column) sum += ShownRate(tables, columns, column, row);
  return sum != 0;
}

std::string AverageText(const RatingTables& tables, int column) {
  if (!HasAverage(tables, column)) return {};
  const std::string field = AverageField(tables, column);
  return field.substr(field.find_first_not_of(' '));
}
