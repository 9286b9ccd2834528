#include "byte_search.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define BYTE_SEARCH_AVX2 1
#endif

namespace ByteSearch {
namespace {

// memrchr is the GNU C library's; other C libraries (mingw-w64's) go back
// byte by byte.
const void* LastByte(const char* from, char byte, std::size_t size) {
#if defined(__GLIBC__)
  return memrchr(from, byte, size);
#else
  for (const char* at = from + size; at != from;) {
    if (*--at == byte) return at;
  }
  return nullptr;
#endif
}

// The searches go a window at a time, from 64 bytes and doubling, so that
// a byte that is far or absent (no CR in a file of LF line ends, no "-" in
// a transfer line) costs each call about as many bytes as the nearer hit
// is away, not the rest of the range: per line over a read block, that is
// the difference between linear and quadratic.
constexpr std::size_t kFirstWindow = 64;

// FindEitherByMemchr within [from, stop), or nullptr.
const char* FirstInWindow(const char* from, const char* stop, char a, char b) {
  const void* first = std::memchr(from, a, static_cast<std::size_t>(stop - from));
  const char* const before = first ? static_cast<const char*>(first) : stop;
  const void* second = std::memchr(from, b, static_cast<std::size_t>(before - from));
  return static_cast<const char*>(second ? second : first);
}

// FindLastEitherByMemrchr within [start, end), or nullptr.
const char* LastInWindow(const char* start, const char* end, char a, char b) {
  const void* last_a = LastByte(start, a, static_cast<std::size_t>(end - start));
  const char* const after_a = last_a ? static_cast<const char*>(last_a) + 1 : start;
  const void* last_b = LastByte(after_a, b, static_cast<std::size_t>(end - after_a));
  return static_cast<const char*>(last_b ? last_b : last_a);
}

}  // namespace

const char* FindEitherByMemchr(const char* from, const char* end, char a, char b) {
  for (std::size_t window = kFirstWindow; from != end; window *= 2) {
    const char* const stop = static_cast<std::size_t>(end - from) > window ? from + window : end;
    if (const char* found = FirstInWindow(from, stop, a, b)) return found;
    from = stop;
  }
  return end;
}

const char* FindLastEitherByMemrchr(const char* from, const char* end, char a, char b) {
  for (std::size_t window = kFirstWindow; end != from; window *= 2) {
    const char* const start = static_cast<std::size_t>(end - from) > window ? end - window : from;
    if (const char* found = LastInWindow(start, end, a, b)) return found;
    end = start;
  }
  return nullptr;
}

#if defined(__SSE2__)

namespace {

// 32 bytes a step as two unaligned 16-byte loads, whose masks `hits` gives
// (one bit a byte); the tail, shorter than a step, byte by byte.
template <typename Hits>
const char* FindByMask(const char* from, const char* end, char a, char b, const Hits& hits) {
  constexpr std::ptrdiff_t kStep = 32;
  for (; end - from >= kStep; from += kStep) {
    const std::uint32_t found = hits(from) | hits(from + 16) << 16;
    if (found != 0) return from + std::countr_zero(found);
  }
  while (from != end && *from != a && *from != b) ++from;
  return from;
}

}  // namespace

// Each 16 bytes given the one bit that tells `a` from `b`, and compared
// with the byte that both then are.
const char* FindEitherBitApartWithoutAvx2(const char* from, const char* end, char a, char b) {
  const __m128i bit = _mm_set1_epi8(static_cast<char>(a ^ b));
  const __m128i both = _mm_set1_epi8(static_cast<char>(a | b));
  return FindByMask(from, end, a, b, [&](const char* at) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(block, bit), both)));
  });
}

#if defined(BYTE_SEARCH_AVX2)

namespace {

// Four 32-byte loads a step on a processor with AVX2, their compares joined
// before one test: half the steps of SSE2's, for the search that goes over
// every byte of every block read. Where the step with a hit starts, or
// where fewer bytes than a step are left.
__attribute__((target("avx2"))) const char* SeldomStepsAvx2(const char* from, const char* end, char a, char b) {
  const __m256i as = _mm256_set1_epi8(a);
  const __m256i bs = _mm256_set1_epi8(b);
  const auto hits = [&](const char* at) __attribute__((target("avx2"))) {
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    return _mm256_or_si256(_mm256_cmpeq_epi8(block, as), _mm256_cmpeq_epi8(block, bs));
  };
  constexpr std::ptrdiff_t kStep = 128;
  for (; end - from >= kStep; from += kStep) {
    const __m256i any = _mm256_or_si256(_mm256_or_si256(hits(from), hits(from + 32)),
                                        _mm256_or_si256(hits(from + 64), hits(from + 96)));
    if (!_mm256_testz_si256(any, any)) break;
  }
  return from;
}

// The same 64 bytes a step, in two 32-byte loads; SSE2's steps take the
// bytes left.
__attribute__((target("avx2"))) const char* BitApartByAvx2(const char* from, const char* end, char a, char b) {
  const __m256i bit = _mm256_set1_epi8(static_cast<char>(a ^ b));
  const __m256i both = _mm256_set1_epi8(static_cast<char>(a | b));
  const auto hits = [&](const char* at) __attribute__((target("avx2"))) {
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_or_si256(block, bit), both)));
  };
  constexpr std::ptrdiff_t kStep = 64;
  for (; end - from >= kStep; from += kStep) {
    const std::uint64_t found = hits(from) | std::uint64_t{hits(from + 32)} << 32;
    if (found != 0) return from + std::countr_zero(found);
  }
  return FindEitherBitApartWithoutAvx2(from, end, a, b);
}

// Known before main (and false until then: SSE2's searches), so that a search asks no more than a flag.
const bool has_avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));

bool HasAvx2() { return has_avx2; }

}  // namespace

#endif

const char* FindEitherBitApart(const char* from, const char* end, char a, char b) {
#if defined(BYTE_SEARCH_AVX2)
  if (HasAvx2()) return BitApartByAvx2(from, end, a, b);
#endif
  return FindEitherBitApartWithoutAvx2(from, end, a, b);
}

const char* FindEither(const char* from, const char* end, char a, char b) {
  const __m128i as = _mm_set1_epi8(a);
  const __m128i bs = _mm_set1_epi8(b);
  return FindByMask(from, end, a, b, [&](const char* at) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i either = _mm_or_si128(_mm_cmpeq_epi8(block, as), _mm_cmpeq_epi8(block, bs));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(either));
  });
}

const char* FindEitherSeldom(const char* from, const char* end, char a, char b) {
#if defined(BYTE_SEARCH_AVX2)
  if (HasAvx2()) from = SeldomStepsAvx2(from, end, a, b);
#endif
  return FindEitherSeldomWithoutAvx2(from, end, a, b);
}

// Four 16-byte loads a step, their compares joined before one movemask
// tells whether any is a hit; FindEither finds it, and takes the tail.
const char* FindEitherSeldomWithoutAvx2(const char* from, const char* end, char a, char b) {
  const __m128i as = _mm_set1_epi8(a);
  const __m128i bs = _mm_set1_epi8(b);
  const auto hits = [&](const char* at) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return _mm_or_si128(_mm_cmpeq_epi8(block, as), _mm_cmpeq_epi8(block, bs));
  };
  constexpr std::ptrdiff_t kStep = 64;
  for (; end - from >= kStep; from += kStep) {
    const __m128i any =
        _mm_or_si128(_mm_or_si128(hits(from), hits(from + 16)), _mm_or_si128(hits(from + 32), hits(from + 48)));
    if (_mm_movemask_epi8(any) != 0) break;
  }
  return FindEither(from, end, a, b);
}

// 16 bytes a step from the end backwards; the head, shorter than a step,
// byte by byte.
const char* FindLastEither(const char* from, const char* end, char a, char b) {
  const __m128i as = _mm_set1_epi8(a);
  const __m128i bs = _mm_set1_epi8(b);
  constexpr std::ptrdiff_t kStep = 16;
  for (; end - from >= kStep; end -= kStep) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - kStep));
    const __m128i either = _mm_or_si128(_mm_cmpeq_epi8(block, as), _mm_cmpeq_epi8(block, bs));
    const auto found = static_cast<std::uint32_t>(_mm_movemask_epi8(either));
    if (found != 0) return end - 1 - std::countl_zero(found << 16);
  }
  while (end != from) {
    --end;
    if (*end == a || *end == b) return end;
  }
  return nullptr;
}

#else

const char* FindEither(const char* from, const char* end, char a, char b) {
  return FindEitherByMemchr(from, end, a, b);
}

const char* FindEitherSeldom(const char* from, const char* end, char a, char b) {
  return FindEitherByMemchr(from, end, a, b);
}

const char* FindEitherSeldomWithoutAvx2(const char* from, const char* end, char a, char b) {
  return FindEitherByMemchr(from, end, a, b);
}

const char* FindEitherBitApart(const char* from, const char* end, char a, char b) {
  return FindEitherByMemchr(from, end, a, b);
}

const char* FindEitherBitApartWithoutAvx2(const char* from, const char* end, char a, char b) {
  return FindEitherByMemchr(from, end, a, b);
}

const char* FindLastEither(const char* from, const char* end, char a, char b) {
  return FindLastEitherByMemrchr(from, end, a, b);
}

#endif

}  // namespace ByteSearch
