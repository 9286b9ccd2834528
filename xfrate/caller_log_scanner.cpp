#include "caller_log_scanner.h"

#include <string>

#include "field_reader.h"
#include "file_channels.h"
#include "number_text.h"
#include "run_failure.h"

namespace {

// Offsets below are 0-based; the comments give the 1-based positions.
constexpr std::size_t kSpeedSearchStart = 21;  // position 22
constexpr std::string_view kCompletedUsing = "Completed using ";
constexpr std::size_t kRateWidth = 5;

bool Holds(std::string_view line, std::string_view keyword) {
  return line.find(keyword) != std::string_view::npos;
}

bool IsDatedLine(std::string_view line) { return line.size() >= 6 && line[2] == '-' && line[5] == '-'; }

// The text from 0-based `start`, at most `length` bytes, cut at the end.
std::string_view Piece(std::string_view line, std::size_t start, std::size_t length) {
  if (start >= line.size()) return {};
  return line.substr(start, length);
}

// 1-based position of `c` at or after 0-based `from`, 0 when absent.
std::size_t PositionOf(std::string_view line, char c, std::size_t from) {
  const std::size_t found = line.find(c, from);
  return found == std::string_view::npos ? 0 : found + 1;
}

std::size_t PositionOf(std::string_view line, std::string_view keyword) {
  const std::size_t found = line.find(keyword);
  return found == std::string_view::npos ? 0 : found + 1;
}

void ReadDatedLine(std::string_view line, RunState& state) {
  if (Holds(line, "Off")) return;
  state.to_date.assign(line.substr(0, 8));
  const std::size_t open = PositionOf(line, '(', kSpeedSearchStart);
  const std::size_t close = PositionOf(line, ')', kSpeedSearchStart);
  if (open == 0 && close == 0) return;
  // A ")" before the "(", or a "(" with no ")", leaves no speed to take.
  if (close < open) RaiseFailure(FailureMessage::kIllegalFunctionCall);
  // From just after the "(" (the line's start when there is none) through
  // the ")".
  const std::int32_t speed = NumberText::RoundHalfEven(NumberText::ParseValue(Piece(line, open, close - open)));
  std::string label = NumberText::ToText(speed);
  if (line[close - 2] == 'E') label.push_back('E');
  const std::size_t first = label.find_first_not_of(' ');
  state.speed_label.assign(label, first == std::string::npos ? label.size() : first);
}

void ReadTransferLine(std::string_view line, RatingTables& tables, const RunState& state) {
  const std::size_t errors_at = line.find("T/E=") + 4;
  if (NumberText::ParseValue(Piece(line, errors_at, 1)) > 1) return;

  // Without "CPS=" the window is taken from position 4, without
  // "Completed using " the letter from position 16, as the offsets fall.
  const std::size_t rate_at = PositionOf(line, "CPS=") + 3;
  std::int32_t rate = NumberText::RoundHalfEven(NumberText::ParseValue(Piece(line, rate_at, kRateWidth)));
  const std::size_t letter_at = PositionOf(line, kCompletedUsing) + kCompletedUsing.size() - 1;
  if (letter_at >= line.size()) RaiseFailure(FailureMessage::kIllegalFunctionCall);
  const int row = RowForLetter(static_cast<unsigned char>(line[letter_at]));

  const int column = SpeedColumnForLabel(state.speed_label);
  if (column == 0) return;  // a speed without a column counts nowhere
  tables.totals.At(column) += rate;
  tables.counts.At(column) += 1;
  if (rate > CapForColumn(column)) rate = 0;
  if (row < 1 || row > kProtocolRowCount) return;  // counted, but no row to hold it
  std::int32_t& best = tables.best.At(column, row);
  if (best < rate) best = rate;
}

void ScanLog(std::string_view path, RatingTables& tables, RunState& state) {
  try {
    FieldReader::OpenForSharedReading(kLogChannel, path);
    for (;;) ClassifyLine(FieldReader::ReadLine(kLogChannel), tables, state);
  } catch (const RunFailure&) {
    // The end of the log, or a line that can't be taken apart: either ends
    // this log.
  }
  CloseQuietly(kLogChannel);
}

}  // namespace

void ClassifyLine(std::string_view line, RatingTables& tables, RunState& state) {
  if (Holds(line, "******")) return;
  if (IsDatedLine(line)) {
    ReadDatedLine(line, state);
  } else if (Holds(line, "Completed") && Holds(line, "T/E=")) {
    ReadTransferLine(line, tables, state);
  }
}

void ScanCallerLogs(RatingTables& tables, RunState& state) {
  for (const std::string& path : state.log_slots) ScanLog(path, tables, state);
}
