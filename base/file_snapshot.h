// What a file was when it was read: enough to tell later whether the file
// in its place is still the same one with the same bytes. The caller keeps
// it, reads whether there was a file, its size and its names, and hands it
// back to the replacement (file_replace.h), which alone compares it.
#pragma once

#include <cstddef>
#include <cstdint>

struct FileSnapshot {
  bool exists = false;
  std::int64_t size = 0;  // in bytes
  // Its names (hard links): a replacement takes the place of one of them
  // only, and the others keep the old file.
  std::uint64_t links = 1;

  // For the comparison: identity, time, content.
  std::uint64_t device = 0;
  std::uint64_t file_number = 0;
  std::int64_t modified_ns = 0;
  bool digest_known = false;  // false for a file too large or not readable
  std::uint64_t digest = 0;   // of all its bytes
};

// The digest of no bytes, which ExtendDigest carries on over a file's bytes
// in order (FNV-1a).
inline constexpr std::uint64_t kEmptyDigest = 14695981039346656037ull;
std::uint64_t ExtendDigest(std::uint64_t digest, const char* bytes, std::size_t count);
