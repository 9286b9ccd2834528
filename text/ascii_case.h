// Names that a setting or an option takes in any case (UTF-8, utf-8):
// ASCII letters only, so that no locale changes what a name matches.
#pragma once

#include <cstddef>
#include <string_view>

namespace AsciiCase {

constexpr char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `value` is `name`, which is in lower case, in any case.
constexpr bool IsNamed(std::string_view value, std::string_view name) {
  if (value.size() != name.size()) return false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (Lower(value[i]) != name[i]) return false;
  }
  return true;
}

}  // namespace AsciiCase
