#include "line_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Build = void (*)(const char*, std::size_t, const LineIndex::Anchors&, std::size_t, const LineIndex::Carry&,
                       LineIndex::Index&);
constexpr Build kBuilds[] = {LineIndex::Build, LineIndex::BuildWithoutAvx2, LineIndex::BuildByteByByte};

constexpr std::size_t kLongestText = 130;  // short, so that small blocks hold longer lines

// Up to three places and two pairs, the first `places` and `pairs` of them;
// the first place takes either of two bytes.
LineIndex::Anchors TestAnchors(std::size_t places = 3, std::size_t pairs = 2) {
  LineIndex::Anchors anchors;
  anchors.at_place[0] = {'-', 2, ')'};
  anchors.at_place[1] = {'\xEF', 0};
  anchors.at_place[2] = {'(', 3};
  anchors.pair_count = 2;
  anchors.pairs[0] = {'E', '='};
  anchors.pairs[1] = {'(', 'D'};
  anchors.has_seldom = true;
  anchors.seldom = '\xBB';
  anchors.at_place_count = places;
  anchors.pair_count = pairs;
  return anchors;
}

// The index spelt out a byte at a time, by the rules the header gives.
struct Model {
  std::size_t size = 0;
  bool stopped = false;
  std::size_t first_nul = 0;
  std::vector<bool> line_end;  // CR or LF
  std::vector<bool> end;       // a line end that is no partner
  std::vector<std::uint32_t> candidates;
  LineIndex::Carry after;
};

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

Model ModelOf(std::string_view block, const LineIndex::Anchors& anchors, const LineIndex::Carry& carry) {
  Model model;
  model.size = std::min(block.find('\x1A'), block.size());
  model.stopped = model.size < block.size();
  model.first_nul = std::min(block.find('\0'), model.size);
  const std::string_view text = block.substr(0, model.size);
  model.line_end.assign(text.size(), false);
  model.end.assign(text.size(), false);
  char open = carry.open_line_end;
  std::size_t line_from = 0;
  std::vector<bool> candidate(text.size(), false);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool starts_text = !IsLineEnd(c) && (i == 0 ? carry.line_start : IsLineEnd(text[i - 1]));
    if (starts_text) {
      for (std::size_t k = 0; k < anchors.at_place_count; ++k) {
        const LineIndex::ByteAtPlace& anchor = anchors.at_place[k];
        const std::size_t at = i + anchor.place;
        if (at < text.size() && (text[at] == anchor.byte || (anchor.also != 0 && text[at] == anchor.also))) {
          candidate[at] = true;
        }
      }
    }
    for (std::size_t k = 0; k < anchors.pair_count; ++k) {
      const LineIndex::BytePair& pair = anchors.pairs[k];
      if (i > 0 && text[i - 1] == pair.first && c == pair.second) candidate[i] = true;
    }
    if (anchors.has_seldom && c == anchors.seldom) candidate[i] = true;
    if (IsLineEnd(c)) {
      model.line_end[i] = true;
      const bool partner = open != 0 && open != c;
      model.end[i] = !partner;
      open = partner ? '\0' : c;
      if (!partner && i - line_from > kLongestText) candidate[i] = true;
      line_from = i + 1;
    } else {
      open = 0;
    }
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (candidate[i]) model.candidates.push_back(static_cast<std::uint32_t>(i));
  }
  model.after = text.empty() ? carry : LineIndex::Carry{IsLineEnd(text.back()), open};
  return model;
}

std::uint64_t ModelLinesBefore(const Model& model, std::size_t at) {
  return static_cast<std::uint64_t>(std::count(model.end.begin(), model.end.begin() + static_cast<long>(at), true));
}

// The index against the model: its stop, its words and candidates, and the
// questions the scan asks of it at every place.
void ExpectLikeTheModel(std::string_view block, const LineIndex::Carry& carry, Build build,
                        const LineIndex::Anchors& anchors = TestAnchors()) {
  LineIndex::Index index;
  LineIndex::Reserve(index, std::max<std::size_t>(block.size(), 1));
  build(block.data(), block.size(), anchors, kLongestText, carry, index);
  const Model model = ModelOf(block, anchors, carry);
  ASSERT_EQ(index.size, model.size);
  EXPECT_EQ(index.stopped, model.stopped);
  EXPECT_EQ(index.first_nul, model.first_nul);
  EXPECT_EQ(index.after.line_start, model.after.line_start);
  EXPECT_EQ(index.after.open_line_end, model.after.open_line_end);
  EXPECT_EQ(std::vector<std::uint32_t>(index.candidates.get(), index.candidates.get() + index.candidate_count),
            model.candidates);
  ASSERT_EQ(index.word_count, (model.size + LineIndex::kWordBytes - 1) / LineIndex::kWordBytes);
  for (std::size_t at = 0; at <= model.size; ++at) {
    EXPECT_EQ(LineIndex::LinesBefore(index, at), ModelLinesBefore(model, at)) << "at " << at;
    if (at < model.size) {
      const LineIndex::Word& word = index.words[at / LineIndex::kWordBytes];
      const std::uint64_t bit = std::uint64_t{1} << (at % LineIndex::kWordBytes);
      EXPECT_EQ((word.line_ends & bit) != 0, model.line_end[at]) << "at " << at;
      EXPECT_EQ((word.ends & bit) != 0, model.end[at]) << "at " << at;
    }
    for (const std::size_t floor : {std::size_t{0}, at / 2}) {
      std::size_t start = at;
      while (start > floor && !model.line_end[start - 1]) --start;
      EXPECT_EQ(LineIndex::LineStartBefore(index, at, floor), start) << "at " << at << " floor " << floor;
    }
    std::size_t line_end = at;
    while (line_end < model.size && !model.line_end[line_end]) ++line_end;
    EXPECT_EQ(LineIndex::LineEndFrom(index, at, model.size), line_end) << "at " << at;
    std::size_t last = model.size;
    for (std::size_t i = at; i < model.size; ++i) {
      if (model.end[i]) last = i;
    }
    EXPECT_EQ(LineIndex::LastEndBefore(index, at, model.size), last) << "from " << at;
    const auto first = static_cast<std::size_t>(std::lower_bound(model.candidates.begin(), model.candidates.end(), at) -
                                                model.candidates.begin());
    EXPECT_EQ(LineIndex::FirstCandidateFrom(index, at), first) << "at " << at;
  }
}

// Bytes that the index looks for, and others, in blocks of every length up
// to a few words (so that every byte falls at every place of a word and at
// the block's edges), after every kind of line end before them; each form
// of the pass as the model.
TEST(LineIndexTest, EveryFormFindsWhatTheModelFinds) {
  const std::string alphabet = std::string("\r\n\r\n-=E(Dx ) ") + '\xEF';
  std::uint32_t state = 7;
  const auto next = [&state](std::size_t bound) {
    state = state * 1664525u + 1013904223u;
    return static_cast<std::size_t>(state >> 8) % bound;
  };
  const LineIndex::Carry carries[] = {{true, '\0'}, {false, '\0'}, {true, '\r'}, {true, '\n'}};
  std::vector<std::size_t> lengths;
  for (std::size_t length = 0; length <= 200; ++length) lengths.push_back(length);
  for (const std::size_t length : {250u, 300u, 333u, 400u, 465u, 530u}) lengths.push_back(length);
  for (const std::size_t length : lengths) {
    for (int round = 0; round < 6; ++round) {
      std::string block;
      for (std::size_t i = 0; i < length; ++i) block.push_back(alphabet[next(alphabet.size())]);
      // Now and then the seldom byte, a NUL, a Ctrl-Z, or a line longer than
      // the limit.
      if (length > 0 && round == 2) block[next(length)] = '\xBB';
      if (length > 0 && round == 3) block[next(length)] = '\0';
      if (length > 0 && round == 4) block[next(length)] = '\x1A';
      if (length > kLongestText + 2 && round == 5) block.replace(1, kLongestText + 1, kLongestText + 1, 'x');
      if (length > 3 * kLongestText && round == 5)
        block.replace(length - 2 * kLongestText, kLongestText + 9, kLongestText + 9, 'y');
      for (const LineIndex::Carry& carry : carries) {
        for (Build build : kBuilds) {
          SCOPED_TRACE(testing::PrintToString(block) + " after " + (carry.line_start ? "a line end " : "text ") +
                       std::to_string(int{carry.open_line_end}));
          ExpectLikeTheModel(block, carry, build);
        }
      }
      // Each count of anchors has a form of its own.
      for (std::size_t places = 0; places <= 3; ++places) {
        for (std::size_t pairs = 0; pairs <= 2; ++pairs) {
          if (round % 2 != 0 || (places == 3 && pairs == 2)) continue;
          for (Build build : kBuilds) {
            SCOPED_TRACE(testing::PrintToString(block) + ", " + std::to_string(places) + " places, " +
                         std::to_string(pairs) + " pairs");
            ExpectLikeTheModel(block, carries[round % 4], build, TestAnchors(places, pairs));
          }
        }
      }
    }
  }
}

// Two bytes at one place are one compare: they must differ in one bit.
TEST(LineIndexTest, TwoBytesAtAPlaceDifferInOneBit) {
  EXPECT_EQ(LineIndex::FoldOf({'-', 2, ')'}), '\x04');
  EXPECT_EQ(LineIndex::FoldOf({'-', 2}), '\0');
  EXPECT_EQ(LineIndex::FoldOf({'-', 2, '-'}), '\0');
  EXPECT_EQ(LineIndex::FoldOf({'-', 2, '('}), '\0');  // 0x2D and 0x28 differ in two
}

// Runs of line ends pair from their first byte on, whatever their length,
// across the words; a run longer than a word too.
TEST(LineIndexTest, LineEndsPairFromTheFirstOfARun) {
  const std::string runs[] = {"\r\n\r\n\r",
                              "\n\r\n\r\n\r\n",
                              "\r\r\n\n\r",
                              std::string(150, '\n') + "\r\n\r",
                              "x" + std::string(63, ' ') + "\r\n\r\nx",
                              std::string(62, 'y') + "\r\n\r\n\n\r"};
  for (const std::string& run : runs) {
    for (Build build : kBuilds) {
      SCOPED_TRACE(testing::PrintToString(run));
      ExpectLikeTheModel(run, {}, build);
    }
  }
}

// A text read in blocks of any size pairs, counts and hands over the same
// as when it is read whole: each block starts where the last left off.
TEST(LineIndexTest, BlocksThatFollowOnCarryTheirLineEnds) {
  std::string text;
  for (int i = 0; i < 60; ++i) {
    text += i % 3 == 0 ? "04-21-91 (09:10) CALLER\r\n" : i % 3 == 1 ? "  T/E=0  CPS=230\n\r" : "\r\n\n\r  x\r";
  }
  const LineIndex::Anchors anchors = TestAnchors();
  const Model whole = ModelOf(text, anchors, {});
  for (std::size_t block_size : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{63}, std::size_t{64},
                                 std::size_t{65}, std::size_t{100}}) {
    for (Build build : kBuilds) {
      SCOPED_TRACE(block_size);
      LineIndex::Index index;
      LineIndex::Reserve(index, block_size);
      LineIndex::Carry carry;
      std::uint64_t lines = 0;
      std::vector<std::uint32_t> candidates;
      for (std::size_t from = 0; from < text.size(); from += block_size) {
        const std::string_view block = std::string_view(text).substr(from, block_size);
        build(block.data(), block.size(), anchors, kLongestText, carry, index);
        lines += LineIndex::LinesBefore(index, block.size());
        for (std::size_t c = 0; c < index.candidate_count; ++c) {
          candidates.push_back(static_cast<std::uint32_t>(from + index.candidates[c]));
        }
        carry = index.after;
      }
      EXPECT_EQ(lines, ModelLinesBefore(whole, text.size()));
      // Every candidate of a line that lies in one block, line end and all,
      // is found there (a line that runs past its block is read whole by
      // other means), and no other.
      for (const std::uint32_t at : candidates) {
        EXPECT_TRUE(std::binary_search(whole.candidates.begin(), whole.candidates.end(), at)) << at;
      }
      for (const std::uint32_t at : whole.candidates) {
        std::size_t start = at;
        while (start > 0 && !IsLineEnd(text[start - 1])) --start;
        std::size_t end = at;
        while (end < text.size() && !IsLineEnd(text[end])) ++end;
        if (end == text.size() || start / block_size != end / block_size) continue;
        EXPECT_TRUE(std::binary_search(candidates.begin(), candidates.end(), at)) << at;
      }
    }
  }
}

}  // namespace
