#include "number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "run_failure.h"

namespace NumberText {
namespace {

std::uint32_t Magnitude(std::int32_t value) {
  // Through unsigned arithmetic so that -2147483648 has a magnitude too.
  const auto bits = static_cast<std::uint32_t>(value);
  return value < 0 ? 0u - bits : bits;
}

// Writes the decimal digits of `magnitude` backwards, ending just before
// `end`; returns where they start.
char* PutDigitsBefore(std::uint32_t magnitude, char* end) {
  do {
    *--end = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  return end;
}

// Right-aligned in `width` blanks, or whole after a "%" when it doesn't fit.
std::string Cell(std::string_view number, int width) {
  if (width >= 0 && number.size() <= static_cast<std::size_t>(width)) {
    std::string cell(static_cast<std::size_t>(width) - number.size(), ' ');
    cell += number;
    return cell;
  }
  std::string cell = "%";
  cell += number;
  return cell;
}

// Digits of the whole number that a positive finite real shows as: first 16
// significant digits, the 17th digit of the exact expansion rounding the 16th
// half upwards, then the integer part with halves away from zero.
std::string WholeNumberDigits(double magnitude) {
  // Every double has an exact decimal expansion of at most 767 significant
  // digits, so at this precision nothing is rounded and the 17th digit is
  // the true one (a 17-digit printout would round it).
  char text[800];
  const auto printed =
      std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, 780);
  const char* printedEnd = printed.ptr;
  const char* e = std::find(static_cast<const char*>(text), printedEnd, 'e');

  int digits[17] = {};
  int count = 0;
  for (const char* p = text; p != e && count < 17; ++p) {
    if (*p >= '0' && *p <= '9') digits[count++] = *p - '0';
  }
  int exponent = 0;
  std::from_chars(e + (e[1] == '+' ? 2 : 1), printedEnd, exponent);

  if (digits[16] >= 5) {
    int i = 15;
    while (i >= 0 && digits[i] == 9) digits[i--] = 0;
    if (i >= 0) {
      ++digits[i];
    } else {
      digits[0] = 1;
      ++exponent;
    }
  }

  // The point stands after digit number `exponent` (counted from 0). A double
  // has at most 309 integer digits; one place in front takes a carry.
  auto digitAt = [&](int i) { return i >= 0 && i < 16 ? digits[i] : 0; };
  char whole[312];
  char* start = whole + 1;
  char* end = start;
  for (int i = 0; i <= exponent; ++i) *end++ = static_cast<char>('0' + digitAt(i));
  if (digitAt(exponent + 1) >= 5) {  // halves away from zero, with carry
    char* p = end;
    while (p != start && p[-1] == '9') *--p = '0';
    if (p != start) {
      ++p[-1];
    } else {
      *--start = '1';
    }
  }
  if (start == end) *end++ = '0';
  return std::string(start, end);
}

// ---- Reading a number ------------------------------------------------------

constexpr std::ptrdiff_t kExaminedLimit = 255;
constexpr int kCountedDigits = 18;
// Far beyond any exponent that leaves a finite non-zero double, small enough
// that adding the point's shift can't overflow an int.
constexpr int kExponentCap = 100000;

bool IsPassedOver(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSign(char c) { return c == '+' || c == '-'; }
bool IsExponentLetter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

// What the characters of a number came to. The value is
// mantissa * 10^(scale + exponent), negated when `negative`.
struct NumberScan {
  std::uint64_t mantissa = 0;  // the counted significant digits (at most 18)
  int counted = 0;
  int scale = 0;               // from the point and from digits past the 18th
  int exponent = 0;            // as written, capped at kExponentCap
  bool negative = false;
  bool hasDigit = false;
  bool hasPoint = false;
  bool hasExponentLetter = false;
  char mark = '\0';            // first character after the number; '\0' if none
};

void AddMantissaDigit(NumberScan& scan, int digit) {
  scan.hasDigit = true;
  if (scan.counted == 0 && digit == 0) {  // a leading zero only moves the point
    if (scan.hasPoint) --scan.scale;
  } else if (scan.counted < kCountedDigits) {
    scan.mantissa = scan.mantissa * 10 + static_cast<std::uint64_t>(digit);
    ++scan.counted;
    if (scan.hasPoint) --scan.scale;
  } else if (!scan.hasPoint) {
    ++scan.scale;  // an uncounted digit reads as 0 but still stands in front of the point
  }
}

NumberScan ScanNumber(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  // The examined characters are counted from the first that isn't one of these
  // three (a carriage return there is examined, and then passed over).
  while (p != end && (*p == ' ' || *p == '\t' || *p == '\n')) ++p;
  if (end - p > kExaminedLimit) end = p + kExaminedLimit;
  auto passOver = [&] {
    while (p != end && IsPassedOver(*p)) ++p;
  };

  NumberScan scan;
  passOver();
  if (p != end && IsSign(*p)) scan.negative = *p++ == '-';
  for (passOver(); p != end; ++p, passOver()) {
    if (IsDigit(*p)) {
      AddMantissaDigit(scan, *p - '0');
    } else if (*p == '.' && !scan.hasPoint) {
      scan.hasPoint = true;
    } else {
      break;
    }
  }
  // An exponent letter belongs to the number only after a mantissa digit: a
  // text that starts with a letter ("E5", "D") is a letter first, so "E%"
  // gives 0 like any other letter before "%".
  if (p != end && scan.hasDigit && IsExponentLetter(*p)) {
    scan.hasExponentLetter = true;
    ++p;
    passOver();
    bool negativeExponent = false;
    if (p != end && IsSign(*p)) negativeExponent = *p++ == '-';
    for (passOver(); p != end && IsDigit(*p); ++p, passOver())
      scan.exponent = std::min(scan.exponent * 10 + (*p - '0'), kExponentCap);
    if (negativeExponent) scan.exponent = -scan.exponent;
  }
  scan.mark = p != end ? *p : '\0';
  return scan;
}

// The value of a number followed by the type mark "%" or "&": a whole number
// with at least one digit, no point and no exponent, within the mark's range.
ReadNumber MarkedWholeNumber(const NumberScan& scan, std::uint64_t largestPositive) {
  if (!scan.hasDigit || scan.hasPoint || scan.hasExponentLetter) return {0.0, FailureCode::kTypeMismatch};
  const std::uint64_t limit = largestPositive + (scan.negative ? 1 : 0);
  // A positive scale means more than 18 significant digits: far out of range.
  if (scan.scale > 0 || scan.mantissa > limit) return {0.0, FailureCode::kOverflow};
  const auto magnitude = static_cast<double>(scan.mantissa);
  return {scan.negative && scan.mantissa != 0 ? -magnitude : magnitude, {}};
}

// mantissa * 10^power, correctly rounded; mantissa is not 0. Infinite when
// too large for a double.
double ScaledMagnitude(std::uint64_t mantissa, int power) {
  // Exact operands and one IEEE operation give the correctly rounded result:
  // the common case of a few plain digits never reaches strtod.
  static constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr int kLargestExactPower = 22;
  constexpr std::uint64_t kLargestExactMantissa = std::uint64_t{1} << 53;
  if (mantissa <= kLargestExactMantissa && power >= -kLargestExactPower &&
      power <= kLargestExactPower) {
    const auto m = static_cast<double>(mantissa);
    if (power >= 0) return m * kExactPowers[power];
    return m / kExactPowers[-power];
  }
  // 1 <= mantissa < 10^18: beyond these the result is surely infinite or 0.
  if (power > 400) return std::numeric_limits<double>::infinity();
  if (power < -400) return 0.0;

  // "<digits>e<power>" has no radix character, so the locale doesn't matter.
  char text[48];
  char* p = std::to_chars(text, text + 24, mantissa).ptr;
  *p++ = 'e';
  p = std::to_chars(p, text + sizeof text - 1, power).ptr;
  *p = '\0';
  return std::strtod(text, nullptr);
}

// Nearest integer as a double, exact halves to the even neighbour; `value`
// is finite.
double NearestHalfEven(double value) {
  // On the magnitude, where magnitude - floor(magnitude) is exact.
  const double magnitude = std::fabs(value);
  const double below = std::floor(magnitude);
  const double fraction = magnitude - below;
  double nearest = below;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0)) nearest = below + 1.0;
  return value < 0 ? -nearest : nearest;
}

}  // namespace

std::string ToText(std::int32_t value) {
  char text[12];
  char* end = text + sizeof text;
  char* start = PutDigitsBefore(Magnitude(value), end);
  *--start = value < 0 ? '-' : ' ';
  return std::string(start, end);
}

std::string FormatFree(std::int32_t value) {
  std::string text = ToText(value);
  text.push_back(' ');
  return text;
}

std::string FormatField(std::int32_t value, int width) {
  char text[11];
  char* end = text + sizeof text;
  char* start = PutDigitsBefore(Magnitude(value), end);
  if (value < 0) *--start = '-';
  return Cell(std::string_view(start, static_cast<std::size_t>(end - start)), width);
}

std::string FormatField(double value, int width) {
  // No report value is ever non-finite; should one arrive, the cell shows the
  // overflow mark alone and keeps its width.
  if (!std::isfinite(value)) return Cell("%", width);
  std::string number = value < 0 ? "-" : "";
  number += value == 0 ? std::string("0") : WholeNumberDigits(std::fabs(value));
  return Cell(number, width);
}

ReadNumber ReadValue(std::string_view text) {
  const NumberScan scan = ScanNumber(text);
  if (scan.mark == '%') return MarkedWholeNumber(scan, 32767);
  if (scan.mark == '&') return MarkedWholeNumber(scan, 2147483647);
  // "#" and "!" marks fit every number and change nothing.
  if (scan.mantissa == 0) return {0.0, {}};  // never -0
  const double magnitude = ScaledMagnitude(scan.mantissa, scan.scale + scan.exponent);
  if (std::isinf(magnitude)) return {0.0, FailureCode::kOverflow};
  if (magnitude == 0.0) return {0.0, {}};  // underflow, never -0
  return {scan.negative ? -magnitude : magnitude, {}};
}

double ParseValue(std::string_view text) {
  const ReadNumber number = ReadValue(text);
  if (number.failure) RaiseFailure(*number.failure);
  return number.value;
}

bool StartsWithNumber(std::string_view text) { return ScanNumber(text).hasDigit; }

std::optional<std::int32_t> RoundedHalfEven(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const double nearest = NearestHalfEven(value);
  if (nearest < -2147483648.0 || nearest > 2147483647.0) return std::nullopt;
  return static_cast<std::int32_t>(nearest);
}

std::int32_t RoundHalfEven(double value) {
  const std::optional<std::int32_t> rounded = RoundedHalfEven(value);
  if (!rounded) RaiseFailure(FailureCode::kOverflow);
  return *rounded;
}

std::int32_t RoundQuotientHalfEven(std::int64_t numerator, std::int64_t denominator) {
  if (denominator <= 0) RaiseFailure(FailureCode::kIllegalFunctionCall);
  std::int64_t quotient = numerator / denominator;  // towards zero
  const std::int64_t remainder = numerator % denominator;
  // |remainder| < denominator, so neither side of the comparison overflows.
  const std::int64_t rest = remainder < 0 ? -remainder : remainder;
  const std::int64_t other = denominator - rest;
  if (rest > other || (rest == other && quotient % 2 != 0)) quotient += numerator < 0 ? -1 : 1;
  if (quotient < std::numeric_limits<std::int32_t>::min() ||
      quotient > std::numeric_limits<std::int32_t>::max())
    RaiseFailure(FailureCode::kOverflow);
  return static_cast<std::int32_t>(quotient);
}

}  // namespace NumberText
