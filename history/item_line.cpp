#include "item_line.h"

#include "run_failure.h"

int LineOfItem(FieldReader::FileChannel channel, std::uint64_t offset) {
  int line = 1;
  for (;;) {
    try {
      FieldReader::ReadLine(channel);
    } catch (const RunFailure& failure) {
      if (failure.code == FailureCode::kInputPastEnd) break;
      // A line too long for a text is passed over all the same.
      if (failure.code != FailureCode::kIllegalFunctionCall) throw;
    }
    // The item starts at or after the line end just taken (or its partner).
    if (offset < FieldReader::Offset(channel)) break;
    ++line;
  }
  return line;
}
