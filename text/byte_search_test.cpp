#include "byte_search.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Search = const char* (*)(const char*, const char*, char, char);
constexpr Search kSearches[] = {ByteSearch::FindEither,
                                ByteSearch::FindEitherSeldom,
                                ByteSearch::FindEitherSeldomWithoutAvx2,
                                ByteSearch::FindEitherBitApart,
                                ByteSearch::FindEitherBitApartWithoutAvx2,
                                ByteSearch::FindEitherByMemchr};

// Every place of the hit relative to the 32-, 64- and 128-byte steps and the
// tail, and to memchr's windows (64 bytes, then 128), for either byte, in
// ranges of every length up to a few steps.
TEST(ByteSearchTest, FindsTheFirstOfEitherByteAnywhere) {
  for (Search search : kSearches) {
    for (std::size_t length = 0; length <= 280; ++length) {
      const std::string blanks(length, ' ');
      EXPECT_EQ(search(blanks.data(), blanks.data() + length, '-', '='), blanks.data() + length);
      for (std::size_t at = 0; at < length; ++at) {
        for (char hit : {'-', '='}) {
          std::string text = blanks;
          text[at] = hit;
          if (at + 1 < length) text[length - 1] = hit == '-' ? '=' : '-';  // a later hit of the other byte
          EXPECT_EQ(search(text.data(), text.data() + length, '-', '='), text.data() + at)
              << "length " << length << ", " << hit << " at " << at;
        }
      }
    }
  }
}

TEST(ByteSearchTest, StaysWithinTheRange) {
  for (Search search : kSearches) {
    const std::string text = "ab=cd-ef";
    const char* data = text.data();
    EXPECT_EQ(search(data, data + 2, '-', '='), data + 2);  // the "=" lies past the range
    EXPECT_EQ(search(data + 3, data + 8, '-', '='), data + 5);
    EXPECT_EQ(search(data + 8, data + 8, '-', '='), data + 8);
    if (search == ByteSearch::FindEitherBitApart || search == ByteSearch::FindEitherBitApartWithoutAvx2)
      continue;  // NUL and Ctrl-Z differ in more bits than one
    const std::string nul_and_mark("x\0y\x1A", 4);
    EXPECT_EQ(search(nul_and_mark.data(), nul_and_mark.data() + 4, '\x1A', '\0'), nul_and_mark.data() + 1);
  }
}

// Only the two bytes are found, not the others that the bit apart makes
// one of them, nor the byte with the bit cleared: "-" and "=" in a range
// of every other byte, placed in every step and the tail.
TEST(ByteSearchTest, BitApartFindsOnlyItsTwoBytes) {
  std::string others;
  for (int byte = 0; byte < 256; ++byte) {
    if (byte != '-' && byte != '=') others.push_back(static_cast<char>(byte));
  }
  const char* const end = others.data() + others.size();
  for (Search search : {ByteSearch::FindEitherBitApart, ByteSearch::FindEitherBitApartWithoutAvx2}) {
    EXPECT_EQ(search(others.data(), end, '-', '='), end);
    for (std::size_t at : {std::size_t{0}, std::size_t{17}, std::size_t{40}, std::size_t{100}, others.size() - 3}) {
      for (char hit : {'-', '='}) {
        std::string text = others;
        text.insert(at, 1, hit);
        EXPECT_EQ(search(text.data(), text.data() + text.size(), '-', '='), text.data() + at);
      }
    }
  }
}

// The short search: every place of the hit relative to its loads, the
// overlapping last one, and the bytes shorter than a load.
TEST(ByteSearchTest, FindInShortFindsTheFirstHitAnywhere) {
  for (std::size_t length = 0; length <= 80; ++length) {
    const std::string blanks(length, ' ');
    EXPECT_EQ(ByteSearch::FindInShort(blanks.data(), blanks.data() + length, '='), blanks.data() + length);
    for (std::size_t at = 0; at < length; ++at) {
      std::string text = blanks;
      text[at] = '=';
      text[length - 1] = '=';  // a later hit too, where there is room
      EXPECT_EQ(ByteSearch::FindInShort(text.data(), text.data() + length, '='), text.data() + at)
          << "length " << length << ", at " << at;
    }
  }
  const std::string text = "ab=cd";
  EXPECT_EQ(ByteSearch::FindInShort(text.data(), text.data() + 2, '='), text.data() + 2);  // past the range
}

constexpr Search kBackwardSearches[] = {ByteSearch::FindLastEither, ByteSearch::FindLastEitherByMemrchr};

// The same from the other end: the last hit, at every place relative to
// the 16-byte steps and the head, and to memrchr's windows, with an earlier
// hit of the other byte.
TEST(ByteSearchTest, FindsTheLastOfEitherByteAnywhere) {
  for (Search search : kBackwardSearches) {
    for (std::size_t length = 0; length <= 280; ++length) {
      const std::string blanks(length, ' ');
      EXPECT_EQ(search(blanks.data(), blanks.data() + length, '\r', '\n'), nullptr);
      for (std::size_t at = 0; at < length; ++at) {
        for (char hit : {'\r', '\n'}) {
          std::string text = blanks;
          text[at] = hit;
          if (at > 0) text[0] = hit == '\r' ? '\n' : '\r';
          EXPECT_EQ(search(text.data(), text.data() + length, '\r', '\n'), text.data() + at)
              << "length " << length << ", " << int{hit} << " at " << at;
        }
      }
    }
    const std::string text = "a\rb\nc";
    EXPECT_EQ(search(text.data() + 2, text.data() + 3, '\r', '\n'), nullptr);  // the line ends lie outside
    EXPECT_EQ(search(text.data(), text.data() + 3, '\r', '\n'), text.data() + 1);
  }
}

}  // namespace
