/*
 * Carries a 64-bit digest over bytes; consecutive chunks give the whole's digest.
 */
#include "file_snapshot.h"

std::uint64_t ExtendDigest(std::uint64_t digest, const char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    digest ^= static_cast<unsigned char>(bytes[i]);
    digest *= 1099511628211ull;
  }
  return digest;
}
