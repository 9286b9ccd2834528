/*
 * Finds the first of two or three byte values in a range and returns `end` when there is none.
 * With SSE2, both searches hand FindFirst a comparison for 16-byte blocks and an equal one for
 * single bytes, which must agree on what a hit is. Without SSE2 they forward to the memchr
 * versions, which are compiled in either case.
 */
#include "byte_search.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ByteSearch {

const char* FindEitherByMemchr(const char* from, const char* end, char a, char b) {
  // memchr must not be given a null pointer even for a length of 0, and an empty range may consist
  // of two null pointers.
  if (from == end) return end;
  const void* first = std::memchr(from, a, static_cast<std::size_t>(end - from));
  const char* stop = first ? static_cast<const char*>(first) : end;
  if (stop == from) return from;
  // Searches only in front of the first hit, so a find here is the earlier one: in "xxbxa" `a` is
  // at 4, then `b` at 2 wins.
  const void* second = std::memchr(from, b, static_cast<std::size_t>(stop - from));
  return second ? static_cast<const char*>(second) : stop;
}

const char* FindAnyOfThreeByMemchr(const char* from, const char* end, char a, char b, char c) {
  const char* stop = FindEitherByMemchr(from, end, a, b);
  // Also true for an empty range, where `stop` is `end`.
  if (stop == from) return from;
  const void* third = std::memchr(from, c, static_cast<std::size_t>(stop - from));
  return third ? static_cast<const char*>(third) : stop;
}

#if defined(__SSE2__)

namespace {

// 32 bytes a step as two unaligned 16-byte loads, one bit a byte in the
// mask; the tail, shorter than a step, byte by byte.
template <typename Matches, typename Hit>
const char* FindFirst(const char* from, const char* end, Matches matches, Hit hit) {
  constexpr std::ptrdiff_t kStep = 32;
  for (; end - from >= kStep; from += kStep) {
    const auto mask = [&](const char* at) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      return static_cast<std::uint32_t>(_mm_movemask_epi8(matches(block)));
    };
    // Bit n stands for byte n of the step: a match at byte 20 is bit 4 of the second mask, moved
    // to bit 20, and counting the zeros below it gives the offset 20.
    const std::uint32_t found = mask(from) | mask(from + 16) << 16;
    if (found != 0) return from + std::countr_zero(found);
  }
  while (from != end && !hit(*from)) ++from;
  return from;
}

}  // namespace

const char* FindEither(const char* from, const char* end, char a, char b) {
  const __m128i as = _mm_set1_epi8(a);
  const __m128i bs = _mm_set1_epi8(b);
  return FindFirst(
      from, end, [&](__m128i block) { return _mm_or_si128(_mm_cmpeq_epi8(block, as), _mm_cmpeq_epi8(block, bs)); },
      [&](char byte) { return byte == a || byte == b; });
}

const char* FindAnyOfThree(const char* from, const char* end, char a, char b, char c) {
  const __m128i as = _mm_set1_epi8(a);
  const __m128i bs = _mm_set1_epi8(b);
  const __m128i cs = _mm_set1_epi8(c);
  return FindFirst(
      from, end,
      [&](__m128i block) {
        return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, as), _mm_cmpeq_epi8(block, bs)),
                            _mm_cmpeq_epi8(block, cs));
      },
      [&](char byte) { return byte == a || byte == b || byte == c; });
}

#else

const char* FindEither(const char* from, const char* end, char a, char b) {
  return FindEitherByMemchr(from, end, a, b);
}

const char* FindAnyOfThree(const char* from, const char* end, char a, char b, char c) {
  return FindAnyOfThreeByMemchr(from, end, a, b, c);
}

#endif

}  // namespace ByteSearch
