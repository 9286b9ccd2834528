// Arbitrary bytes as XFRATE.SPD. Reading must not crash and must close the
// file. The file gives columns exactly when the item rules, read by the
// plain model, give 1 to 9 pairs of a good label (each once, at most one of
// letters alone) and a good cap, blank label items passed over, each pair
// with the name that may end its cap's line; then the columns are the
// model's pairs.
// Otherwise the one problem line, naming the line of the item at fault as
// the model counts lines (no line for a UTF-16 file), leaves the columns as
// they were. The
// columns' SPEEDS line reads back as the same columns; so does any SPEEDS
// line the input holds, once written again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "field_reader.h"
#include "fuzz_support.h"
#include "run_failure.h"
#include "speed_columns.h"

using FuzzSupport::Check;
using FuzzSupport::ModelReader;
using FuzzSupport::ReadKind;

namespace {

std::string_view Trimmed(std::string_view item) {
  const std::size_t first = item.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return item.substr(first, item.find_last_not_of(" \t") - first + 1);
}

// A cap as the file may give it: empty (9999), or plain digits for 1 to 9999.
std::optional<std::int32_t> ModelCap(std::string_view item) {
  if (item.empty()) return 9999;
  std::int64_t value = 0;
  for (char c : item) {
    if (c < '0' || c > '9') return std::nullopt;
    value = std::min<std::int64_t>(value * 10 + (c - '0'), 100000);
  }
  if (value < 1 || value > 9999) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// The line that the byte at `position` is on: one more than the line ends
// before it, a line end's partner right after it counting with it.
int ModelLine(std::string_view bytes, std::size_t position) {
  int line = 1;
  for (std::size_t at = 0; at < position && at < bytes.size(); ++at) {
    if (bytes[at] != '\r' && bytes[at] != '\n') continue;
    ++line;
    if (at + 1 < position && bytes[at + 1] == (bytes[at] == '\r' ? '\n' : '\r')) ++at;
  }
  return line;
}

// What the model reads: the pairs, or nothing for a file that gives no
// columns; then the lines the problem names first, in order (none when the
// file names no speed).
struct ModelFile {
  std::optional<std::vector<SpeedColumn>> pairs;
  std::vector<int> lines;
};

// Whether the reader's last item ended its line: the next read starts one,
// or would find the file's end.
bool EndsLine(const ModelReader& reader) {
  if (reader.line_start) return true;
  ModelReader probe = reader;
  const FuzzSupport::ReadOutcome next = probe.Read(ReadKind::kText);
  return next.failed && next.code == FailureCode::kInputPastEnd;
}

ModelFile ModelPairs(std::string_view bytes) {
  ModelReader reader{bytes};
  std::vector<SpeedColumn> pairs;
  std::vector<int> label_lines;
  const auto refused = [](std::vector<int> lines) { return ModelFile{std::nullopt, std::move(lines)}; };
  std::optional<FuzzSupport::ReadOutcome> ahead;  // an item read for a name that was the next label
  int ahead_line = 0;
  for (;;) {
    const int line = ahead ? ahead_line : ModelLine(bytes, reader.position);
    FuzzSupport::ReadOutcome label = ahead ? *std::exchange(ahead, std::nullopt) : reader.Read(ReadKind::kText);
    if (label.failed) {
      if (label.code == FailureCode::kUtf16Text) return refused({});  // the file, not a line, is at fault
      if (label.code != FailureCode::kInputPastEnd) return refused({line});
      if (pairs.empty()) return refused({});
      return {pairs, {}};
    }
    const std::string_view text = Trimmed(label.text);
    if (text.empty()) continue;
    if (pairs.size() == kSpeedColumnCount || !IsColumnLabel(text)) return refused({line});
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      if (pairs[i].label != text) continue;
      if (label_lines[i] == line) return refused({line});
      return refused({label_lines[i], line});
    }
    for (std::size_t i = 0; i < pairs.size() && IsNoSpeedLabel(text); ++i) {
      if (!IsNoSpeedLabel(pairs[i].label)) continue;
      if (label_lines[i] == line) return refused({line});
      return refused({label_lines[i], line});
    }
    const int cap_line = ModelLine(bytes, reader.position);
    FuzzSupport::ReadOutcome cap_item = reader.Read(ReadKind::kText);
    if (cap_item.failed) return refused({cap_item.code == FailureCode::kInputPastEnd ? line : cap_line});
    const std::optional<std::int32_t> cap = ModelCap(Trimmed(cap_item.text));
    if (!cap) return refused({line});
    pairs.push_back({std::string(text), *cap});
    label_lines.push_back(line);
    if (EndsLine(reader)) continue;
    // An item that ends the cap's line and is no speed is the column's name.
    const int name_line = ModelLine(bytes, reader.position);
    FuzzSupport::ReadOutcome next = reader.Read(ReadKind::kText);
    if (next.failed) {
      if (next.code == FailureCode::kUtf16Text) return refused({});
      if (next.code != FailureCode::kInputPastEnd) return refused({name_line});
      return {pairs, {}};
    }
    const std::string_view name = Trimmed(next.text);
    if (EndsLine(reader) && !name.empty() && !IsSpeedLabel(name)) {
      if (!IsColumnName(name)) return refused({name_line});
      pairs.back().name = std::string(name);
      continue;
    }
    ahead = std::move(next);
    ahead_line = name_line;
  }
}

// The lines a problem names before anything it quotes: "on line 3" or "on
// lines 2 and 5".
std::vector<int> NamedLines(std::string_view problem) {
  const auto number_at = [&](std::size_t at) {
    int n = 0;
    while (at < problem.size() && problem[at] >= '0' && problem[at] <= '9') n = n * 10 + (problem[at++] - '0');
    return n;
  };
  const std::size_t at = problem.find(" on line");
  if (at == std::string_view::npos) return {};
  if (problem.substr(at).starts_with(" on lines ")) {
    const std::size_t first = at + 10;
    return {number_at(first), number_at(problem.find(" and ", first) + 5)};
  }
  return {number_at(at + 9)};
}

void CheckSpeedsLineReadsBack(const SpeedColumns& columns) {
  const std::optional<SpeedColumns> again = ColumnsFromSpeedsLine(SpeedsLine(columns));
  Check(again.has_value() && SameLabels(*again, columns), "a SPEEDS line does not read back as its columns");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const RunPlace& scratch = FuzzSupport::ScratchPlace();
  FILE* file = std::fopen(FuzzSupport::ScratchPath("XFRATE.SPD").c_str(), "wb");
  Check(file != nullptr && std::fwrite(data, 1, size, file) == size, "can't write XFRATE.SPD");
  std::fclose(file);
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  SpeedColumns columns = StandardSpeedColumns();
  const std::string problem = RefusalLine([&] { ReadSpeedColumns(scratch, columns); });
  const ModelFile model_file = ModelPairs(bytes);
  const std::optional<std::vector<SpeedColumn>>& model = model_file.pairs;
  if (!problem.empty()) {
    Check(problem.starts_with("The XFRATE.SPD File ") && problem.find('\n') == std::string::npos,
          "a problem that is not one line about XFRATE.SPD");
    Check(!model.has_value(), "a file the model reads as columns was refused");
    Check(NamedLines(problem) == model_file.lines, "a problem names another line than the model's");
    Check(HasStandardLabels(columns) && !columns.from_speed_file, "a refused file changed the columns");
  } else {
    Check(model.has_value(), "a file the model refuses gave columns");
    Check(columns.from_speed_file, "columns from the file are not marked so");
    for (std::size_t i = 0; i < columns.column.size(); ++i) {
      const SpeedColumn& column = columns.column[i];
      if (i < model->size()) {
        Check(column.label == (*model)[i].label && column.cap == (*model)[i].cap && column.name == (*model)[i].name,
              "a column differs from the model's");
      } else {
        Check(column.label.empty(), "a column past the file's pairs is in use");
      }
    }
    CheckSpeedsLineReadsBack(columns);
  }
  // The file is closed again: the channel opens.
  FieldReader::OpenForReading(1, scratch, "XFRATE.SPD");
  FieldReader::Close(1);

  if (const std::optional<SpeedColumns> named = ColumnsFromSpeedsLine(bytes.substr(0, bytes.find('\r')))) {
    for (int column = 1; column <= kSpeedColumnCount; ++column) {
      Check(!ColumnInUse(*named, column) || IsColumnLabel(named->column[static_cast<std::size_t>(column - 1)].label),
            "a SPEEDS line gave a bad label");
    }
    CheckSpeedsLineReadsBack(*named);
  }
  return 0;
}
