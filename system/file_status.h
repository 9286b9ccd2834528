// What the system says of a file, in terms both platforms can give.
#pragma once

#include <cstdint>

enum class FileKind { kPlain, kDirectory, kLink, kOther };

struct FileStatus {
  FileKind kind = FileKind::kOther;
  // Identity: two names with the same device and file number are one file.
  std::uint64_t device = 0;
  std::uint64_t file_number = 0;
  std::int64_t size = 0;
  // Last change of the content, in nanoseconds since 1970.
  std::int64_t modified_ns = 0;
  // Access in POSIX terms: the permission bits (07777), owner and group. A
  // system without them gives what its attributes come closest to (a
  // read-only file has no write bit).
  std::uint32_t permissions = 0;
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  // The names the file has in the file system (hard links).
  std::uint64_t links = 1;
};

inline bool SameFile(const FileStatus& a, const FileStatus& b) {
  return a.device == b.device && a.file_number == b.file_number;
}
