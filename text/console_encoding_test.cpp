#include "console_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using ConsoleEncoding::Charset;

// The writes a five-byte buffer hands the device for one text, and what is
// left in it.
struct Writes {
  std::vector<std::string> flushed;
  std::string left;
};

Writes Through(std::string_view cp437_text, Charset charset) {
  ConsoleEncoding::Buffer<5> buffer;
  Writes writes;
  auto flush = [&] {
    writes.flushed.emplace_back(buffer.bytes, buffer.used);
    buffer.used = 0;
  };
  ConsoleEncoding::AppendText(buffer, cp437_text, charset, flush);
  writes.left.assign(buffer.bytes, buffer.used);
  return writes;
}

// Code page 437 fills each write to the brim; UTF-8 ends a write early
// rather than split a character (\x82 is e acute, 2 bytes; \xc9 a box
// corner, 3).
TEST(ConsoleEncoding, WritesFillTheBufferButSplitNoCharacter) {
  const struct Case {
    const char* name;
    std::string_view text;
    Charset charset;
    std::vector<std::string> flushed;
    std::string left;
  } cases[] = {
      {"cp437 to the brim", "Caf\x82 au lait", Charset::kCp437, {"Caf\x82 ", "au la"}, "it"},
      {"utf-8 a character that doesn't fit", "Ca\x82\xc9", Charset::kUtf8, {"Ca\xc3\xa9"}, "\xe2\x95\x94"},
      {"utf-8 one byte short", "abcd\x82", Charset::kUtf8, {"abcd"}, "\xc3\xa9"},
      {"utf-8 exactly full", "Caf\x82", Charset::kUtf8, {}, "Caf\xc3\xa9"},
      {"nothing", "", Charset::kUtf8, {}, ""},
  };
  for (const Case& c : cases) {
    const Writes writes = Through(c.text, c.charset);
    EXPECT_EQ(writes.flushed, c.flushed) << c.name;
    EXPECT_EQ(writes.left, c.left) << c.name;
  }
}

TEST(ConsoleEncoding, CharsetNamesInAnyCase) {
  const struct Case {
    std::string_view value;
    std::optional<Charset> charset;
  } cases[] = {
      {"utf-8", Charset::kUtf8}, {"UTF8", Charset::kUtf8}, {"Cp437", Charset::kCp437},
      {"", std::nullopt},        {"latin1", std::nullopt}, {"utf-8 ", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ConsoleEncoding::CharsetNamed(c.value), c.charset) << '"' << c.value << '"';
  EXPECT_EQ(ConsoleEncoding::LineEnd(Charset::kUtf8), "\n");
  EXPECT_EQ(ConsoleEncoding::LineEnd(Charset::kCp437), "\r\n");
}

}  // namespace
