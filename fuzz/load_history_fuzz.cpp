// Arbitrary bytes as XFRATE.DAT. Loading must not crash or change the file;
// a history that loads saves back in the canonical layout, which loads to
// the same table (and the same date, where the date is a plain item) and
// saves to the same bytes again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "history_file.h"
#include "rating_tables.h"

using FuzzSupport::Check;

namespace {

std::string ReadWhole(const char* path) {
  std::string bytes;
  if (FILE* file = std::fopen(path, "rb")) {
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
    std::fclose(file);
  }
  return bytes;
}

void WriteWhole(const char* path, const std::uint8_t* data, std::size_t size) {
  FILE* file = std::fopen(path, "wb");
  Check(file != nullptr, "can't write XFRATE.DAT");
  Check(std::fwrite(data, 1, size, file) == size, "can't write XFRATE.DAT");
  std::fclose(file);
}

// A from-date is written back as it stands, so it reads back the same only
// when the item rules leave it whole: no comma, quote or line end in it, no
// blanks or tabs at its start, no blank at its end.
bool ReadsBackWhole(const std::string& date) {
  if (date.find_first_of(",\"\r\n\x1a") != std::string::npos || date.empty()) return date.empty();
  return date.front() != ' ' && date.front() != '\t' && date.back() != ' ';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzSupport::EnterScratchDirectory();
  WriteWhole("XFRATE.DAT", data, size);

  RatingTables tables;
  RunState state;
  std::string problem = LoadHistory(tables, state);
  Check(ReadWhole("XFRATE.DAT") == std::string(reinterpret_cast<const char*>(data), size),
        "loading changed XFRATE.DAT");
  if (!problem.empty()) return 0;

  Check(SaveHistory(tables, state).empty(), "a loaded history could not be saved");
  std::string saved = ReadWhole("XFRATE.DAT");
  RatingTables again;
  RunState state_again;
  Check(LoadHistory(again, state_again).empty(), "a saved history does not load");
  Check(again.best.rate == tables.best.rate, "the table changed through save and load");
  Check(again.totals.value == tables.totals.value && again.counts.value == tables.counts.value,
        "the seeded averages changed through save and load");
  if (!ReadsBackWhole(state.from_date)) return 0;
  Check(state_again.from_date == state.from_date, "the from-date changed through save and load");
  Check(SaveHistory(again, state_again).empty() && ReadWhole("XFRATE.DAT") == saved,
        "saving the same table twice gave different files");
  return 0;
}
