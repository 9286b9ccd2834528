#include "line_index.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define LINE_INDEX_AVX2 1
#endif

namespace LineIndex {
namespace {

constexpr char kCtrlZ = 26;
constexpr std::uint64_t kAll = ~std::uint64_t{0};

// A word's bits as its bytes give them, before the line ends are paired.
// (Named members, not arrays, so that the compiler keeps them in registers.)
struct Raw {
  std::uint64_t line_ends = 0;
  std::uint64_t repeats = 0;  // a byte the same as the one before it
  // The bytes of each anchor at a place.
  std::uint64_t at_place_0 = 0;
  std::uint64_t at_place_1 = 0;
  std::uint64_t at_place_2 = 0;
  std::uint64_t paired = 0;  // the second byte of a pair, or the seldom byte
  bool seldom = false;       // a NUL, a Ctrl-Z or the seldom byte: the word goes byte by byte

  std::uint64_t& AtPlace(std::size_t k) { return k == 0 ? at_place_0 : k == 1 ? at_place_1 : at_place_2; }
};
static_assert(Anchors::kMaxAtPlace == 3, "a member for each anchor at a place");

// The bits of the word at `base`, one byte at a time, for the bytes before
// `size`: at the block's edges, where a load would pass them, in a word with
// a seldom byte, and everywhere on a processor without SSE2. The byte before
// the block, for the repeats, is `before_block`.
Raw RawOfBytes(const char* block, std::size_t size, std::size_t base, const Anchors& anchors, char before_block) {
  Raw raw;
  const std::size_t stop = std::min(size, base + kWordBytes);
  for (std::size_t at = base; at < stop; ++at) {
    const std::uint64_t bit = std::uint64_t{1} << (at - base);
    const char c = block[at];
    if (c == (at == 0 ? before_block : block[at - 1])) raw.repeats |= bit;
    if (c == '\r' || c == '\n') raw.line_ends |= bit;
    if (c == '\0' || c == kCtrlZ) raw.seldom = true;
    if (anchors.has_seldom && c == anchors.seldom) raw.paired |= bit;
    for (std::size_t k = 0; k < anchors.at_place_count; ++k) {
      const ByteAtPlace& anchor = anchors.at_place[k];
      const char fold = FoldOf(anchor);
      if ((c | fold) == (anchor.byte | fold)) raw.AtPlace(k) |= bit;
    }
    for (std::size_t k = 0; k < anchors.pair_count; ++k) {
      const BytePair& pair = anchors.pairs[k];
      if (at > 0 && block[at - 1] == pair.first && c == pair.second) raw.paired |= bit;
    }
  }
  return raw;
}

// The line-end pairs of the word at `word` whose pairs run into each other
// (a CR LF CR or longer), one byte after the other: each byte that follows
// an end and is its partner belongs to it.
[[gnu::noinline, gnu::cold]] std::uint64_t PartnersInOrder(const char* word, std::uint64_t line_ends,
                                                           char open_line_end) {
  std::uint64_t partners = 0;
  char open = open_line_end;
  for (int i = 0; i < 64; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    if ((line_ends & bit) == 0) {
      open = 0;
      continue;
    }
    const char c = word[i];
    if (open != 0 && open != c) {
      partners |= bit;
      open = 0;
    } else {
      open = c;
    }
  }
  return partners;
}

// What the words before carry into the next, as bits ready to shift in.
struct Running {
  std::uint64_t lines = 0;
  std::uint64_t after_line_end = 1;  // the byte before the word is a CR or LF (or the block starts a line)
  std::uint64_t open = 0;            // ...one that ends a line, whose partner the word's first byte may be
  char open_before_block = 0;        // the line end before the block that may take its first byte
  std::uint64_t text_starts = 0;     // the last word's
  std::size_t candidates = 0;
  // The anchors' places.
  unsigned place_0 = 0;
  unsigned place_1 = 0;
  unsigned place_2 = 0;
};

// The bits `place` bytes after the text starts of this word and the last.
inline std::uint64_t AfterStarts(std::uint64_t starts, std::uint64_t last_starts, unsigned place) {
  return (starts << place) | (last_starts >> (kWordBytes - 1 - place) >> 1);
}

// Where the pass writes: held apart from the Index, whose other members the
// stores would otherwise make the compiler read again for every word.
struct Output {
  Word* words;
  std::uint32_t* candidates;
};

// Pairs the word's line ends, counts the lines, and takes its candidates.
// Inlined into each form of the pass, so that the bit counts are the
// processor's own instructions where the form may use them.
template <std::size_t kPlaces>
[[gnu::always_inline]] inline void TakeWord(const Raw& raw, const char* block, std::size_t w, Running& run,
                                            const Output& output) {
  const std::uint64_t le = raw.line_ends;
  // A CR or LF right after an end, and not the same byte, is its partner;
  // every CR and LF is an end unless it is a partner, which only a run of
  // three or more line-end bytes makes a question.
  std::uint64_t partners = le & ((le << 1) | run.open) & ~raw.repeats;
  if ((partners & (partners << 1)) != 0) [[unlikely]] {
    const char open = run.open == 0 ? '\0' : w == 0 ? run.open_before_block : block[w * kWordBytes - 1];
    partners = PartnersInOrder(block + w * kWordBytes, le, open);
  }
  const std::uint64_t ends = le & ~partners;
  const std::uint64_t text_starts = ((le << 1) | run.after_line_end) & ~le;
  // An anchor's byte at its place after a text start, in this word or the
  // one before.
  std::uint64_t candidates = raw.paired;
  if constexpr (kPlaces > 0) candidates |= raw.at_place_0 & AfterStarts(text_starts, run.text_starts, run.place_0);
  if constexpr (kPlaces > 1) candidates |= raw.at_place_1 & AfterStarts(text_starts, run.text_starts, run.place_1);
  if constexpr (kPlaces > 2) candidates |= raw.at_place_2 & AfterStarts(text_starts, run.text_starts, run.place_2);

  output.words[w] = Word{le, ends, run.lines};
  run.lines += static_cast<std::uint64_t>(std::popcount(ends));
  run.after_line_end = le >> 63;
  run.open = ends >> 63;
  run.text_starts = text_starts;

  // The first candidate is written whether or not there is one (the storage
  // has room past its end), so that a word with none or one, nearly every
  // word, costs no branch that a predictor can miss.
  std::uint32_t* const out = output.candidates + run.candidates;
  const auto place = static_cast<std::uint32_t>(w * kWordBytes);
  out[0] = place + static_cast<std::uint32_t>(std::countr_zero(candidates));
  const auto count = static_cast<std::size_t>(std::popcount(candidates));
  if (count > 1) [[unlikely]] {
    std::uint64_t bits = candidates;
    for (std::size_t k = 1; k < count; ++k) {
      bits &= bits - 1;
      out[k] = place + static_cast<std::uint32_t>(std::countr_zero(bits));
    }
  }
  run.candidates += count;
}

// A word that holds a NUL or a Ctrl-Z, one byte at a time: the first NUL is
// noted, and a Ctrl-Z ends the text. True when one did.
[[gnu::noinline]] bool TakeStopBytes(const char* block, std::size_t base, Index& index) {
  const std::size_t stop = std::min(index.size, base + kWordBytes);
  for (std::size_t at = base; at < stop; ++at) {
    if (block[at] == kCtrlZ) {
      index.size = at;
      index.stopped = true;
      index.first_nul = std::min(index.first_nul, at);
      return true;
    }
    if (block[at] == '\0') index.first_nul = std::min(index.first_nul, at);
  }
  return false;
}

void Start(const char* block, std::size_t size, const Anchors& anchors, const Carry& carry, Index& index,
           Running& run) {
  index.block = block;
  index.after = carry;
  index.size = size;
  index.stopped = false;
  index.first_nul = size;
  index.word_count = 0;
  index.candidate_count = 0;
  run.after_line_end = carry.line_start ? 1 : 0;
  run.open = carry.open_line_end != 0 ? 1 : 0;
  run.open_before_block = carry.open_line_end;
  const auto place_of = [&](std::size_t k) {
    return k < anchors.at_place_count ? static_cast<unsigned>(std::min(anchors.at_place[k].place, kMaxPlace)) : 0u;
  };
  run.place_0 = place_of(0);
  run.place_1 = place_of(1);
  run.place_2 = place_of(2);
}

// A line longer than a text fills words without a line end, at least `step`
// of them in a row: only every step-th word is looked at, and only around one
// without a line end is a line's length measured. Each such line's end is a
// candidate, put in its place among the others.
void FlagLongLines(std::size_t longest_text, Index& index) {
  const std::size_t step = std::max<std::size_t>(1, (longest_text + 2) / kWordBytes - 1);
  std::size_t measured_to = 0;  // the lines before are measured
  for (std::size_t w = step - 1; w < index.word_count; w += step) {
    const std::size_t at = w * kWordBytes;
    if (index.words[w].line_ends != 0 || at < measured_to) continue;
    const std::size_t start = LineStartBefore(index, at, 0);
    const std::size_t end = LineEndFrom(index, at, index.size);
    if (end == index.size) return;  // the line runs past the block
    measured_to = end;
    if (end - start <= longest_text) continue;
    std::uint32_t* const begin = index.candidates.get();
    std::uint32_t* const place = std::lower_bound(begin, begin + index.candidate_count, end);
    if (place != begin + index.candidate_count && *place == end) continue;
    std::copy_backward(place, begin + index.candidate_count, begin + index.candidate_count + 1);
    *place = static_cast<std::uint32_t>(end);
    ++index.candidate_count;
  }
}

void Finish(Index& index, const Running& run) {
  index.candidate_count = run.candidates;
  if (index.size == 0) return;  // what follows the block follows the bytes before it
  // What follows starts after the block's last byte (not its last word's).
  const std::size_t last = index.size - 1;
  const Word& word = index.words[last / kWordBytes];
  const std::uint64_t bit = std::uint64_t{1} << (last % kWordBytes);
  const bool line_end = (word.line_ends & bit) != 0;
  const bool end = (word.ends & bit) != 0;
  index.after = Carry{line_end, end ? index.block[last] : '\0'};
}

// One word at a time by `raw_of`, which gives the bits of a word whose
// loads stay within the block (all but the first and the last); those two,
// and any that holds a NUL or a Ctrl-Z, go byte by byte.
template <std::size_t kPlaces, typename RawOf>
[[gnu::always_inline]] inline void BuildBy(const char* block, std::size_t size, const Anchors& anchors,
                                           std::size_t longest_text, const Carry& carry, Index& index,
                                           const RawOf& raw_of) {
  Running run;
  Start(block, size, anchors, carry, index, run);
  const Output output{index.words.get(), index.candidates.get()};
  // A word by its bytes: the text ends at a Ctrl-Z, and nothing at or past
  // it counts. False when it ended before the word.
  const auto take_by_bytes = [&](std::size_t w) {
    const std::size_t base = w * kWordBytes;
    Raw raw = RawOfBytes(block, index.size, base, anchors, run.open_before_block);
    if (raw.seldom && TakeStopBytes(block, base, index)) {
      if (base >= index.size) return false;
      raw = RawOfBytes(block, index.size, base, anchors, run.open_before_block);
    }
    TakeWord<Anchors::kMaxAtPlace>(raw, block, w, run, output);
    return true;
  };
  const std::size_t interior_end = size / kWordBytes;
  std::size_t w = 0;
  if (size > 0 && take_by_bytes(w)) ++w;
  bool stopped = index.stopped;
  while (w < interior_end && !stopped) {
    const Raw raw = raw_of(block + w * kWordBytes);
    if (raw.seldom) [[unlikely]] {
      if (take_by_bytes(w)) ++w;
      stopped = index.stopped;
      continue;
    }
    TakeWord<kPlaces>(raw, block, w, run, output);
    ++w;
  }
  while (w * kWordBytes < index.size && take_by_bytes(w)) ++w;
  index.word_count = w;
  Finish(index, run);
  FlagLongLines(longest_text, index);
}

}  // namespace

void Reserve(Index& index, std::size_t block_size) {
  if (block_size <= index.capacity) return;
  index.words.reset(new Word[(block_size + kWordBytes - 1) / kWordBytes]);
  // Every byte may be a candidate, and a word writes one past its own; only
  // the pages that candidates are written to take memory.
  index.candidates.reset(new std::uint32_t[block_size + 1]);
  index.capacity = block_size;
}

void BuildByteByByte(const char* block, std::size_t size, const Anchors& anchors, std::size_t longest_text,
                     const Carry& carry, Index& index) {
  Running run;
  Start(block, size, anchors, carry, index, run);
  const Output output{index.words.get(), index.candidates.get()};
  std::size_t w = 0;
  for (; w * kWordBytes < index.size; ++w) {
    const std::size_t base = w * kWordBytes;
    Raw raw = RawOfBytes(block, index.size, base, anchors, run.open_before_block);
    if (raw.seldom && TakeStopBytes(block, base, index)) {
      if (base >= index.size) break;
      raw = RawOfBytes(block, index.size, base, anchors, run.open_before_block);
    }
    TakeWord<Anchors::kMaxAtPlace>(raw, block, w, run, output);
  }
  index.word_count = w;
  Finish(index, run);
  FlagLongLines(longest_text, index);
}

#if defined(__SSE2__)

namespace {

// The forms of the pass for each count of anchors, chosen once a block, so
// that the compares a word takes are known to the compiler and its
// constants stay in registers.
using BuildForm = void (*)(const char*, std::size_t, const Anchors&, std::size_t, const Carry&, Index&);
template <template <std::size_t, std::size_t> class Form>
constexpr BuildForm kForms[Anchors::kMaxAtPlace + 1][Anchors::kMaxPairs + 1] = {
    {Form<0, 0>::Build, Form<0, 1>::Build, Form<0, 2>::Build},
    {Form<1, 0>::Build, Form<1, 1>::Build, Form<1, 2>::Build},
    {Form<2, 0>::Build, Form<2, 1>::Build, Form<2, 2>::Build},
    {Form<3, 0>::Build, Form<3, 1>::Build, Form<3, 2>::Build},
};
static_assert(Anchors::kMaxAtPlace == 3 && Anchors::kMaxPairs == 2, "one form for each count of anchors");

BuildForm FormFor(const BuildForm (&forms)[Anchors::kMaxAtPlace + 1][Anchors::kMaxPairs + 1], const Anchors& a) {
  return forms[std::min(a.at_place_count, Anchors::kMaxAtPlace)][std::min(a.pair_count, Anchors::kMaxPairs)];
}

// The 16-byte form: a word is four loads, each compared with every byte
// the index looks for; the byte before each comes from the load before, not
// from a load across a line of the cache.
template <std::size_t kPlaces, std::size_t kPairs>
struct Sse2Form {
  __m128i cr = _mm_set1_epi8('\r');
  __m128i lf = _mm_set1_epi8('\n');
  __m128i nul = _mm_setzero_si128();
  __m128i ctrl_z = _mm_set1_epi8(kCtrlZ);
  __m128i seldom;  // NUL again when there is none
  __m128i placed[kPlaces + 1]{};
  __m128i folds[kPlaces + 1]{};  // FoldOf each
  __m128i first[kPairs + 1]{};
  __m128i second[kPairs + 1]{};

  explicit Sse2Form(const Anchors& a) : seldom(_mm_set1_epi8(a.has_seldom ? a.seldom : '\0')) {
    for (std::size_t k = 0; k < kPlaces; ++k) {
      folds[k] = _mm_set1_epi8(FoldOf(a.at_place[k]));
      placed[k] = _mm_set1_epi8(static_cast<char>(a.at_place[k].byte | FoldOf(a.at_place[k])));
    }
    for (std::size_t k = 0; k < kPairs; ++k) {
      first[k] = _mm_set1_epi8(a.pairs[k].first);
      second[k] = _mm_set1_epi8(a.pairs[k].second);
    }
  }

  static std::uint64_t Bits(__m128i v, int quarter) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(v))) << (16 * quarter);
  }

  static __m128i Load(const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

  __m128i Placed(__m128i bytes, std::size_t k) const {
    return _mm_cmpeq_epi8(_mm_or_si128(bytes, folds[k]), placed[k]);
  }

  Raw operator()(const char* p) const {
    Raw raw;
    __m128i stops = _mm_setzero_si128();
    __m128i last = Load(p - 16);
    for (int q = 0; q < 4; ++q) {
      const __m128i bytes = Load(p + 16 * q);
      const __m128i before = _mm_or_si128(_mm_slli_si128(bytes, 1), _mm_srli_si128(last, 15));
      raw.line_ends |= Bits(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)), q);
      raw.repeats |= Bits(_mm_cmpeq_epi8(bytes, before), q);
      stops = _mm_or_si128(stops, _mm_or_si128(_mm_cmpeq_epi8(bytes, nul), _mm_cmpeq_epi8(bytes, ctrl_z)));
      stops = _mm_or_si128(stops, _mm_cmpeq_epi8(bytes, seldom));
      if constexpr (kPlaces > 0) raw.at_place_0 |= Bits(Placed(bytes, 0), q);
      if constexpr (kPlaces > 1) raw.at_place_1 |= Bits(Placed(bytes, 1), q);
      if constexpr (kPlaces > 2) raw.at_place_2 |= Bits(Placed(bytes, 2), q);
      if constexpr (kPairs > 0) {
        __m128i paired_here = _mm_and_si128(_mm_cmpeq_epi8(before, first[0]), _mm_cmpeq_epi8(bytes, second[0]));
        for (std::size_t k = 1; k < kPairs; ++k) {
          paired_here = _mm_or_si128(paired_here,
                                     _mm_and_si128(_mm_cmpeq_epi8(before, first[k]), _mm_cmpeq_epi8(bytes, second[k])));
        }
        raw.paired |= Bits(paired_here, q);
      }
      last = bytes;
    }
    raw.seldom = _mm_movemask_epi8(stops) != 0;
    return raw;
  }

  static void Build(const char* block, std::size_t size, const Anchors& anchors, std::size_t longest_text,
                    const Carry& carry, Index& index) {
    const Sse2Form form(anchors);
    BuildBy<kPlaces>(block, size, anchors, longest_text, carry, index, form);
  }
};

}  // namespace

void BuildWithoutAvx2(const char* block, std::size_t size, const Anchors& anchors, std::size_t longest_text,
                      const Carry& carry, Index& index) {
  FormFor(kForms<Sse2Form>, anchors)(block, size, anchors, longest_text, carry, index);
}

#if defined(LINE_INDEX_AVX2)

namespace {

// The 32-byte form: a word is two loads, and two more one byte back for
// each byte's predecessor. Built for AVX2 with the bit counts that come
// with it. A byte's shuffle of a table by its low half, compared with the
// byte, tells two bytes at once: a CR or an LF, a NUL or a Ctrl-Z (a byte
// with its high bit set shuffles to 0, which only a 0 would match).
template <std::size_t kPlaces, std::size_t kPairs>
struct Avx2Form {
  __m256i line_end_table;
  __m256i stop_table;
  __m256i seldom;  // NUL again when there is none
  __m256i placed[kPlaces + 1];
  __m256i folds[kPlaces + 1];  // FoldOf each
  __m256i first[kPairs + 1];
  __m256i second[kPairs + 1];

  __attribute__((target("avx2"))) explicit Avx2Form(const Anchors& a)
      : line_end_table(_mm256_load_si256(reinterpret_cast<const __m256i*>(Table('\n', '\r').entries))),
        stop_table(_mm256_load_si256(reinterpret_cast<const __m256i*>(Table(kCtrlZ, '\0').entries))),
        seldom(_mm256_set1_epi8(a.has_seldom ? a.seldom : '\0')),
        placed{},
        folds{},
        first{},
        second{} {
    for (std::size_t k = 0; k < kPlaces; ++k) {
      folds[k] = _mm256_set1_epi8(FoldOf(a.at_place[k]));
      placed[k] = _mm256_set1_epi8(static_cast<char>(a.at_place[k].byte | FoldOf(a.at_place[k])));
    }
    for (std::size_t k = 0; k < kPairs; ++k) {
      first[k] = _mm256_set1_epi8(a.pairs[k].first);
      second[k] = _mm256_set1_epi8(a.pairs[k].second);
    }
  }

  // The table that `a` and `b` (low halves apart, high bits clear) find
  // themselves in, at their low halves; every other entry matches no byte
  // whose low half leads to it. (Vectors are not returned from functions
  // that may not be inlined: the Windows compiler passes them otherwise.)
  struct Table {
    alignas(32) char entries[32];
    Table(char a, char b) {
      for (char& entry : entries) entry = static_cast<char>(0xFF);
      for (const char c : {a, b}) entries[c & 15] = entries[16 + (c & 15)] = c;
    }
  };

  __attribute__((target("avx2"), always_inline)) static std::uint64_t Bits(__m256i v, int half) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(v))) << (32 * half);
  }

  __attribute__((target("avx2"), always_inline)) static __m256i Load(const char* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  }

  __attribute__((target("avx2"), always_inline)) __m256i Placed(__m256i bytes, std::size_t k) const {
    return _mm256_cmpeq_epi8(_mm256_or_si256(bytes, folds[k]), placed[k]);
  }

  __attribute__((target("avx2"))) Raw operator()(const char* p) const {
    Raw raw;
    __m256i stops = _mm256_setzero_si256();
    for (int h = 0; h < 2; ++h) {
      const __m256i bytes = Load(p + 32 * h);
      // Each byte's predecessor: a load one byte back, which the load ports
      // take on cheaper than a shuffle of two loads costs the others (an
      // interior word has its byte before it in the block).
      const __m256i before = Load(p + 32 * h - 1);
      raw.line_ends |= Bits(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(line_end_table, bytes), bytes), h);
      raw.repeats |= Bits(_mm256_cmpeq_epi8(bytes, before), h);
      stops = _mm256_or_si256(stops, _mm256_cmpeq_epi8(_mm256_shuffle_epi8(stop_table, bytes), bytes));
      stops = _mm256_or_si256(stops, _mm256_cmpeq_epi8(bytes, seldom));
      if constexpr (kPlaces > 0) raw.at_place_0 |= Bits(Placed(bytes, 0), h);
      if constexpr (kPlaces > 1) raw.at_place_1 |= Bits(Placed(bytes, 1), h);
      if constexpr (kPlaces > 2) raw.at_place_2 |= Bits(Placed(bytes, 2), h);
      if constexpr (kPairs > 0) {
        __m256i paired_here =
            _mm256_and_si256(_mm256_cmpeq_epi8(before, first[0]), _mm256_cmpeq_epi8(bytes, second[0]));
        for (std::size_t k = 1; k < kPairs; ++k) {
          paired_here = _mm256_or_si256(
              paired_here, _mm256_and_si256(_mm256_cmpeq_epi8(before, first[k]), _mm256_cmpeq_epi8(bytes, second[k])));
        }
        raw.paired |= Bits(paired_here, h);
      }
    }
    raw.seldom = !_mm256_testz_si256(stops, stops);
    return raw;
  }

  __attribute__((target("avx2,popcnt,bmi,bmi2"))) static void Build(const char* block, std::size_t size,
                                                                    const Anchors& anchors, std::size_t longest_text,
                                                                    const Carry& carry, Index& index) {
    const Avx2Form form(anchors);
    BuildBy<kPlaces>(block, size, anchors, longest_text, carry, index, form);
  }
};

// Known before main (and false until then: the SSE2 form).
const bool has_avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") &&
                                                 __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2"));

}  // namespace

#endif

void Build(const char* block, std::size_t size, const Anchors& anchors, std::size_t longest_text, const Carry& carry,
           Index& index) {
#if defined(LINE_INDEX_AVX2)
  if (has_avx2) {
    FormFor(kForms<Avx2Form>, anchors)(block, size, anchors, longest_text, carry, index);
    return;
  }
#endif
  BuildWithoutAvx2(block, size, anchors, longest_text, carry, index);
}

#else

void BuildWithoutAvx2(const char* block, std::size_t size, const Anchors& anchors, std::size_t longest_text,
                      const Carry& carry, Index& index) {
  BuildByteByByte(block, size, anchors, longest_text, carry, index);
}

void Build(const char* block, std::size_t size, const Anchors& anchors, std::size_t longest_text, const Carry& carry,
           Index& index) {
  BuildByteByByte(block, size, anchors, longest_text, carry, index);
}

#endif

namespace {

// The bits set, without the processor's count (which the queries, built for
// any x86-64, may not assume): a few operations, no library call.
int BitsSet(std::uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555u;
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<int>((x * 0x0101010101010101u) >> 56);
}

}  // namespace

std::uint64_t LinesBefore(const Index& index, std::size_t at) {
  const std::size_t w = at / kWordBytes;
  if (w >= index.word_count) {
    if (index.word_count == 0) return 0;
    const Word& last = index.words[index.word_count - 1];
    return last.lines_before + static_cast<std::uint64_t>(BitsSet(last.ends));
  }
  const Word& word = index.words[w];
  const std::uint64_t below = (std::uint64_t{1} << (at % kWordBytes)) - 1;
  return word.lines_before + static_cast<std::uint64_t>(BitsSet(word.ends & below));
}

std::size_t LineStartBefore(const Index& index, std::size_t at, std::size_t floor) {
  if (at <= floor) return floor;
  std::size_t w = (at - 1) / kWordBytes;
  std::uint64_t bits = index.words[w].line_ends & (kAll >> (kWordBytes - 1 - (at - 1) % kWordBytes));
  while (bits == 0) {
    if (w * kWordBytes <= floor) return floor;
    bits = index.words[--w].line_ends;
  }
  const std::size_t after = w * kWordBytes + kWordBytes - static_cast<std::size_t>(std::countl_zero(bits));
  return std::max(after, floor);
}

std::size_t LineEndFrom(const Index& index, std::size_t at, std::size_t limit) {
  if (at >= limit) return limit;
  std::size_t w = at / kWordBytes;
  std::uint64_t bits = index.words[w].line_ends & (kAll << (at % kWordBytes));
  while (bits == 0) {
    if (++w * kWordBytes >= limit) return limit;
    bits = index.words[w].line_ends;
  }
  return std::min(w * kWordBytes + static_cast<std::size_t>(std::countr_zero(bits)), limit);
}

std::size_t LastEndBefore(const Index& index, std::size_t from, std::size_t limit) {
  if (from >= limit) return limit;
  std::size_t w = (limit - 1) / kWordBytes;
  std::uint64_t bits = index.words[w].ends & (kAll >> (kWordBytes - 1 - (limit - 1) % kWordBytes));
  for (;;) {
    if (bits != 0) {
      const std::size_t at = w * kWordBytes + kWordBytes - 1 - static_cast<std::size_t>(std::countl_zero(bits));
      return at >= from ? at : limit;
    }
    if (w * kWordBytes <= from) return limit;
    bits = index.words[--w].ends;
  }
}

std::size_t FirstCandidateFrom(const Index& index, std::size_t at) {
  const std::uint32_t* const begin = index.candidates.get();
  const std::uint32_t* const end = begin + index.candidate_count;
  return static_cast<std::size_t>(std::lower_bound(begin, end, at) - begin);
}

}  // namespace LineIndex
