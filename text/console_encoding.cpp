#include "console_encoding.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace ConsoleEncoding {
namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// `name` is lower case.
bool NameIs(std::string_view value, std::string_view name) {
  if (value.size() != name.size()) return false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (AsciiLower(value[i]) != name[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<Charset> CharsetNamed(std::string_view value) {
  if (NameIs(value, "utf-8") || NameIs(value, "utf8")) return Charset::kUtf8;
  if (NameIs(value, "cp437")) return Charset::kCp437;
  return std::nullopt;
}

const char* CharsetName(Charset charset) { return charset == Charset::kUtf8 ? "utf-8" : "cp437"; }

}  // namespace ConsoleEncoding
