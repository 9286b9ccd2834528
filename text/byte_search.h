// Looking for either of two bytes in one pass. Where two memchr calls would
// each go over the same bytes, this goes over them once; the reader's line
// reads use it for the line ends, which are rare but never far apart, where
// the cost of starting a search counts as much as the bytes it passes. The
// searches for long ranges, FindEitherSeldom and FindEitherBitApart, take 32
// bytes a load on a processor with AVX2, and 16 with SSE2 on others. (The
// caller-log scan goes over a log's blocks by their index, line_index.h.)
#pragma once

#include <bit>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ByteSearch {

// The first byte of [from, end) that is `a` or `b`, or `end`. Never reads
// outside the range.
const char* FindEither(const char* from, const char* end, char a, char b);

// The same for bytes that are seldom anywhere in a long range (a read
// block's NUL or Ctrl-Z): 64 bytes a step, where FindEither, for bytes
// that are never far, takes 32.
const char* FindEitherSeldom(const char* from, const char* end, char a, char b);

// FindEither for two bytes that differ in one bit only, such as "-" and
// "=": a byte with that bit set is compared once, where FindEither
// compares it with each.
const char* FindEitherBitApart(const char* from, const char* end, char a, char b);

// The last byte of [from, end) that is `a` or `b`, or nullptr when none is:
// where the run of other bytes that ends at `end` begins, less one.
const char* FindLastEither(const char* from, const char* end, char a, char b);

// FindEitherSeldom and FindEitherBitApart as they are on a processor
// without AVX2, whatever this one has.
const char* FindEitherSeldomWithoutAvx2(const char* from, const char* end, char a, char b);
const char* FindEitherBitApartWithoutAvx2(const char* from, const char* end, char a, char b);

// The same with memchr and memrchr calls, each stopping where the one
// before found its byte, over windows that double from 64 bytes: what the
// two are on machines without SSE2 (ARM).
const char* FindEitherByMemchr(const char* from, const char* end, char a, char b);
const char* FindLastEitherByMemrchr(const char* from, const char* end, char a, char b);

// The first `c` in [from, end), or `end`, for a short range (the start of a
// line), where a call's start costs more than the bytes: inline, 16 bytes a
// load, the last load overlapping the one before.
inline const char* FindInShort(const char* from, const char* end, char c) {
  constexpr std::ptrdiff_t kStep = 16;
  if (end - from < kStep) {
    while (from != end && *from != c) ++from;
    return from;
  }
#if defined(__SSE2__)
  const __m128i cs = _mm_set1_epi8(c);
  const auto hits = [cs](const char* at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cs)));
  };
  for (; end - from > kStep; from += kStep) {
    if (const unsigned found = hits(from); found != 0) return from + std::countr_zero(found);
  }
  const unsigned found = hits(end - kStep);
  return found != 0 ? end - kStep + std::countr_zero(found) : end;
#else
  while (from != end && *from != c) ++from;
  return from;
#endif
}

}  // namespace ByteSearch
