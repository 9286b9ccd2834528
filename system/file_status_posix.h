// A struct stat in the neutral terms of file_status.h.
#pragma once

#include <sys/stat.h>

#include "file_status.h"

// A pipe, socket or device is kOther. kLink comes up only when the stat didn't follow the link, as
// with AT_SYMLINK_NOFOLLOW.
inline FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kPlain;
  if (S_ISDIR(mode)) return FileKind::kDirectory;
  if (S_ISLNK(mode)) return FileKind::kLink;
  return FileKind::kOther;
}

inline FileStatus StatusFrom(const struct stat& status) {
  FileStatus neutral;
  neutral.kind = KindOf(status.st_mode);
  neutral.device = static_cast<std::uint64_t>(status.st_dev);
  neutral.file_number = static_cast<std::uint64_t>(status.st_ino);
  neutral.size = static_cast<std::int64_t>(status.st_size);
  // The seconds are widened before multiplying, so a narrower time_t can't overflow: 2 s and 5 ns
  // give 2000000005.
  neutral.modified_ns = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
  // The mask drops the type bits, which `kind` already holds: 0100644 becomes 0644.
  neutral.permissions = static_cast<std::uint32_t>(status.st_mode & 07777);
  neutral.owner = static_cast<std::uint32_t>(status.st_uid);
  neutral.group = static_cast<std::uint32_t>(status.st_gid);
  neutral.links = static_cast<std::uint64_t>(status.st_nlink);
  return neutral;
}
