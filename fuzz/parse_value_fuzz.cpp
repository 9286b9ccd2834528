// The number at the start of arbitrary text, as the scanner reads speeds,
// rates and error counts from caller-log lines. Besides not crashing:
// the value is finite and never -0; blanks inside the examined text and a
// comma after it change nothing; rounding agrees with the value; and the
// number texts the tools write read back as the numbers they came from.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "number_text.h"

using FuzzSupport::Check;

namespace {

struct Parsed {
  bool failed = false;
  double value = 0;
  bool operator==(const Parsed& other) const {
    return failed == other.failed && (failed || value == other.value);
  }
};

Parsed Parse(std::string_view text) {
  try {
    return {false, NumberText::ParseValue(text)};
  } catch (const RunFailure&) {
    return {true, 0};
  }
}

void CheckValue(const Parsed& parsed) {
  if (parsed.failed) return;
  Check(std::isfinite(parsed.value), "ParseValue gave a value that is not finite");
  Check(parsed.value != 0 || !std::signbit(parsed.value), "ParseValue gave -0");
  try {
    std::int32_t rounded = NumberText::RoundHalfEven(parsed.value);
    double distance = std::fabs(static_cast<double>(rounded) - parsed.value);
    Check(distance <= 0.5, "RoundHalfEven is more than a half away");
    Check(distance < 0.5 || rounded % 2 == 0, "RoundHalfEven took a half to the odd side");
  } catch (const RunFailure&) {
    Check(parsed.value >= 2147483647.5 || parsed.value < -2147483648.5,
          "RoundHalfEven failed on a value in range");
  }
}

void CheckRoundTrips(std::int32_t value) {
  auto exact = [value](std::string_view text, const char* what) {
    Parsed parsed = Parse(text);
    Check(!parsed.failed && parsed.value == static_cast<double>(value), what);
  };
  exact(NumberText::FormatFree(value), "FormatFree does not read back");
  exact(NumberText::ToText(value), "ToText does not read back");
  for (int width : {4, 5}) {
    std::string cell = NumberText::FormatField(value, width);
    if (cell[0] != '%') exact(cell, "FormatField does not read back");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Parsed parsed = Parse(text);
  CheckValue(parsed);

  // A comma ends any number, so one more at the end changes nothing.
  Check(Parse(std::string(text) + ",") == parsed, "a comma after the text changed the value");

  // Blanks are passed over anywhere in the number; short texts are examined
  // whole even with one more blank, so inserting one changes nothing.
  if (size >= 1 && size <= 200) {
    std::size_t at = 1 + data[0] % size;
    std::string spaced(text.substr(0, at));
    spaced += ' ';
    spaced += text.substr(at);
    Check(Parse(spaced) == parsed, "a blank inside the text changed the value");
  }

  if (size >= 4) {
    std::int32_t value;
    std::memcpy(&value, data, sizeof value);
    CheckRoundTrips(value);
  }
  return 0;
}
