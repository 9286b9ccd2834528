#include "history_file.h"

#include "field_reader.h"
#include "file_channels.h"
#include "number_text.h"
#include "run_failure.h"

namespace {

constexpr int kStoredRates = kSpeedColumnCount * kProtocolRowCount;

std::string Concat(std::string_view a, std::string_view b, std::string_view c = {}) {
  std::string text(a);
  text.append(b);
  text.append(c);
  return text;
}

std::string OpenProblem(const RunFailure& failure) {
  if (failure.message == FailureMessage::kFileNotFound) {
    return "The XFRATE.DAT File was not found in current path; xfsetup creates it";
  }
  return Concat("The XFRATE.DAT File can't be opened: ", failure.message);
}

// `rates_read` whole rates came before the failing read; the from-date
// follows the last of them.
std::string ReadProblem(const RunFailure& failure, int rates_read) {
  const bool at_date = rates_read == kStoredRates;
  if (failure.message == FailureMessage::kInputPastEnd) {
    if (at_date) return "The XFRATE.DAT File is incomplete: its from-date is missing (file left as it is)";
    return Concat("The XFRATE.DAT File is incomplete: it ends after ", std::to_string(rates_read),
                  " of its 234 rates (file left as it is)");
  }
  const std::string where =
      at_date ? std::string("its from-date") : Concat("rate ", std::to_string(rates_read + 1), " of 234");
  return Concat(Concat("The XFRATE.DAT File can't be read at ", where, ": "), failure.message,
                " (file left as it is)");
}

// Every non-zero stored rate is a sample; the column's mean of them then
// counts as one sample of the run's averages.
void SeedAverages(RatingTables& tables) {
  for (int column = 1; column <= kSpeedColumnCount; ++column) {
    std::int64_t& total = tables.totals.At(column);
    std::int64_t& count = tables.counts.At(column);
    if (total != 0 && count != 0) {
      total = NumberText::RoundQuotientHalfEven(total, count);
      count = 1;
    }
  }
}

void ReadRates(RatingTables& tables, int& rates_read) {
  for (int row = 1; row <= kProtocolRowCount; ++row) {
    for (int column = 1; column <= kSpeedColumnCount; ++column) {
      tables.best.At(column, row) = FieldReader::ReadInteger(kFileChannel);
      ++rates_read;
    }
    for (int column = 1; column <= kSpeedColumnCount; ++column) {
      const std::int32_t rate = tables.best.At(column, row);
      if (rate == 0) continue;
      tables.totals.At(column) += rate;
      tables.counts.At(column) += 1;
    }
  }
}

}  // namespace

std::string LoadHistory(RatingTables& tables, RunState& state) {
  try {
    FieldReader::OpenForReading(kFileChannel, kHistoryFileName);
  } catch (const RunFailure& failure) {
    return OpenProblem(failure);
  }
  int rates_read = 0;
  try {
    ReadRates(tables, rates_read);
    SeedAverages(tables);
    state.from_date = FieldReader::ReadText(kFileChannel);
  } catch (const RunFailure& failure) {
    CloseQuietly(kFileChannel);
    return ReadProblem(failure, rates_read);
  }
  CloseQuietly(kFileChannel);
  return {};
}

std::string SaveHistory(const RatingTables& tables, const RunState& state) {
  try {
    FieldReader::OpenForWriting(kFileChannel, kHistoryFileName);
    for (int row = 1; row <= kProtocolRowCount; ++row) {
      for (int column = 1; column <= kSpeedColumnCount; ++column) {
        FieldReader::WriteText(kFileChannel, NumberText::FormatFree(tables.best.At(column, row)));
      }
      FieldReader::WriteLineEnd(kFileChannel);
    }
    FieldReader::WriteText(kFileChannel, state.from_date);
    FieldReader::WriteLineEnd(kFileChannel);
    FieldReader::Close(kFileChannel);
  } catch (const RunFailure& failure) {
    CloseQuietly(kFileChannel);
    return Concat("The XFRATE.DAT File could not be saved: ", failure.message,
                  "; it keeps its previous content");
  }
  return {};
}
