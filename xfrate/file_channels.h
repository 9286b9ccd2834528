// The rating tool's two file channels: one for the configuration, history and
// protocol files in turn, one for the caller logs.
#pragma once

#include "field_reader.h"
#include "run_failure.h"

inline constexpr FieldReader::FileChannel kFileChannel = 1;
inline constexpr FieldReader::FileChannel kLogChannel = 2;

// Close for the failure paths: a reading channel never fails to close, and a
// failed write has been reported already.
inline void CloseQuietly(FieldReader::FileChannel channel) {
  try {
    FieldReader::Close(channel);
  } catch (const RunFailure&) {
  }
}
