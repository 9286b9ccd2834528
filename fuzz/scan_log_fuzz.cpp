// Arbitrary bytes as a caller log, through the scanner's real path: the
// block's index, its candidates judged, the lines between counted. The scan
// must never fail, must come to the same tables, the same count of lines and
// of skipped lines and the same number for the first of them as the lines of
// the model of the reading rules, each classified on its own (a line too
// long to read or that can't be taken apart is skipped), a best rate only
// ever lands within its column's cap, and counts and totals stay within what
// the log's lines can give; the speed, none after a logon line that can't be
// read, is line by line's too, and so are the lines behind a byte-order mark.
// A detailed scan, which takes the same path and notes more, comes to the
// same, and its counts add up (its list of speeds too).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "caller_log_scanner.h"
#include "field_reader.h"
#include "file_channels.h"
#include "fuzz_support.h"
#include "rating_tables.h"

using FuzzSupport::Check;

namespace {

// The input's file and read block (see LineFileFor), the block at least a
// thirty-second of the file, and a line longer than a text one input in 256:
// the scan goes over each input several times, and a longer input read a
// few bytes at a time costs the fuzzer many shorter ones, where block ends
// fall at every place anyway.
void ScanFileFor(const std::uint8_t* data, std::size_t size, FuzzSupport::LineFile& input) {
  FuzzSupport::LineFileFor(data, size, 16, input);
  input.block_size = std::max(input.block_size, input.bytes.size() / 32);
}

// Kept from one input to the next, so that an input costs no set-up: the
// state each scan starts from, as a fresh run has it (its standard speed
// columns cost more to build than a short input's scan), and room for the
// input and the model's lines.
struct Scratch {
  const RunState fresh{};
  RunState quick;
  RunState detailed;
  RunState line_by_line;
  FuzzSupport::LineFile input;
  FuzzSupport::ReadOutcome line;
};

struct LineByLine {
  RatingTables tables;
  RunState& state;
  std::uint64_t lines = 0;
  std::uint64_t skipped = 0;
  std::uint64_t first_skipped = 0;
  std::uint64_t inner_marks = 0;  // lines after the file's first that began with marks

  void Skip() {
    if (skipped++ == 0) first_skipped = lines;
  }
};

bool IsDated(std::string_view line) { return line.size() >= 6 && line[2] == '-' && line[5] == '-'; }

// Whether the line kinds let `line` count or be skipped: a dated line ("-"
// third and sixth), one holding both of a transfer's keywords, or a
// transfer log's line, starting "(D)," or "(U),". Any other line is ignored.
bool MayCount(std::string_view line) {
  return IsDated(line) || line.starts_with("(D),") || line.starts_with("(U),") ||
         (line.find("T/E=") != std::string_view::npos && line.find("Completed") != std::string_view::npos);
}

// The lines as the model of the reading rules gives them, each classified
// on its own: what the scan's buffered passes and its reads line by line
// must come to together.
LineByLine ClassifyOneByOne(std::string_view file, Scratch& scratch) {
  scratch.line_by_line = scratch.fresh;
  LineByLine result{.state = scratch.line_by_line};
  FuzzSupport::ModelReader model{file};
  FuzzSupport::ReadOutcome& line = scratch.line;
  bool classified_one_that_cannot_count = false;
  TransferBatch batch;  // a transfer log's batch runs over consecutive lines
  for (;;) {
    model.Read(FuzzSupport::ReadKind::kLine, line);
    if (line.failed && line.code == FailureCode::kInputPastEnd) break;
    ++result.lines;
    if (line.failed) {  // too long for a text
      result.Skip();
      // One that starts as a dated line does leaves no speed, and the to-date.
      if (IsDated(line.text)) {
        result.state.speed_label.clear();
        result.state.speed_unreadable = true;
      }
      continue;
    }
    // A classification costs more than the rest of the model's work on a
    // line: of the lines that can't count only the first is classified,
    // which keeps a judgement that would count them in sight.
    if (!MayCount(line.text) && std::exchange(classified_one_that_cannot_count, true)) continue;
    if (!ClassifyLine(line.text, result.lines, result.tables, result.state, batch)) result.Skip();
  }
  result.inner_marks = model.inner_marks;
  return result;
}

bool SameTables(const RatingTables& a, const RatingTables& b) {
  return a.best.rate == b.best.rate && a.totals.value == b.totals.value && a.counts.value == b.counts.value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Scratch scratch;
  RatingTables tables;
  RunState& state = scratch.quick;
  state = scratch.fresh;
  ScanFileFor(data, size, scratch.input);
  const std::string& file = scratch.input.bytes;
  const OpenLog open = [](int channel) {
    FieldReader::OpenOnBytes(channel, scratch.input.bytes, scratch.input.block_size);
  };
  const LogScanReport log = ScanOneLog(open, tables, state, ScanDetail::kProblems);
  // A log saved as UTF-16 is refused before any line counts.
  if (file.starts_with("\xFF\xFE") || file.starts_with("\xFE\xFF")) {
    Check(log.outcome == LogScanReport::Outcome::kNotOpened && log.failure == FailureCode::kUtf16Text,
          "a UTF-16 log was scanned");
    Check(SameTables(tables, RatingTables{}), "a UTF-16 log changed the tables");
    return 0;
  }
  Check(log.outcome == LogScanReport::Outcome::kScanned && !log.failure, "the log was not scanned");

  for (int column = 1; column <= kSpeedColumnCount; ++column) {
    const std::int32_t cap = CapForColumn(state.speed_columns, column);
    for (const std::int32_t best : tables.best.rate[static_cast<std::size_t>(column - 1)]) {
      Check(best >= 0 && best <= cap, "a best rate outside 0 to the column's cap");
    }
    std::int64_t count = tables.counts.At(column);
    // A transfer line holds "Completed", "T/E=" and a letter 16 characters in.
    Check(count >= 0 && static_cast<std::size_t>(count) <= file.size() / 16, "more transfers than lines could hold");
    Check(std::llabs(tables.totals.At(column)) <= 2147483648LL * count, "a total larger than its rates");
  }
  Check(state.to_date.size() <= 8, "a to-date longer than eight characters");

  // The scan passes over whole buffers at once; it must come to what
  // reading the lines one by one and classifying each gives.
  const LineByLine expected = ClassifyOneByOne(file, scratch);
  Check(log.lines == expected.lines, "the scan's count of lines differs from line by line");
  Check(log.inner_marks == expected.inner_marks, "the lines behind a byte-order mark differ from the model's");
  Check(SameTables(tables, expected.tables), "the scan's tables differ from line by line");
  Check(state.to_date == expected.state.to_date && state.speed_label == expected.state.speed_label &&
            state.speed_unreadable == expected.state.speed_unreadable,
        "the scan's to-date or speed differs from line by line");
  Check(!state.speed_unreadable || state.speed_label.empty(), "a speed label while the speed is none");
  Check(log.skipped_lines == expected.skipped && log.first_skipped_line == expected.first_skipped,
        "the scan's count of skipped lines, or the first one's number, differs from line by line");

  // Counting everything changes nothing, and the counts add up.
  RatingTables detailed_tables;
  RunState& detailed_state = scratch.detailed;
  detailed_state = scratch.fresh;
  const LogScanReport detailed = ScanOneLog(open, detailed_tables, detailed_state, ScanDetail::kEverything);
  Check(SameTables(detailed_tables, tables) && detailed_state.to_date == state.to_date &&
            detailed.skipped_lines == log.skipped_lines && detailed.first_skipped_line == log.first_skipped_line &&
            detailed.lines == log.lines && detailed.inner_marks == log.inner_marks,
        "a detailed scan came to something else");
  std::uint64_t counted = 0;
  for (int column = 1; column <= kSpeedColumnCount; ++column)
    counted += static_cast<std::uint64_t>(tables.counts.At(column));
  Check(detailed.credited == counted, "credited transfers differ from the counts");
  // The list of speeds holds every credited transfer, at its column's speed,
  // and no rate above the fastest one it gives.
  std::uint64_t listed_in_columns = 0;
  for (const auto& [label, seen] : detailed.speeds) {
    const int column = SpeedColumnForLabel(state.speed_columns, label);
    Check(seen.transfers > 0, "a speed listed without transfers");
    if (column == 0) continue;
    listed_in_columns += seen.transfers;
    Check(static_cast<std::int64_t>(seen.transfers) == tables.counts.At(column),
          "a speed's transfers differ from its column's count");
    for (const std::int32_t best : tables.best.rate[static_cast<std::size_t>(column - 1)]) {
      Check(best <= seen.fastest, "a best rate above the fastest of its speed");
    }
  }
  Check(listed_in_columns == detailed.credited, "the speeds with a column list other than the credited transfers");
  Check(detailed.over_cap <= detailed.credited && detailed.no_row <= detailed.credited,
        "more transfers over the cap or without a row than credited");
  Check(detailed.logon_lines <= detailed.lines, "more logon lines than lines");
  Check(detailed.after_unreadable_logon + detailed.many_errors + detailed.credited <= detailed.lines,
        "more transfers than lines");
  Check(detailed.after_unreadable_logon == 0 || detailed.skipped_lines > 0,
        "transfers after an unreadable logon line, but no line skipped");

  // Every channel is given back.
  open(kLogChannel);
  FieldReader::Close(kLogChannel);
  return 0;
}
