/*
 * Moves the best rates and the from-date between XFRATE.DAT and the run's tables. Loading and
 * saving both walk the rates row by row and end with the date, so a change of order in one must be
 * made in the other. Failures come back as a sentence to show, and an empty string means success.
 * Loading fills the tables as it goes, so a failed load can leave part of the rates in them.
 */
#include "history_file.h"

#include "field_reader.h"
#include "file_channels.h"
#include "number_text.h"
#include "run_failure.h"

namespace {

constexpr int kStoredRates = kSpeedColumnCount * kProtocolRowCount;

constexpr std::string_view kLeftAsItIs = " (file left as it is)";

std::string OpenProblem(const RunFailure& failure) {
  if (failure.message == FailureMessage::kFileNotFound) {
    return "The XFRATE.DAT File was not found in current path; xfsetup creates it";
  }
  return "The XFRATE.DAT File can't be opened: " + std::string(failure.message);
}

// `rates_read` whole rates came before the failing read; the from-date
// follows the last of them.
std::string ReadProblem(const RunFailure& failure, int rates_read) {
  // Once all rates are in, the next read is the from-date, so a full count places the failure
  // there.
  const bool at_date = rates_read == kStoredRates;
  std::string problem;
  if (failure.message == FailureMessage::kInputPastEnd) {
    problem = at_date ? "The XFRATE.DAT File is incomplete: its from-date is missing"
                      : "The XFRATE.DAT File is incomplete: it ends after " + std::to_string(rates_read) +
                            " of its 234 rates";
  } else {
    const std::string where = at_date ? "its from-date" : "rate " + std::to_string(rates_read + 1) + " of 234";
    problem = "The XFRATE.DAT File can't be read at " + where + ": " + std::string(failure.message);
  }
  return problem + std::string(kLeftAsItIs);
}

// Every non-zero stored rate is a sample; the column's mean of them then
// counts as one sample of the run's averages.
void SeedAverages(RatingTables& tables) {
  for (int column = 1; column <= kSpeedColumnCount; ++column) {
    std::int64_t& total = tables.totals.At(column);
    std::int64_t& count = tables.counts.At(column);
    // A column without samples stays at zero, which also avoids dividing by zero. Rates 200 and
    // 300 give total 500 and count 2, which become 250 and 1; a later sample of 350 then makes the
    // mean 300, where a count left at 2 would give about 283.
    if (total != 0 && count != 0) {
      total = NumberText::RoundQuotientHalfEven(total, count);
      count = 1;
    }
  }
}

// An item where a rate belongs that holds no number at all: the file is not
// a history (a text or binary file put in its place), whatever its length.
struct NoNumber {};

std::int32_t ReadRate() {
  const std::string text = FieldReader::ReadIntegerText(kFileChannel);
  // Tested before parsing, and thrown as its own type so that LoadHistory can tell a wrong file
  // from a failed read.
  if (!NumberText::StartsWithNumber(text)) throw NoNumber{};
  return NumberText::RoundHalfEven(NumberText::ParseValue(text));
}

void ReadRates(RatingTables& tables, int& rates_read) {
  for (int row = 1; row <= kProtocolRowCount; ++row) {
    for (int column = 1; column <= kSpeedColumnCount; ++column) {
      tables.best.At(column, row) = ReadRate();
      // Counted after the store and through a reference, so the count survives an exception: 5
      // whole rates put the trouble at rate 6.
      ++rates_read;
    }
    for (int column = 1; column <= kSpeedColumnCount; ++column) {
      const std::int32_t rate = tables.best.At(column, row);
      // Zero is no sample; counting it would pull the column's mean down.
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
  } catch (const NoNumber&) {
    CloseQuietly(kFileChannel);
    return "The XFRATE.DAT File can't be read at rate " + std::to_string(rates_read + 1) +
           " of 234: it holds no number there" + std::string(kLeftAsItIs);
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
    // Closed inside the try so that a failure raised by Close is reported too.
    FieldReader::Close(kFileChannel);
  } catch (const RunFailure& failure) {
    CloseQuietly(kFileChannel);
    return "The XFRATE.DAT File could not be saved: " + std::string(failure.message) +
           "; it keeps its previous content";
  }
  return {};
}
