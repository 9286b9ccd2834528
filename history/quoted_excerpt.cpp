#include "quoted_excerpt.h"

#include <algorithm>

std::string QuotedExcerpt(std::string_view text, std::size_t shown) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  text = first == std::string_view::npos ? std::string_view() : text.substr(first);
  text = text.substr(0, text.find_last_not_of(" \t\r\n") + 1);
  const std::size_t cut = std::min(shown, text.find_first_of("\r\n"));
  if (cut >= text.size()) return InDoubleQuotes(text);
  return InDoubleQuotes(std::string(text.substr(0, cut)) + "...");
}

// Built by appending: GCC 12 at -O3 takes a quote put in front of a string
// for an overlapping copy (a false -Wrestrict).
std::string InDoubleQuotes(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '"';
  quoted += text;
  quoted += '"';
  return quoted;
}
