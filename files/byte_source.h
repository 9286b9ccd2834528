// Where a reading channel's bytes come from when they are not a file's: a
// test or a fuzz target hands the field reader bytes in memory, or a
// source that fails, and the block size its reads take them in, so that
// block ends land where the test wants them.
#pragma once

#include <cstddef>
#include <functional>

namespace FieldReader {

struct ByteSource {
  // The next bytes, at most `count` of them, into `into`: how many were
  // given (0 at the end), or a negative system error code (errno on
  // POSIX) for a failed read, which the reader reports as it reports the
  // file's.
  std::function<std::ptrdiff_t(char* into, std::size_t count)> read;
  // Bytes a read asks for: from 3 (a byte-order mark fits a block) up to
  // the file reads' 256 KiB.
  std::size_t block_size = 256 * 1024;
};

}  // namespace FieldReader
