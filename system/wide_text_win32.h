// Windows names its files and its environment in UTF-16; the tools work in
// UTF-8 (the board's names, the messages). The conversions between the two,
// for the Windows files of the seam only.
#pragma once

#include <string>
#include <string_view>

namespace WideText {

// Unpaired surrogates and invalid bytes become U+FFFD, as Windows' own
// conversion does.
std::string ToUtf8(std::wstring_view wide);
std::wstring FromUtf8(std::string_view utf8);

}  // namespace WideText
