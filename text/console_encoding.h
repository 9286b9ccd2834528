// How the console's text is encoded, apart from where it goes: code page
// 437 as it is with CR LF line ends (a bulletin file the board shows its
// callers), or UTF-8 with LF (a modern terminal); the control sequences the
// tools send; the character sets XFRATE_CHARSET names; and the fixed
// buffers that collect the bytes for the console device, which never split
// a character's UTF-8 bytes between two writes.
#pragma once

#include <cstddef>
#include <cstring>
#include <optional>
#include <string_view>

#include "cp437.h"

namespace ConsoleEncoding {

enum class Charset { kUtf8, kCp437 };

// Every control sequence the tools send to a terminal.
inline constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";  // cursor home, erase display
inline constexpr std::string_view kBell = "\a";
inline constexpr std::string_view kLineEndUtf8 = "\n";
inline constexpr std::string_view kLineEndCp437 = "\r\n";

inline std::string_view LineEnd(Charset charset) { return charset == Charset::kUtf8 ? kLineEndUtf8 : kLineEndCp437; }

// The character set that a setting names, in any case: "utf-8" or "utf8",
// "cp437"; none for any other value, the empty one too.
std::optional<Charset> CharsetNamed(std::string_view value);
const char* CharsetName(Charset charset);

// Bytes collected for one write to the device. Plain data, so that a flush
// at exit finds them intact whatever the order of static destruction.
template <std::size_t kSize>
struct Buffer {
  std::size_t used = 0;
  char bytes[kSize];
};

// Appends `bytes` up to the brim, calling `flush` (which empties the
// buffer) whenever it is full.
template <std::size_t kSize, typename Flush>
void Append(Buffer<kSize>& buffer, std::string_view bytes, Flush&& flush) {
  while (!bytes.empty()) {
    if (buffer.used == kSize) flush();
    const std::size_t room = kSize - buffer.used;
    const std::size_t n = bytes.size() < room ? bytes.size() : room;
    std::memcpy(buffer.bytes + buffer.used, bytes.data(), n);
    buffer.used += n;
    bytes.remove_prefix(n);
  }
}

// Appends code page 437 text as `charset` has it. In UTF-8 each character
// goes whole: `flush` first when its bytes don't fit.
template <std::size_t kSize, typename Flush>
void AppendText(Buffer<kSize>& buffer, std::string_view cp437_text, Charset charset, Flush&& flush) {
  if (charset == Charset::kCp437) {
    Append(buffer, cp437_text, flush);
    return;
  }
  for (char c : cp437_text) {
    const std::string_view form = Cp437::ToUtf8(static_cast<unsigned char>(c));
    if (kSize - buffer.used < form.size()) flush();
    std::memcpy(buffer.bytes + buffer.used, form.data(), form.size());
    buffer.used += form.size();
  }
}

}  // namespace ConsoleEncoding
