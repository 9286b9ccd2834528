/*
 * Pins the exact texts, values and failure codes of the NumberText functions with tables of cases,
 * most of them walked by a loop that prints the input of a failing case. FailureOf turns a raised
 * RunFailure into a code that can be compared, so success and failure are checked in the same
 * form. ExpectValues sends each text through both ParseValue and ReadValue, which keeps the
 * raising and the non-raising reading in step; the failure tables and the rounding tests pair up
 * their functions likewise. The tests share constants and helpers but no changing state, so they
 * can run in any order.
 */
#include "number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "run_failure.h"

namespace {

using FailureCode::kIllegalFunctionCall;
using FailureCode::kOverflow;
using FailureCode::kTypeMismatch;

// The magnitude of kMin32 is 2147483648, one more than kMax32, so it can't be negated in 32 bits.
// The cases that use it catch a formatter that negates first and writes the digits afterwards.
constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();

// The code of the RunFailure that `call` raises; none when it raises none.
template <typename Call>
std::optional<FailureCode> FailureOf(Call call) {
  // Only RunFailure is caught. Any other exception leaves this function and fails the test that
  // called it, instead of passing for "no failure".
  try {
    call();
  } catch (const RunFailure& failure) {
    return failure.code;
  }
  // An empty optional equals no failure code, so a call that should raise and doesn't fails its
  // comparison with the expected code.
  return std::nullopt;
}

// ---- Numbers to text -------------------------------------------------------

TEST(NumberTextFormatFree, SignPositionDigitsAndOneTrailingBlank) {
  struct Case {
    std::int32_t value;
    std::string_view text;
  };
  const Case cases[] = {
      {0, " 0 "},        {5, " 5 "},    {-5, "-5 "},
      {1234, " 1234 "},  {kMax32, " 2147483647 "},
      {kMin32, "-2147483648 "},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberText::FormatFree(c.value), c.text) << c.value;
}

TEST(NumberTextFormatFree, NineZerosMakeAHistoryLineOf27Characters) {
  std::string line;
  // The trailing blank of one number and the sign position of the next make the two blanks between
  // zeros: 9 numbers of 3 characters are 27.
  for (int i = 0; i < 9; ++i) line += NumberText::FormatFree(0);
  EXPECT_EQ(line, " 0  0  0  0  0  0  0  0  0 ");
}

TEST(NumberTextToText, SignPositionAndDigitsWithoutTrailingBlank) {
  struct Case {
    std::int32_t value;
    std::string_view text;
  };
  const Case cases[] = {
      {2400, " 2400"}, {0, " 0"}, {-5, "-5"}, {kMin32, "-2147483648"}, {kMax32, " 2147483647"},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberText::ToText(c.value), c.text) << c.value;
}

TEST(NumberTextFormatField, IntegerCellsInTheReportWidths) {
  struct Case {
    std::int32_t value;
    std::string_view width4;
    std::string_view width5;
  };
  // The sign counts towards the width: -1234 has five characters, so it fills the field of 5
  // exactly but gets the "%" in the field of 4. A marked cell is longer than its field, here six
  // characters, because no digit is dropped.
  const Case cases[] = {
      {0, "   0", "    0"},
      {5, "   5", "    5"},
      {-5, "  -5", "   -5"},
      {999, " 999", "  999"},
      {-999, "-999", " -999"},
      {1234, "1234", " 1234"},
      {-1234, "%-1234", "-1234"},
      {10000, "%10000", "10000"},
      {54321, "%54321", "54321"},
      {-54321, "%-54321", "%-54321"},
      {654321, "%654321", "%654321"},
      {87654321, "%87654321", "%87654321"},
      {-7654321, "%-7654321", "%-7654321"},
      // Number texts more than four characters wider than the field keep the
      // same form: every digit after the "%".
      {987654321, "%987654321", "%987654321"},
      {-87654321, "%-87654321", "%-87654321"},
      {kMax32, "%2147483647", "%2147483647"},
      {kMin32, "%-2147483648", "%-2147483648"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberText::FormatField(c.value, 4), c.width4) << c.value;
    EXPECT_EQ(NumberText::FormatField(c.value, 5), c.width5) << c.value;
  }
}

TEST(NumberTextFormatField, RealsBecomeWholeNumbersWithHalvesAwayFromZero) {
  struct Case {
    double value;
    std::string_view width4;
    std::string_view width5;
  };
  // Whether a number fits is decided after rounding: 9999.5 becomes 10000 and no longer fits 4
  // characters. The sign comes from the value before rounding, so -0.4 shows as "-0", while -0.0,
  // which isn't less than zero, shows no sign.
  const Case cases[] = {
      {0.0, "   0", "    0"},
      {-0.0, "   0", "    0"},  // not below 0
      {0.4, "   0", "    0"},
      {0.5, "   1", "    1"},
      {2.5, "   3", "    3"},
      {-2.5, "  -3", "   -3"},
      {-0.4, "  -0", "   -0"},
      {-1e-300, "  -0", "   -0"},
      {692.0 / 3.0, " 231", "  231"},
      {999.5, "1000", " 1000"},
      {-999.5, "%-1000", "-1000"},
      {9999.5, "%10000", "10000"},
      {99999.4, "%99999", "99999"},
      {99999.5, "%100000", "%100000"},
      {1e20, "%100000000000000000000", "%100000000000000000000"},
      // Only 16 significant digits are kept, so the 17th rounds the 16th.
      {12345678901234568.0, "%12345678901234570", "%12345678901234570"},
      // The double just below 2.5 is 2.49999999999999955591...: the 17th digit
      // 5 rounds it to 2.500000000000000, which then shows as 3.
      {2.4999999999999996, "   3", "    3"},
      {2.4999999999999991, "   2", "    2"},
      // 10.4999999999999946709...: the 17th digit of the exact expansion is
      // 4, although a 17-digit printout would round it to 5.
      {10.499999999999995, "  10", "   10"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberText::FormatField(c.value, 4), c.width4) << c.value;
    EXPECT_EQ(NumberText::FormatField(c.value, 5), c.width5) << c.value;
  }
}

TEST(NumberTextFormatField, RealHalvesShowAwayFromZeroWhileRoundingGoesToEven) {
  EXPECT_EQ(NumberText::FormatField(0.5, 4), "   1");
  EXPECT_EQ(NumberText::RoundHalfEven(0.5), 0);
  EXPECT_EQ(NumberText::FormatField(2.5, 4), "   3");
  EXPECT_EQ(NumberText::RoundHalfEven(2.5), 2);
}

// Infinity and NaN have no digits to show, so the "%" stands alone and is right-aligned like a
// number. The cell keeps its width, unlike that of a number too wide for it.
TEST(NumberTextFormatField, NonFiniteRealsShowTheOverflowMarkInTheCell) {
  EXPECT_EQ(NumberText::FormatField(std::numeric_limits<double>::infinity(), 5), "    %");
  EXPECT_EQ(NumberText::FormatField(std::nan(""), 4), "   %");
}

// ---- Text to numbers -------------------------------------------------------

struct ValueCase {
  // A view, not a copy: the characters must outlive the case. Literals do; a text built at run
  // time needs an owner that lives longer.
  std::string_view text;
  double value;
};

// Takes a half-open range, so that a single case can be checked as well as a whole table.
void ExpectValues(const ValueCase* begin, const ValueCase* end) {
  for (const ValueCase* c = begin; c != end; ++c) {
    // No table expects -1, so if ParseValue raises and leaves this untouched, the comparison of
    // values fails too. A start value of 0 would match the many cases that expect 0.
    double value = -1.0;
    EXPECT_EQ(FailureOf([&] { value = NumberText::ParseValue(c->text); }), std::nullopt) << '"' << c->text << '"';
    // Compares exactly, with no tolerance: a reading that is off by the last bit of the double
    // fails.
    EXPECT_EQ(value, c->value) << '"' << c->text << '"';
    // -0.0 == 0.0 holds, so the comparison above would let a minus zero through. Only the sign bit
    // tells them apart.
    EXPECT_FALSE(value == 0.0 && std::signbit(value)) << '"' << c->text << "\" gave -0";
    // The reading that doesn't raise gives the same value.
    const NumberText::ReadNumber read = NumberText::ReadValue(c->text);
    EXPECT_EQ(read.failure, std::nullopt) << '"' << c->text << '"';
    EXPECT_EQ(read.value, c->value) << '"' << c->text << '"';
  }
}

// Takes the number of cases from the array type, so a table can grow without a count to keep up to
// date.
template <std::size_t N>
void ExpectValues(const ValueCase (&cases)[N]) {
  ExpectValues(cases, cases + N);
}

TEST(NumberTextParseValue, PassesOverBlanksTabsAndLineBreaksEverywhere) {
  // Blanks don't separate numbers: "235 1" is 2351, not 235. They may also stand between the sign
  // and the digits, around the point and inside the exponent, as in "1E - 3".
  const ValueCase cases[] = {
      {" 12 34", 1234},     {"- 5", -5},      {"235 1", 2351},      {"\t\n 7", 7},
      {"1\t2\n3\r4", 1234}, {"\r5", 5},       {"+ 1 . 5", 1.5},     {"1 E 3", 1000},
      {"1E - 3", 0.001},    {"2 . 5 e 1", 25}, {"  -  0 . 2 5", -0.25},
  };
  ExpectValues(cases);
}

TEST(NumberTextParseValue, SignMantissaAndWhereTheNumberEnds) {
  // A character that fits no rule at its place ends the number, even one that was valid earlier:
  // the second point in "1.2.3" leaves 1.2. In "+-7" the second sign ends it before any digit,
  // which gives 0 and not -7.
  const ValueCase cases[] = {
      {"+7", 7},        {"-7", -7},     {"+-7", 0},       {"--7", 0},      {".5", 0.5},
      {"5.", 5},        {"1.2.3", 1.2}, {"1,234", 1},     {"12-5", 12},    {"12+5", 12},
      {"300)", 300},    {")", 0},       {"123.456", 123.456}, {"0.1", 0.1}, {"007", 7},
      {"12#", 12},      {"1.5!", 1.5},  {"1e3#", 1000},   {"2400 CPS", 2400},
  };
  ExpectValues(cases);
}

TEST(NumberTextParseValue, ExponentLetters) {
  // An exponent letter without digits after it counts as exponent 0, so "2400E)" is 2400. The
  // range is judged on mantissa and exponent together: 1E310 alone is too large for a double, but
  // "0.001E310" is 1e307 and must be read.
  const ValueCase cases[] = {
      {"1E3", 1000},   {"1e3", 1000},   {"1D3", 1000},      {"1d3", 1000},
      {"2400E)", 2400}, {"9600E)", 9600}, {"1E", 1},        {"1E+", 1},
      {"1E-", 1},      {"1E+-3", 1},    {"1E5.3", 1e5},     {"1E3E3", 1000},
      {"2.5E-3", 0.0025}, {".5D1", 5},  {"1E22", 1e22},     {"1E23", 1e23},
      {"0.001E310", 1e307}, {"1000E305", 1e308},
      {"1.7976931348623157E308", std::numeric_limits<double>::max()},
      {"4.9E-324", std::numeric_limits<double>::denorm_min()},
  };
  ExpectValues(cases);
}

TEST(NumberTextParseValue, NoNonZeroDigitGivesZeroNeverMinusZero) {
  // The exponent 99999999999999999999 doesn't fit in 64 bits, yet it can't make a zero overflow.
  // An "E" or "D" with no mantissa before it is no exponent, so "E5" is 0.
  const ValueCase cases[] = {
      {"", 0},      {" ", 0},    {"   \t", 0}, {"abc", 0},  {"X", 0},      {"E5", 0},
      {"D", 0},     {".", 0},    {"-", 0},    {"+", 0},    {"-0", 0},     {"-000.000", 0},
      {"-0E5", 0},  {"0E99999999999999999999", 0},         {"-.E5", 0},
  };
  ExpectValues(cases);
}

// A digit anywhere the number rules take one, and only there.
TEST(NumberTextStartsWithNumber, TellsAZeroFromNoNumberAtAll) {
  // "..5" and "+-5" do contain a digit, but the second point or sign ends the number before
  // reaching it. "12abc" counts because the digits come before the end.
  const struct {
    std::string_view text;
    bool number;
  } cases[] = {
      {"0", true},     {" -0 ", true}, {"+ . 5", true}, {"12abc", true}, {"\n7", true},
      {"", false},     {"  ", false},  {"abc", false},  {"-", false},    {"-.", false},
      {"..5", false},  {"+-5", false}, {"E5", false},   {"%", false},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberText::StartsWithNumber(c.text), c.number) << c.text;
}

TEST(NumberTextParseValue, TooLargeForARealRaisesOverflowTooSmallGivesZero) {
  // The last text has an exponent that is in range by itself; its long row of digits pushes the
  // value past the largest double. The negative case raises the same code as the positive one.
  const std::string_view overflowing[] = {
      "1E400", "-1E400", "1E309", "1.7976931348623159E308", "1E99999999999999999999",
      "100000000000000000000000000000000000000E300",
  };
  for (std::string_view text : overflowing) {
    EXPECT_EQ(FailureOf([&] { NumberText::ParseValue(text); }), kOverflow) << text;
    EXPECT_EQ(NumberText::ReadValue(text).failure, kOverflow) << text;
  }

  // 2E-324 is less than half of the smallest double above zero, about 4.9E-324, and so rounds to
  // 0. ExpectValues also makes sure that "-1E-400" gives a plain 0 and not -0.
  const ValueCase cases[] = {
      {"1E-400", 0}, {"-1E-400", 0}, {"2E-324", 0}, {"1E-99999999999999999999", 0},
  };
  ExpectValues(cases);
}

TEST(NumberTextParseValue, OnlyEighteenSignificantDigitsCount) {
  // 9007199254740993 is 2^53 + 1, where doubles are 2 apart. With ".01" the 1 is the 18th digit,
  // still counts and lifts the value above the half, to ...994. In the 22-digit integer the last
  // four digits, 9012, become 0000.
  const ValueCase cases[] = {
      // 9007199254740993 lies halfway between two doubles. Counted to 18
      // digits, "...93.001" is that exact half and goes to the even one; the
      // 19th digit would put it above the half.
      {"9007199254740993.001", 9007199254740992.0},
      {"9007199254740993.0001", 9007199254740992.0},
      {"9007199254740993.01", 9007199254740994.0},
      {"9007199254740993", 9007199254740992.0},
      {"9007199254740995", 9007199254740996.0},
      // Uncounted digits are zeros that still move the point.
      {"1234567890123456789012", 1234567890123456780000.0},
      {"123456789012345678.999", 123456789012345678.0},
      // Leading zeros are not significant.
      {"0000000000000000000000000012", 12},
      {"0.000000000000000000000123456789012345678999", 1.23456789012345678e-22},
      {"3.14159265358979323846", 3.14159265358979323846},
  };
  ExpectValues(cases);
}

TEST(NumberTextParseValue, ExaminesAtMost255CharactersFromTheFirstNonBlank) {
  // Longer than the 255-character limit, so a reader that counted leading blanks would stop before
  // it saw the digit.
  const std::string blanks(300, ' ');
  auto spaces = [](std::size_t n) { return std::string(n, ' '); };
  // Owns its text, unlike ValueCase, because these texts are put together at run time.
  struct Case {
    std::string text;
    double value;
  };
  const Case cases[] = {
      // Blanks, tabs and line feeds in front don't count.
      {blanks + "7", 7},
      {std::string(100, '\t') + std::string(100, '\n') + "8", 8},
      // The "2" is character 255, then 256.
      {"1" + spaces(253) + "2", 12},
      {"1" + spaces(254) + "2", 1},
      {blanks + "1" + spaces(253) + "2", 12},
      // A carriage return in front is examined, and counts.
      {"\r1" + spaces(252) + "2", 12},
      {"\r1" + spaces(253) + "2", 1},
      // A type mark past the limit is never seen.
      {"32768" + spaces(250) + "%", 32768},
  };
  for (const Case& c : cases) {
    // The view points into `cases`, which outlives this loop, so the text stays valid during the
    // check.
    const ValueCase value{c.text, c.value};
    ExpectValues(&value, &value + 1);
  }
  // 5 digits, 249 blanks and the mark make 255 characters, so the "%" is the last one examined and
  // 32768 is too large for it. One more blank, as in the table above, and the same number is read
  // without failure.
  EXPECT_EQ(FailureOf([&] { NumberText::ParseValue("32768" + spaces(249) + "%"); }), kOverflow);
}

TEST(NumberTextParseValue, TypeMarksThatTheNumberSatisfies) {
  // "%" takes -32768 to 32767 and "&" takes -2147483648 to 2147483647. A mark counts only where
  // the number ends, with blanks allowed before it: in "1.2.%" the second point ends the number,
  // so the "%" behind it isn't applied, although 1.2 wouldn't satisfy it.
  const ValueCase cases[] = {
      {"3 %", 3},      {"3%", 3},         {"32767%", 32767},   {"-32768%", -32768},
      {"-0%", 0},      {"00032767%", 32767}, {"3 2 7 6 7%", 32767}, {"X%", 0},
      {"E%", 0},       {"-E%", 0},        {"12 x %", 12},      {"1.2.%", 1.2},
      {"2147483647&", 2147483647},        {"-2147483648&", -2147483648.0},
      {"40000 &", 40000},
  };
  ExpectValues(cases);
}

TEST(NumberTextParseValue, TypeMarksThatTheNumberDoesNotSatisfy) {
  struct Case {
    std::string_view text;
    FailureCode code;
  };
  // A point or an exponent letter rules out a mark by its mere presence, even when the value is
  // whole: "1.%" and "1E3%" are type mismatches, not 1 and 1000. Overflow is for numbers written
  // as plain integers that are too large. A mark with no digit before it is a mismatch, while "X%"
  // in the table above is 0, since the X has already ended the reading.
  const Case cases[] = {
      {"32768%", kOverflow},
      {"-32769%", kOverflow},
      {"99999%", kOverflow},
      {"3 2 7 6 8%", kOverflow},
      {"1000000000000000000000%", kOverflow},
      {"2147483648&", kOverflow},
      {"-2147483649&", kOverflow},
      {"1.5%", kTypeMismatch},
      {"1.%", kTypeMismatch},
      {"0.0%", kTypeMismatch},
      {".%", kTypeMismatch},
      {"1E3%", kTypeMismatch},
      {"1E%", kTypeMismatch},
      {"0D-1 %", kTypeMismatch},
      {"%", kTypeMismatch},
      {"  %", kTypeMismatch},
      {"-%", kTypeMismatch},
      {"+ %", kTypeMismatch},
      {"1.5&", kTypeMismatch},
      // No hexadecimal or octal reading: a leading "&" is a type mark after
      // no number at all.
      {"&", kTypeMismatch},
      {"&H1F", kTypeMismatch},
      {"&O17", kTypeMismatch},
      {"  &17", kTypeMismatch},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FailureOf([&] { NumberText::ParseValue(c.text); }), c.code) << '"' << c.text << '"';
    EXPECT_EQ(NumberText::ReadValue(c.text).failure, c.code) << '"' << c.text << '"';
  }
}

// ---- Rounding --------------------------------------------------------------

TEST(NumberTextRoundHalfEven, NearestWithExactHalvesToEven) {
  struct Case {
    double value;
    std::int32_t rounded;
  };
  // 0.49999999999999994 catches rounding by adding 0.5 and cutting off: that sum is 1.0 as a
  // double and would give 1. At the edges, 2147483646.5 and -2147483648.5 are halves whose even
  // neighbour is still in range.
  const Case cases[] = {
      {101.5, 102},  {102.5, 102}, {0.5, 0},     {1.5, 2},      {-2.5, -2},  {-0.5, 0},
      {-1.5, -2},    {0.4, 0},     {0.6, 1},     {-0.6, -1},    {7.0, 7},    {-0.0, 0},
      {0.49999999999999994, 0},    {-0.49999999999999994, 0},   {2.5000000000000004, 3},
      {2147483647.4, kMax32},      {2147483646.5, 2147483646},  {-2147483648.5, kMin32},
      {-2147483648.4, kMin32},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberText::RoundHalfEven(c.value), c.rounded) << c.value;
    EXPECT_EQ(NumberText::RoundedHalfEven(c.value), c.rounded) << c.value;
  }
}

TEST(NumberTextRoundHalfEven, OutOfRangeOrNotANumberRaisesOverflow) {
  // 2147483647.5 is a half whose even neighbour, 2147483648, is out of range, so the check has to
  // apply to the rounded result. NaN compares false with both bounds, so a test for "below the
  // minimum or above the maximum" alone would let it pass.
  const double values[] = {
      2147483647.5, 2147483648.0, -2147483648.6, -2147483649.0, 1e10, -1e300,
      std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
      std::nan(""),
  };
  for (double value : values) {
    EXPECT_EQ(FailureOf([&] { NumberText::RoundHalfEven(value); }), kOverflow) << value;
    EXPECT_EQ(NumberText::RoundedHalfEven(value), std::nullopt) << value;
  }
}

TEST(NumberTextRoundQuotientHalfEven, ExactIntegerQuotients) {
  struct Case {
    std::int64_t numerator;
    std::int64_t denominator;
    std::int32_t rounded;
  };
  // With kMax64 - 1 = 2 * (2^62 - 1) as denominator, the numerator 2^62 - 1 is an exact half and
  // goes to 0, and 2^62 lies just above it and goes to 1. Doubling a remainder of 2^62 to compare
  // it with the denominator would overflow 64 bits. The negative halves show that ties go to the
  // even neighbour there too: -5 / 2 is -2 and -7 / 2 is -4.
  const Case cases[] = {
      {5, 2, 2},     {7, 2, 4},     {-5, 2, -2},   {-7, 2, -4},  {-1, 2, 0},    {-3, 2, -2},
      {692, 3, 231}, {1, 3, 0},     {2, 3, 1},     {-2, 3, -1},  {0, 5, 0},     {9, 1, 9},
      {4294967293, 2, 2147483646},  {-4294967297, 2, kMin32},
      {kMax64, kMax64, 1},          {kMin64, kMax64, -1},
      {kMax64 / 2, kMax64 - 1, 0},  // an exact half with the largest denominators
      {kMax64 / 2 + 1, kMax64 - 1, 1},
      // 1000000.5 + 2^-40: a double quotient loses the 2^-40 and lands on the
      // half, which would go down to the even neighbour.
      {1099512177531813889, std::int64_t{1} << 40, 1000001},
      {1099512177531813888, std::int64_t{1} << 40, 1000000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NumberText::RoundQuotientHalfEven(c.numerator, c.denominator), c.rounded)
        << c.numerator << " / " << c.denominator;
}

TEST(NumberTextRoundQuotientHalfEven, OutOfRangeAndBadDenominators) {
  struct Case {
    std::int64_t numerator;
    std::int64_t denominator;
    FailureCode code;
  };
  // -4294967299 / 2 is -2147483649.5, out of range whichever way it rounds. A denominator of 0 or
  // below has a code of its own, so it can be told from a quotient that is too large.
  const Case cases[] = {
      {4294967295, 2, kOverflow},  // 2147483647.5 goes to the even 2147483648
      {-4294967299, 2, kOverflow},
      {kMax64, 1, kOverflow},
      {kMin64, 1, kOverflow},
      {1, 0, kIllegalFunctionCall},
      {1, -1, kIllegalFunctionCall},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FailureOf([&] { NumberText::RoundQuotientHalfEven(c.numerator, c.denominator); }), c.code)
        << c.numerator << " / " << c.denominator;
}

}  // namespace
