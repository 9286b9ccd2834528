/*
 * Matches a setting's value against the accepted names and gives each character set one name back,
 * so a value of "UTF8" is shown as "utf-8".
 */
#include "console_encoding.h"

#include <cstddef>
#include <optional>
#include <string_view>

#include "ascii_case.h"

namespace ConsoleEncoding {

using AsciiCase::IsNamed;

std::optional<Charset> CharsetNamed(std::string_view value) {
  if (IsNamed(value, "utf-8") || IsNamed(value, "utf8")) return Charset::kUtf8;
  if (IsNamed(value, "cp437")) return Charset::kCp437;
  return std::nullopt;
}

const char* CharsetName(Charset charset) { return charset == Charset::kUtf8 ? "utf-8" : "cp437"; }

}  // namespace ConsoleEncoding
