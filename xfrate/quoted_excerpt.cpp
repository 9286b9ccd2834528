/*
 * Trims blanks, tabs and line ends, then quotes the first line up to `shown` characters, adding
 * "..." after a cut.
 */
#include "quoted_excerpt.h"

#include <algorithm>

std::string QuotedExcerpt(std::string_view text, std::size_t shown) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  text = first == std::string_view::npos ? std::string_view() : text.substr(first);
  // For blank text the search gives npos, and npos + 1 wraps to 0, which keeps the text empty.
  text = text.substr(0, text.find_last_not_of(" \t\r\n") + 1);
  const std::size_t cut = std::min(shown, text.find_first_of("\r\n"));
  if (cut >= text.size()) return "\"" + std::string(text) + "\"";
  return "\"" + std::string(text.substr(0, cut)) + "...\"";
}
