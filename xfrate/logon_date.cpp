/*
 * Checks a date's shape character by character, then reads its digits by position and packs year,
 * month and day into one comparable number.
 */
#include "logon_date.h"

namespace {

constexpr std::string_view kDateForm = "99-99-99";  // 9 a digit

// The two digits at `at`.
int TwoDigits(std::string_view text, std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); }

}  // namespace

bool HasForm(std::string_view text, std::string_view form) {
  if (text.size() != form.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (form[i] == '9' ? !digit : text[i] != form[i]) return false;
  }
  return true;
}

std::optional<int> LogonDateOrder(std::string_view date) {
  // TwoDigits indexes without a bounds check, so the form must be tested first.
  if (!HasForm(date, kDateForm)) return std::nullopt;
  const int month = TwoDigits(date, 0);
  const int day = TwoDigits(date, 3);
  const int year = TwoDigits(date, 6);
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  // 03-14-25 gives 2025 * 10000 + 300 + 14 = 20250314.
  return ((year >= 80 ? 1900 : 2000) + year) * 10000 + month * 100 + day;
}
