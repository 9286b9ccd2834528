// What Windows says of an open file, in the neutral terms of file_status.h.
#pragma once

#include <windows.h>

#include <cstdint>

#include "file_status.h"

// FILETIME counts 100 ns from 1601; FileStatus counts nanoseconds from 1970.
inline std::int64_t NanosecondsSince1970(const FILETIME& time) {
  constexpr std::int64_t kTicksFrom1601To1970 = 116444736000000000LL;
  const auto ticks = static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
  return (ticks - kTicksFrom1601To1970) * 100;
}

// False, with GetLastError() set, when Windows can't say. A device or a
// pipe is kOther; the identity is the volume's serial number and the file
// index, which NTFS keeps for the file's life. Windows has no permission
// bits: a read-only file has no write bit, every other file all of them.
// The kind is never kLink: whether the handle holds a link or what it leads
// to depends on how it was opened, so `attributes` tells a reparse point.
inline bool StatusOf(HANDLE handle, FileStatus& status, DWORD* attributes = nullptr) {
  status = {};
  if (attributes != nullptr) *attributes = 0;
  if (GetFileType(handle) != FILE_TYPE_DISK) return true;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return false;
  if (attributes != nullptr) *attributes = info.dwFileAttributes;
  status.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::kDirectory : FileKind::kPlain;
  status.device = info.dwVolumeSerialNumber;
  status.file_number = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  status.size = static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
  status.modified_ns = NanosecondsSince1970(info.ftLastWriteTime);
  status.links = info.nNumberOfLinks;
  status.permissions = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
  if (status.kind == FileKind::kDirectory) status.permissions |= 0111;
  return true;
}
