// Arbitrary bytes as a caller log, through the scanner's real path: shared
// reading, line by line, each line classified. The scan must never fail, a
// best rate only ever lands within its column's cap, and counts and totals
// stay within what the log's lines can give.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "caller_log_scanner.h"
#include "field_reader.h"
#include "fuzz_support.h"
#include "rating_tables.h"

using FuzzSupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RatingTables tables;
  RunState state;
  state.log_slots[0] = FuzzSupport::WriteScratchFile(data, size);
  ScanCallerLogs(tables, state);

  for (int column = 1; column <= kSpeedColumnCount; ++column) {
    for (int row = 1; row <= kProtocolRowCount; ++row) {
      std::int32_t best = tables.best.At(column, row);
      Check(best >= 0 && best <= CapForColumn(column), "a best rate outside 0 to the column's cap");
    }
    std::int64_t count = tables.counts.At(column);
    // A transfer line holds "Completed", "T/E=" and a letter 16 characters in.
    Check(count >= 0 && static_cast<std::size_t>(count) <= size / 16, "more transfers than lines could hold");
    Check(std::llabs(tables.totals.At(column)) <= 2147483648LL * count, "a total larger than its rates");
  }
  Check(state.to_date.size() <= 8, "a to-date longer than eight characters");
  // Every channel is given back.
  FieldReader::OpenForReading(2, state.log_slots[0]);
  FieldReader::Close(2);
  return 0;
}
