// The rating report: three title lines over a 73-column box in code page 437
// box characters, with one row per protocol letter that has any rate, each
// column's leader in parentheses, and a row of per-speed averages.
// Everything goes through the console writer, piece by piece, so that its
// line-fit rule ends the averages line before the bottom rule.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rating_tables.h"

// Title line 2 ends in the version; line 3 tells the callers who read the
// bulletin what the parentheses in the box mark. Both keep their lengths, so
// the title lines keep their places over the box.
inline constexpr std::string_view kCreditText = "Best CPS by protocol and link speed, Version ";
inline constexpr std::string_view kLeaderText = "The best rate in each speed column is in (parentheses)";
static_assert(kCreditText.size() == 45 && kLeaderText.size() == 54);
// Title line 1, before the node list.
inline constexpr std::string_view kTitleText = "PCBoard  File Transfer CPS  Ratings for Node(s) ";
// The heads of the letter column and of the averages row.
inline constexpr std::string_view kLetterHead = "LETTER";
inline constexpr std::string_view kAveragesHead = "AVERAGES";

// The title lines (the first names the nodes) and the box's top rule.
void PrintTitle(const RunState& state);

// Marks in LeaderTable, per column, the first letter holding the column's
// greatest positive best rate. Expects LeaderTable all zero.
void MarkLeaders(RatingTables& tables);

// MarkLeaders, then the box from its head to its bottom rule.
void PrintRatingReport(RatingTables& tables, const RunState& state);

// What the box shows, for other forms of the report (the web page):
// a column's head without the blanks of its cell, empty for a column the
// box leaves blank;
std::string ColumnHead(const SpeedColumns& columns, int column);
// whether it has a row for the letter of `row`;
bool RowShown(const RatingTables& tables, const SpeedColumns& columns, int row);
// a best rate in a cell, 0 for a blank one;
std::int32_t ShownRate(const RatingTables& tables, const SpeedColumns& columns, int column, int row);
// and a column's average, without blanks, empty when it has none.
std::string AverageText(const RatingTables& tables, int column);
