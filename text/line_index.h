// The index of a block of text as it is read: one pass over its bytes finds,
// 64 bytes a word, every line end and the number of lines ended before each
// word, where the text stops (the first Ctrl-Z) and its first NUL, the lines
// too long for a text, and the places where a caller's anchors stand. A
// reader that wants only some lines goes from candidate to candidate, takes
// the line at each whole, and passes over the lines between them by the
// count alone, never looking at their bytes again.
//
// Line ends are the reader's: a CR or an LF ends a line, and the other of
// the two right after it belongs to the same line end, so CR LF, LF CR, CR
// and LF each end one line (LF LF two).
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace LineIndex {

inline constexpr std::size_t kWordBytes = 64;

// What makes a line a candidate: a byte at a place of its text (0 is its
// first byte, at most 3; or either of two bytes there that differ in one bit,
// which one compare finds), two bytes side by side anywhere in it, or a byte
// that is seldom in a text anywhere in it (a word of 64 bytes that holds it
// is indexed a byte at a time, as one with a NUL or a Ctrl-Z is). A caller
// names the few that its grammar needs; unused entries are ignored.
struct ByteAtPlace {
  char byte = 0;
  std::size_t place = 0;
  char also = 0;  // 0, or the byte with one bit other, which counts there too
};
// The bit in which an anchor's two bytes differ: a byte at its place counts
// when it is `byte` with that bit set or clear (0 when it has one byte).
constexpr char FoldOf(const ByteAtPlace& anchor) {
  const auto fold = static_cast<unsigned char>(anchor.byte ^ anchor.also);
  return anchor.also != 0 && std::has_single_bit(fold) ? static_cast<char>(fold) : '\0';
}
struct BytePair {
  char first = 0;
  char second = 0;
};
struct Anchors {
  static constexpr std::size_t kMaxAtPlace = 3;
  static constexpr std::size_t kMaxPairs = 2;
  std::array<ByteAtPlace, kMaxAtPlace> at_place{};
  std::size_t at_place_count = 0;
  std::array<BytePair, kMaxPairs> pairs{};
  std::size_t pair_count = 0;
  bool has_seldom = false;
  char seldom = 0;
};
inline constexpr std::size_t kMaxPlace = 3;

struct Word {
  std::uint64_t line_ends = 0;     // every CR and LF, a bit a byte
  std::uint64_t ends = 0;          // of those, the ones that end a line (not a partner)
  std::uint64_t lines_before = 0;  // lines ended in the block before this word
};

// Where the bytes before the block left off: whether its first byte starts
// a line, and the line end just before it when that may take the first byte
// as its partner.
struct Carry {
  bool line_start = true;
  char open_line_end = 0;
};

// A block's index. Candidates are block offsets, in order: the byte of an
// anchor at its place in a line's text, the second byte of a pair, the
// seldom byte, and the line end of a line longer than the limit. A line may
// have more than one; a line with none has no anchor and fits a text.
struct Index {
  const char* block = nullptr;
  std::size_t size = 0;       // the bytes indexed: up to the first Ctrl-Z
  bool stopped = false;       // a Ctrl-Z ended the text there
  std::size_t first_nul = 0;  // or `size`
  std::size_t word_count = 0;
  std::unique_ptr<Word[]> words;
  std::size_t candidate_count = 0;
  std::unique_ptr<std::uint32_t[]> candidates;
  Carry after;               // for the block that follows this one
  std::size_t capacity = 0;  // the largest block the storage holds
};

// Makes room for blocks of up to `block_size` bytes.
void Reserve(Index& index, std::size_t block_size);

// Indexes the `size` bytes at `block` (at most the reserved size), which
// follow bytes that left off as `carry` says. `longest_text` (at least 126)
// is the longest line that needs no candidate. Lines are not looked at past
// a Ctrl-Z.
void Build(const char* block, std::size_t size, const Anchors& anchors, std::size_t longest_text, const Carry& carry,
           Index& index);
// The same as Build on a processor without AVX2 (16 bytes a load), and one
// byte at a time, whatever this one has: for the tests.
void BuildWithoutAvx2(const char* block, std::size_t size, const Anchors& anchors, std::size_t longest_text,
                      const Carry& carry, Index& index);
void BuildByteByByte(const char* block, std::size_t size, const Anchors& anchors, std::size_t longest_text,
                     const Carry& carry, Index& index);

// The lines that end before block offset `at`.
std::uint64_t LinesBefore(const Index& index, std::size_t at);
// The block offset just past the last CR or LF before `at`, no earlier than
// `floor`: where the line that holds `at` starts.
std::size_t LineStartBefore(const Index& index, std::size_t at, std::size_t floor);
// The first CR or LF at or after `at`, before `limit`; `limit` when none is.
std::size_t LineEndFrom(const Index& index, std::size_t at, std::size_t limit);
// The same, answered from the words of `at` and the one before alone when
// they can be (as they nearly always are), for a caller that asks for every
// line it takes.
inline std::size_t QuickLineStartBefore(const Index& index, std::size_t at, std::size_t floor) {
  if (at > floor) {
    const std::size_t last = at - 1;
    std::size_t w = last / kWordBytes;
    std::uint64_t bits = index.words[w].line_ends & (~std::uint64_t{0} >> (63 - last % 64));
    if (bits == 0 && w > 0) bits = index.words[--w].line_ends;
    if (bits != 0) {
      const std::size_t after = w * kWordBytes + 64 - static_cast<std::size_t>(std::countl_zero(bits));
      return after > floor ? after : floor;
    }
  }
  return LineStartBefore(index, at, floor);
}
inline std::size_t QuickLineEndFrom(const Index& index, std::size_t at, std::size_t limit) {
  if (at < limit) {
    const std::uint64_t bits = index.words[at / kWordBytes].line_ends & (~std::uint64_t{0} << (at % 64));
    if (bits != 0) {
      const std::size_t end = at / kWordBytes * kWordBytes + static_cast<std::size_t>(std::countr_zero(bits));
      return end < limit ? end : limit;
    }
  }
  return LineEndFrom(index, at, limit);
}
// The last line end (not a partner) in [from, limit), or `limit` when none is.
std::size_t LastEndBefore(const Index& index, std::size_t from, std::size_t limit);
// The first candidate at or after `at`, as an index into the candidates.
std::size_t FirstCandidateFrom(const Index& index, std::size_t at);

}  // namespace LineIndex
