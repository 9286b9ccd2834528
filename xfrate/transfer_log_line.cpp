/*
 * Takes a line apart from both ends. The last three commas give code, errors and CPS; a walk
 * forward over the fields before the code then looks for a date with a time right after it, and
 * what precedes that date is the user. The text parts are views, so the caller's line has to
 * outlive them.
 */
#include "transfer_log_line.h"

#include <limits>

#include "logon_date.h"

namespace {

constexpr std::size_t kNone = std::string_view::npos;
constexpr std::uint32_t kMostErrors = 999999999;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr std::string_view kDateForm = "99-99-9999";
constexpr std::string_view kTimeForm = "99:99";

// Digits only, at least one: their value. One past `most` is `most` when
// `saturate`, else none.
std::optional<std::uint64_t> WholeNumber(std::string_view text, std::uint64_t most, bool saturate) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (!IsDigit(c)) return std::nullopt;
    // This can't overflow: value is at most `most` before the step, and both limits passed below
    // fit in 31 bits.
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > most) {
      if (!saturate) return std::nullopt;
      // Reading goes on after the cut, so a later stray character still refuses the text:
      // 99999999999 gives 999999999, 99999999999x gives none.
      value = most;
    }
  }
  return value;
}

// The field that starts at `start`: up to the next comma, or to `limit`.
std::string_view FieldAt(std::string_view line, std::size_t start, std::size_t limit) {
  const std::size_t comma = line.find(',', start);
  return line.substr(start, (comma == kNone || comma > limit ? limit : comma) - start);
}

}  // namespace

std::optional<TransferLogLine> ReadTransferLogLine(std::string_view line) {
  if (!StartsAsTransferLogLine(line)) return std::nullopt;
  constexpr std::size_t kFirstField = 4;  // after "(D),"
  // The last three fields: code, errors, CPS.
  const std::size_t cps_comma = line.rfind(',');
  if (cps_comma < kFirstField) return std::nullopt;
  const std::size_t errors_comma = line.rfind(',', cps_comma - 1);
  if (errors_comma < kFirstField) return std::nullopt;
  const std::size_t code_comma = line.rfind(',', errors_comma - 1);
  if (code_comma == kNone || code_comma < kFirstField) return std::nullopt;

  TransferLogLine transfer;
  transfer.direction = line[1];
  transfer.code = line.substr(code_comma + 1, errors_comma - code_comma - 1);
  const std::optional<std::uint64_t> errors =
      WholeNumber(line.substr(errors_comma + 1, cps_comma - errors_comma - 1), kMostErrors, true);
  const std::optional<std::uint64_t> cps =
      WholeNumber(line.substr(cps_comma + 1), std::numeric_limits<std::int32_t>::max(), false);
  if (transfer.code.empty() || !errors || !cps) return std::nullopt;
  transfer.errors = static_cast<std::uint32_t>(*errors);
  transfer.cps = static_cast<std::int32_t>(*cps);

  // The first date followed by a time, among the fields before the code.
  for (std::size_t start = kFirstField; start < code_comma;) {
    const std::string_view field = FieldAt(line, start, code_comma);
    const std::size_t next = start + field.size() + 1;
    // When the date is the last field before the code, `next` lies past code_comma, so a code that
    // looks like 21:05 isn't taken for the time.
    if (HasForm(field, kDateForm) && next <= code_comma && HasForm(FieldAt(line, next, code_comma), kTimeForm)) {
      // A date right after the direction means an empty user; without the test the length would
      // wrap around and take in the rest of the line.
      transfer.user = line.substr(kFirstField, start > kFirstField ? start - 1 - kFirstField : 0);
      transfer.date = field;
      return transfer;
    }
    start = next;
  }
  return std::nullopt;
}

// Reads up to index 9, so the date must have ten characters; the century at 6 and 7 is dropped.
std::array<char, 8> ShortDate(std::string_view date) {
  return {date[0], date[1], date[2], date[3], date[4], date[5], date[8], date[9]};
}
