// Text from a file as a problem line quotes it: in double quotes, without
// the blanks and line ends around it, and cut after `shown` characters or
// at a line end inside it, so that the problem stays one line.
#pragma once

#include <string>
#include <string_view>

std::string QuotedExcerpt(std::string_view text, std::size_t shown = 20);

// `text` between double quotes, as it stands.
std::string InDoubleQuotes(std::string_view text);
