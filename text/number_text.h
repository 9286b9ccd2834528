// Numbers to text and back, exactly as the history file, the speed labels and
// the report's cells show them. Every function is pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "run_failure.h"

namespace NumberText {

// Sign position (blank or "-"), magnitude digits, one trailing blank:
// 0 -> " 0 ", -5 -> "-5 ". Free-format numbers written one after another
// stay apart through the trailing blank and the sign position.
std::string FormatFree(std::int32_t value);

// Sign position and magnitude digits, no trailing blank: 2400 -> " 2400".
std::string ToText(std::int32_t value);

// A report cell of at least `width` characters: the number right-aligned with
// blanks; a number text wider than the field is shown whole after a "%".
// A real is first turned into a whole number with halves away from zero.
std::string FormatField(std::int32_t value, int width);
std::string FormatField(double value, int width);

// The value of the number that `text` starts with (blanks inside are passed
// over, the first character that fits no number rule ends it). Raises
// RunFailure for a value too large for a double and for a "%" or "&" type
// mark that the number doesn't satisfy.
double ParseValue(std::string_view text);

// ParseValue without raising: the value, or the failure it would raise
// (none for a value), for a caller that only skips what it can't read and
// would pay for an exception each time.
struct ReadNumber {
  double value = 0.0;
  std::optional<FailureCode> failure;
};
ReadNumber ReadValue(std::string_view text);

// Whether the number that `text` starts with holds a digit: false for the
// texts that ParseValue reads as 0 for want of any number ("", "abc", "-.").
bool StartsWithNumber(std::string_view text);

// Nearest integer, exact halves to the even neighbour; RunFailure
// ("Overflow") when the result is out of range.
std::int32_t RoundHalfEven(double value);
// The same without raising: none where RoundHalfEven raises.
std::optional<std::int32_t> RoundedHalfEven(double value);

// numerator / denominator rounded half-to-even, computed exactly in integer
// arithmetic (a double quotient can't always represent an exact half).
// The denominator must be positive; RunFailure when out of 32-bit range.
std::int32_t RoundQuotientHalfEven(std::int64_t numerator, std::int64_t denominator);

}  // namespace NumberText
