// Arbitrary bytes as XFRATE.DAT. Loading must not crash or change the file.
// A history loads exactly when the item rules, read by the plain model,
// find 234 rates, a from-date that a save can write back and nothing after
// it but blank lines and at most one SPEEDS line, which names the run's
// columns (the run takes the columns of the input's first line after the
// date when it names some); one that loads saves back in the canonical
// layout, which loads to the same table, date and columns and saves to the
// same bytes again. A run
// with one speed more takes the history on exactly when its column holds
// only zeros. The input is
// also tried as a from-date: one that can be stored reads back as it is,
// one that can't is refused and leaves the file alone.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "history_file.h"
#include "rating_tables.h"
#include "run_failure.h"

using FuzzSupport::Check;
using FuzzSupport::ModelReader;
using FuzzSupport::ReadKind;
using FuzzSupport::ScratchPath;
using FuzzSupport::ScratchPlace;

namespace {

// XFRATE.DAT in the scratch place, which the history's phases are given.
std::string ReadWhole() {
  std::string bytes;
  if (FILE* file = std::fopen(ScratchPath("XFRATE.DAT").c_str(), "rb")) {
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
    std::fclose(file);
  }
  return bytes;
}

void WriteWhole(std::string_view bytes) {
  FILE* file = std::fopen(ScratchPath("XFRATE.DAT").c_str(), "wb");
  Check(file != nullptr, "can't write XFRATE.DAT");
  Check(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size(), "can't write XFRATE.DAT");
  std::fclose(file);
}

// What the model finds past 234 rates and a from-date: the lines after it
// that are not blank, whether it read them to the end, and the date.
struct ModelHistory {
  bool items_read = false;
  bool read_to_end = false;
  std::vector<std::string> lines_after;
  std::string from_date;
};

ModelHistory ReadModelHistory(std::string_view bytes) {
  ModelHistory history;
  ModelReader reader{bytes};
  for (int rate = 0; rate < kSpeedColumnCount * kProtocolRowCount; ++rate) {
    if (reader.Read(ReadKind::kIntegerText).failed) return history;
  }
  FuzzSupport::ReadOutcome date = reader.Read(ReadKind::kText);
  if (date.failed) return history;
  history.items_read = true;
  history.from_date = date.text;
  for (;;) {
    FuzzSupport::ReadOutcome line = reader.Read(ReadKind::kLine);
    if (line.failed) {
      history.read_to_end = line.code == FailureCode::kInputPastEnd;
      return history;
    }
    if (line.text.find_first_not_of(" \t\r\n") != std::string::npos) history.lines_after.push_back(line.text);
  }
}

// The columns the first line after the date names, if it is a SPEEDS line
// that names some; else the standard nine.
SpeedColumns RunColumns(const ModelHistory& model) {
  if (!model.lines_after.empty()) {
    if (std::optional<SpeedColumns> named = ColumnsFromSpeedsLine(model.lines_after.front())) return *named;
  }
  return StandardSpeedColumns();
}

// Whether what follows the date is all a history may hold there, for a run
// of these columns.
bool AcceptedAfterDate(const ModelHistory& model, const SpeedColumns& columns) {
  if (!model.read_to_end || model.lines_after.size() > 1) return false;
  if (model.lines_after.empty()) return HasStandardLabels(columns);
  const std::optional<SpeedColumns> named = ColumnsFromSpeedsLine(model.lines_after.front());
  return named && SameLabels(*named, columns);
}

// A run that names one speed more than the loaded history, after its last
// column: the same file loads exactly when the history holds only zeros
// in that column, and its save then records the longer SPEEDS line.
void CheckAddedColumn(std::string_view bytes, const RatingTables& loaded, const SpeedColumns& columns) {
  const int used = ColumnsInUse(columns);
  if (used == kSpeedColumnCount) return;
  SpeedColumns longer = columns;
  longer.from_speed_file = true;
  longer.column[static_cast<std::size_t>(used)].label =
      SpeedColumnForLabel(columns, "999999E") != 0 ? "999998E" : "999999E";
  bool empty = true;
  for (int row = 1; row <= kProtocolRowCount; ++row) empty = empty && loaded.best.At(used + 1, row) == 0;
  WriteWhole(bytes);
  RatingTables tables;
  RunState state;
  state.speed_columns = longer;
  const std::string problem = RefusalLine([&] { LoadHistory(ScratchPlace(), tables, state, std::nullopt); });
  if (!empty) {
    Check(
        problem.find(", and the history holds rates in column " + std::to_string(used + 1) + ",") != std::string::npos,
        "a speed added where the history holds rates was not refused for it");
    return;
  }
  Check(problem.empty() && state.columns_added == 1, "a speed added at an empty column was not taken on");
  Check(tables.best.rate == loaded.best.rate, "taking a speed on changed the table");
  Check(RefusalLine([&] { SaveHistory(ScratchPlace(), tables, state, std::nullopt); }).empty() &&
            ReadWhole().ends_with(SpeedsLine(longer) + "\r\n"),
        "a speed taken on was not saved in the SPEEDS line");
}

void CheckLoadedFile(std::string_view bytes) {
  WriteWhole(bytes);
  const ModelHistory model = ReadModelHistory(bytes);
  RatingTables tables;
  RunState state;
  state.speed_columns = RunColumns(model);
  std::string problem = RefusalLine([&] { LoadHistory(ScratchPlace(), tables, state, std::nullopt); });
  Check(ReadWhole() == bytes, "loading changed XFRATE.DAT");

  const bool stray = problem.starts_with("The XFRATE.DAT File holds more than");
  if (problem.starts_with("The XFRATE.DAT File can't be saved again")) {
    Check(model.items_read && !CanStoreFromDate(model.from_date), "a from-date that a save writes back was refused");
  }
  if (problem.empty()) {
    Check(model.items_read && AcceptedAfterDate(model, state.speed_columns),
          "a history with more after its date, or of other columns, was loaded");
    Check(model.from_date == state.from_date, "the model read another from-date");
  }
  if (stray) Check(model.items_read && !model.lines_after.empty(), "blank lines after the date were refused");
  if (model.items_read && AcceptedAfterDate(model, state.speed_columns)) {
    Check(problem.empty() || problem.starts_with("The XFRATE.DAT File can't be read") ||
              problem.starts_with("The XFRATE.DAT File is incomplete") ||
              (problem.starts_with("The XFRATE.DAT File can't be saved again") && !CanStoreFromDate(model.from_date)),
          "a history the model accepts was refused for what follows its date");
  }
  for (int column = 1; column <= kSpeedColumnCount; ++column) {
    if (!ColumnInUse(state.speed_columns, column)) {
      Check(tables.totals.At(column) == 0 && tables.counts.At(column) == 0,
            "an unused column took part in the averages");
    }
  }
  if (!problem.empty()) return;

  Check(CanStoreFromDate(state.from_date), "a loaded from-date can't be stored");
  Check(RefusalLine([&] { SaveHistory(ScratchPlace(), tables, state, std::nullopt); }).empty(),
        "a loaded history could not be saved");
  std::string saved = ReadWhole();
  Check(HasStandardLabels(state.speed_columns) || saved.ends_with(SpeedsLine(state.speed_columns) + "\r\n"),
        "a history of other columns was saved without its SPEEDS line");
  RatingTables again;
  RunState state_again;
  state_again.speed_columns = state.speed_columns;
  Check(RefusalLine([&] { LoadHistory(ScratchPlace(), again, state_again, std::nullopt); }).empty(),
        "a saved history does not load");
  Check(again.best.rate == tables.best.rate, "the table changed through save and load");
  Check(again.totals.value == tables.totals.value && again.counts.value == tables.counts.value,
        "the seeded averages changed through save and load");
  Check(state_again.from_date == state.from_date, "the from-date changed through save and load");
  Check(RefusalLine([&] { SaveHistory(ScratchPlace(), again, state_again, std::nullopt); }).empty() &&
            ReadWhole() == saved,
        "saving the same table twice gave different files");
  CheckAddedColumn(bytes, tables, state.speed_columns);
}

void CheckStoredDate(std::string_view date) {
  const std::string before = "before\r\n";
  WriteWhole(before);
  RatingTables tables;
  RunState state;
  state.from_date = date;
  const bool stored = RefusalLine([&] { SaveHistory(ScratchPlace(), tables, state, std::nullopt); }).empty();
  Check(stored == CanStoreFromDate(date), "a date was saved against CanStoreFromDate, or not saved");
  if (!stored) {
    Check(ReadWhole() == before, "a refused date changed the file");
    return;
  }
  RatingTables loaded;
  RunState state_loaded;
  Check(RefusalLine([&] { LoadHistory(ScratchPlace(), loaded, state_loaded, std::nullopt); }).empty(),
        "a history with a stored date does not load");
  Check(state_loaded.from_date == date, "a stored date read back otherwise");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckLoadedFile(bytes);
  CheckStoredDate(bytes.substr(0, 512));
  return 0;
}
