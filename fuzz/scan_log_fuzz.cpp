// Arbitrary bytes as a caller log, through the scanner's real path. The scan
// must never fail, must come to the same tables as reading the lines one by
// one and classifying each, a best rate only ever lands within its column's
// cap, and counts and totals stay within what the log's lines can give.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "caller_log_scanner.h"
#include "field_reader.h"
#include "fuzz_support.h"
#include "rating_tables.h"

using FuzzSupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RatingTables tables;
  RunState state;
  const std::string file = FuzzSupport::FileWithBlockBoundary(data, size);
  state.log_slots[0] = FuzzSupport::WriteScratchFile(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
  ScanCallerLogs(tables, state);

  for (int column = 1; column <= kSpeedColumnCount; ++column) {
    for (int row = 1; row <= kProtocolRowCount; ++row) {
      std::int32_t best = tables.best.At(column, row);
      Check(best >= 0 && best <= CapForColumn(column), "a best rate outside 0 to the column's cap");
    }
    std::int64_t count = tables.counts.At(column);
    // A transfer line holds "Completed", "T/E=" and a letter 16 characters in.
    Check(count >= 0 && static_cast<std::size_t>(count) <= file.size() / 16, "more transfers than lines could hold");
    Check(std::llabs(tables.totals.At(column)) <= 2147483648LL * count, "a total larger than its rates");
  }
  Check(state.to_date.size() <= 8, "a to-date longer than eight characters");

  // The scan searches whole buffers at once; it must come to what reading
  // the lines one by one and classifying each gives.
  RatingTables expected;
  RunState expected_state;
  FieldReader::OpenForSharedReading(2, state.log_slots[0]);
  try {
    for (;;) ClassifyLine(FieldReader::ReadLine(2), expected, expected_state);
  } catch (const RunFailure&) {
  }
  FieldReader::Close(2);
  Check(tables.best.rate == expected.best.rate, "the scan's best rates differ from line by line");
  Check(tables.totals.value == expected.totals.value && tables.counts.value == expected.counts.value,
        "the scan's totals differ from line by line");
  Check(state.to_date == expected_state.to_date && state.speed_label == expected_state.speed_label,
        "the scan's to-date or speed label differs from line by line");
  // Every channel is given back.
  FieldReader::OpenForReading(2, state.log_slots[0]);
  FieldReader::Close(2);
  return 0;
}
