#include "colour_codes.h"

#include <array>
#include <cstddef>

#include "ascii_case.h"

namespace ColourCodes {
namespace {

struct Codes {
  std::string_view ansi;
  std::string_view atx;
};

// By Tint, kPlain first. Bright colours where a dark one would be dim on
// CGA (blue is left out for that reason); the rules stay dark, so the text
// stands out from the box.
constexpr std::array<Codes, 7> kScheme = {{
    {"", ""},
    {"\x1b[0;1;36m", "@X0B"},  // title: bright cyan
    {"\x1b[0;36m", "@X03"},    // rules: cyan
    {"\x1b[0;1;37m", "@X0F"},  // heads: white
    {"\x1b[0;1;33m", "@X0E"},  // letters: yellow
    {"\x1b[0;1;32m", "@X0A"},  // leaders: bright green
    {"\x1b[0;1;35m", "@X0D"},  // averages: bright magenta
}};

static_assert(kScheme.size() == static_cast<std::size_t>(Tint::kAverages) + 1, "a code for every tint");

constexpr Codes kReset = {"\x1b[0m", "@X07"};

std::string_view InMode(Mode mode, const Codes& codes) {
  switch (mode) {
    case Mode::kAnsi:
      return codes.ansi;
    case Mode::kAtx:
      return codes.atx;
    case Mode::kNone:
      break;
  }
  return {};
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

bool StartsAtxCode(std::string_view text, std::size_t at) {
  return at + 3 < text.size() && text[at] == '@' && (text[at + 1] == 'X' || text[at + 1] == 'x') &&
         IsHexDigit(text[at + 2]) && IsHexDigit(text[at + 3]);
}

}  // namespace

std::optional<Mode> ModeNamed(std::string_view value) {
  if (AsciiCase::IsNamed(value, "none")) return Mode::kNone;
  if (AsciiCase::IsNamed(value, "ansi")) return Mode::kAnsi;
  if (AsciiCase::IsNamed(value, "atx")) return Mode::kAtx;
  return std::nullopt;
}

std::string_view StartCode(Mode mode, Tint tint) { return InMode(mode, kScheme[static_cast<std::size_t>(tint)]); }

std::string_view ResetCode(Mode mode) { return InMode(mode, kReset); }

std::string Neutralised(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    shown += text[at];
    if (StartsAtxCode(text, at)) shown += ' ';
  }
  return shown;
}

void AppendWithoutEscape(std::string& out, std::string_view text) {
  for (const char c : text) out += c == '\x1b' ? '?' : c;
}

}  // namespace ColourCodes
