// Looking for either of two bytes in one pass. Where two memchr calls would
// each go over the same bytes, this goes over them once; the caller-log scan
// and the reader's block checks use it for bytes that are rare but never far
// apart in a log, where the cost of starting a search counts as much as the
// bytes it passes.
#pragma once

namespace ByteSearch {

// The first byte of [from, end) that is `a` or `b`, or `end`. Never reads
// outside the range.
const char* FindEither(const char* from, const char* end, char a, char b);

// The first byte of [from, end) that is `a`, `b` or `c`, or `end`.
const char* FindAnyOfThree(const char* from, const char* end, char a, char b, char c);

// The same with memchr calls, each stopping where the one before found its
// byte: what the two are on machines without SSE2.
const char* FindEitherByMemchr(const char* from, const char* end, char a, char b);
const char* FindAnyOfThreeByMemchr(const char* from, const char* end, char a, char b, char c);

}  // namespace ByteSearch
