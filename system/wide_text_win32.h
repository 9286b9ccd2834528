// Windows names its files and its environment in UTF-16; the tools work in
// UTF-8 (the board's names, the messages). The conversions between the two,
// for the Windows files of the seam only.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace WideText {

// Unpaired surrogates and invalid bytes become U+FFFD, as Windows' own
// conversion does.
std::string ToUtf8(std::wstring_view wide);
std::wstring FromUtf8(std::string_view utf8);

// Asks with a buffer that grows to what Windows says it needs: `get` takes a
// size in characters and returns the length, or the size needed with its
// terminator when the buffer was too small, or 0.
template <typename Get>
std::optional<std::wstring> AskGrowing(Get get) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = get(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::nullopt;
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(length);
  }
}

}  // namespace WideText
