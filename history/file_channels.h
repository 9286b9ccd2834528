// The rating tool's two file channels: one for the configuration, history and
// protocol files in turn, one for the caller logs.
#pragma once

#include "field_reader.h"

inline constexpr FieldReader::FileChannel kFileChannel = 1;
inline constexpr FieldReader::FileChannel kLogChannel = 2;
// Bytes of the tools' own, read back by the reader's rules (a from-date as
// a save writes it): never a file, so free whatever the others hold.
inline constexpr FieldReader::FileChannel kReadBackChannel = 3;
