#include "caller_log_scanner.h"

#include <cstring>
#include <string>

#include "byte_search.h"
#include "field_reader.h"
#include "file_channels.h"
#include "number_text.h"
#include "run_failure.h"

namespace {

// Offsets below are 0-based; the comments give the 1-based positions.
constexpr std::size_t kSpeedSearchStart = 21;  // position 22
constexpr std::string_view kSeparator = "******";
constexpr std::string_view kOff = "Off";
constexpr std::string_view kCompleted = "Completed";
constexpr std::string_view kCompletedUsing = "Completed using ";
constexpr std::string_view kErrors = "T/E=";
constexpr std::string_view kRate = "CPS=";
constexpr std::size_t kRateWidth = 5;
constexpr std::size_t kNone = std::string_view::npos;
constexpr std::size_t kToDateLength = 8;

// What the scan of a log changes. The to-date is kept here while the lines
// go by and written to RunState when the scan stops; the speed label's
// column is looked up again only when the label changes.
struct Scan {
  RatingTables& tables;
  RunState& state;
  int column = 0;
  char to_date[kToDateLength] = {};
  std::size_t to_date_length = 0;
  bool to_date_seen = false;

  Scan(RatingTables& t, RunState& s) : tables(t), state(s), column(SpeedColumnForLabel(s.speed_label)) {}
  Scan(const Scan&) = delete;
  Scan& operator=(const Scan&) = delete;
  ~Scan() {
    if (to_date_seen) state.to_date.assign(to_date, to_date_length);
  }
};

bool IsDatedLine(std::string_view line) { return line.size() >= 6 && line[2] == '-' && line[5] == '-'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

const char* Find(const char* from, const char* end, char c) {
  if (from == end) return end;  // an empty view may have no data at all: memchr(nullptr) is undefined
  const void* found = std::memchr(from, c, static_cast<std::size_t>(end - from));
  return found ? static_cast<const char*>(found) : end;
}

// The first place of `keyword` in `line` at or after `from`, searched by its
// byte at `pivot`, one that is rare in caller logs (most text there is in
// capitals), so that one byte search usually settles it.
std::size_t FindKeyword(std::string_view line, std::string_view keyword, std::size_t pivot, std::size_t from = 0) {
  if (line.size() < keyword.size() || from > line.size() - keyword.size()) return kNone;
  const char* const data = line.data();
  const char* const end = data + (line.size() - keyword.size()) + pivot + 1;  // past the last possible pivot
  for (const char* at = data + from + pivot; (at = Find(at, end, keyword[pivot])) != end; ++at) {
    if (std::memcmp(at - pivot, keyword.data(), keyword.size()) == 0) return static_cast<std::size_t>(at - pivot - data);
  }
  return kNone;
}

// The first place of a keyword ending in "=" ("T/E=", "CPS="), going from
// `equals`, the line's first "=", from one "=" to the next.
std::size_t FindMark(std::string_view line, const char* equals, std::string_view mark) {
  const char* const end = line.data() + line.size();
  const std::size_t before = mark.size() - 1;
  for (const char* at = equals; at != end; at = Find(at + 1, end, '=')) {
    if (static_cast<std::size_t>(at - line.data()) >= before && std::memcmp(at - before, mark.data(), before) == 0) {
      return static_cast<std::size_t>(at - before - line.data());
    }
  }
  return kNone;
}

// The text from 0-based `start`, at most `length` bytes, cut at the end.
std::string_view Piece(std::string_view line, std::size_t start, std::size_t length) {
  if (start >= line.size()) return {};
  return line.substr(start, length);
}

// 1-based position from a 0-based place, 0 for none.
std::size_t Position(std::size_t place) { return place == kNone ? 0 : place + 1; }

std::int32_t WholeNumber(std::string_view text) { return NumberText::RoundHalfEven(NumberText::ParseValue(text)); }

// The rate window. Digits followed by nothing but blanks, the way the host
// writes rates, are read directly; anything else by the full number rules.
std::int32_t RateValue(std::string_view window) {
  std::int32_t value = 0;
  std::size_t i = 0;
  for (; i < window.size() && IsDigit(window[i]); ++i) value = value * 10 + (window[i] - '0');
  const std::size_t digits = i;
  while (i < window.size() && window[i] == ' ') ++i;
  return digits > 0 && i == window.size() ? value : WholeNumber(window);
}

// The one character after "T/E=" (none reads as 0).
double ErrorCountValue(std::string_view piece) {
  if (piece.empty() || piece[0] == ' ') return 0;
  if (IsDigit(piece[0])) return piece[0] - '0';
  return NumberText::ParseValue(piece);
}

// The speed label from the piece after the "(" through the ")": the number
// it starts with, "E" when the ")" follows an "E", leading blanks dropped.
// Up to nine digits and an optional "E" before the ")", the way the host
// writes speeds, are taken directly (without leading zeros, as the number).
void SetSpeedLabel(std::string_view piece, bool error_correcting, Scan& scan) {
  char fast[12];
  std::string_view label;
  std::string slow;
  std::size_t digits = 0;
  while (digits < piece.size() && IsDigit(piece[digits])) ++digits;
  const std::size_t close = digits + (digits < piece.size() && piece[digits] == 'E' ? 1 : 0);
  if (digits > 0 && digits <= 9 && close + 1 == piece.size() && piece[close] == ')') {
    std::size_t first = 0;
    while (first + 1 < digits && piece[first] == '0') ++first;
    std::size_t length = digits - first;
    std::memcpy(fast, piece.data() + first, length);
    if (error_correcting) fast[length++] = 'E';
    label = std::string_view(fast, length);
  } else {
    slow = NumberText::ToText(WholeNumber(piece));
    if (error_correcting) slow.push_back('E');
    const std::size_t first = slow.find_first_not_of(' ');
    slow.erase(0, first == std::string::npos ? slow.size() : first);
    label = slow;
  }
  if (label != scan.state.speed_label) {
    scan.state.speed_label.assign(label);
    scan.column = SpeedColumnForLabel(label);
  }
}

// A dated line; one that holds "******" is ignored (as is one holding "Off",
// so that is looked for first).
void ReadDatedLine(std::string_view line, Scan& scan) {
  if (FindKeyword(line, kOff, 1) != kNone || line.find(kSeparator) != kNone) return;
  scan.to_date_length = std::min(line.size(), kToDateLength);
  std::memcpy(scan.to_date, line.data(), scan.to_date_length);
  scan.to_date_seen = true;
  const std::size_t open = Position(line.find('(', kSpeedSearchStart));
  const std::size_t close = Position(line.find(')', kSpeedSearchStart));
  if (open == 0 && close == 0) return;
  // A ")" before the "(", or a "(" with no ")", leaves no speed to take.
  if (close < open) RaiseFailure(FailureMessage::kIllegalFunctionCall);
  // From just after the "(" (the line's start when there is none) through
  // the ")".
  SetSpeedLabel(Piece(line, open, close - open), line[close - 2] == 'E', scan);
}

// Where a transfer line's parts are: 0-based places of the first "T/E=",
// "CPS=" and "Completed using ", kNone for those absent.
struct TransferMarks {
  std::size_t errors;
  std::size_t rate;
  std::size_t completed_using;
};

void ReadTransferLine(std::string_view line, const TransferMarks& marks, Scan& scan) {
  if (ErrorCountValue(Piece(line, marks.errors + kErrors.size(), 1)) > 1) return;

  // Without "CPS=" the window is taken from position 4, without
  // "Completed using " the letter from position 16, as the offsets fall.
  std::int32_t rate = RateValue(Piece(line, Position(marks.rate) + 3, kRateWidth));
  const std::size_t letter_at = Position(marks.completed_using) + kCompletedUsing.size() - 1;
  if (letter_at >= line.size()) RaiseFailure(FailureMessage::kIllegalFunctionCall);
  const int row = RowForLetter(static_cast<unsigned char>(line[letter_at]));

  const int column = scan.column;
  if (column == 0) return;  // a speed without a column counts nowhere
  scan.tables.totals.At(column) += rate;
  scan.tables.counts.At(column) += 1;
  if (rate > CapForColumn(column)) rate = 0;
  if (row < 1 || row > kProtocolRowCount) return;  // counted, but no row to hold it
  std::int32_t& best = scan.tables.best.At(column, row);
  if (best < rate) best = rate;
}

// One line on its own, every keyword searched in it.
void Classify(std::string_view line, Scan& scan) {
  if (IsDatedLine(line)) {
    ReadDatedLine(line, scan);
  } else if (line.find(kSeparator) != kNone) {
    return;
  } else if (line.find(kCompleted) != kNone) {
    const std::size_t errors = line.find(kErrors);
    if (errors != kNone) ReadTransferLine(line, {errors, line.find(kRate), line.find(kCompletedUsing)}, scan);
  }
}

// A line that holds "T/E=", given its first "=".
void ReadLineWithEquals(std::string_view line, const char* equals, Scan& scan) {
  const std::size_t errors = FindMark(line, equals, kErrors);
  if (errors == kNone) return;
  const std::size_t completed = FindKeyword(line, kCompleted, 3);
  if (completed == kNone) return;
  const std::size_t completed_using = FindKeyword(line, kCompletedUsing, 3, completed);
  ReadTransferLine(line, {errors, FindMark(line, equals, kRate), completed_using}, scan);
}

enum class LineStart { kNo, kYes, kUnsure };

// Whether the "-" at `dash` (at or after `from`, a line start) is the third
// character of a line, so that the line may be dated: the line must start
// right after a CR that ends a line (one without an LF right before it) and
// the LF that belongs to it, if any. After LF CR pairs only reading the
// lines one by one tells.
LineStart DashStartsDatedLine(const char* from, const char* dash) {
  if (dash - from < 2) return LineStart::kNo;
  const char* start = dash - 2;
  if (start == from) return LineStart::kYes;
  const char* before = start - 1;  // >= from
  if (*before == '\r') {
    if (before != from && before[-1] == '\n') return LineStart::kUnsure;
    return *start == '\n' ? LineStart::kNo : LineStart::kYes;  // an LF here ends the line before
  }
  if (*before != '\n') return LineStart::kNo;  // inside a line
  if (before == from || before[-1] != '\r') return LineStart::kNo;  // an LF that belongs to its line
  const char* cr = before - 1;
  return cr == from || cr[-1] != '\n' ? LineStart::kYes : LineStart::kUnsure;
}

// The first "-" (which may start a dated line) or "=" (which a line with
// "T/E=" holds) in [from, end), or `end`: both in one pass, since in a log
// they are only a line or two apart.
const char* FindDashOrEquals(const char* from, const char* end) { return ByteSearch::FindEither(from, end, '-', '='); }

// The first "=" of the line that ends at `line_end` (or `line_end`), given
// the first "-" or "=" at or after the line's start.
const char* FirstEquals(const char* next, const char* line_end) {
  if (next >= line_end) return line_end;
  return *next == '=' ? next : Find(next + 1, line_end, '=');
}

// Classifies the lines at the front of `ahead` until one needs ReadLine.
// Only dated lines and lines holding "T/E=" can count, and "-" and "=" are
// rare in a log: the next place of either is searched once for all the
// lines before it. Lines before a dated line that hold no "=" are passed
// over at once (when they are few enough that none can be too long), so
// most lines cost nothing at all; the others their line-end search and a
// few comparisons.
void ScanBufferedLines(std::string_view& ahead, Scan& scan) {
  if (ahead.empty()) return;
  const char* const end = ahead.data() + ahead.size();
  const char* next = FindDashOrEquals(ahead.data(), end);  // no "-" or "=" between the front of `ahead` and this
  std::string_view line;
  for (;;) {
    const char* const from = ahead.data();
    if (next == end) {
      // No line left that can count; the last CR must end a line.
      const auto rest = static_cast<std::size_t>(end - from);
      if (rest <= kMaxTextLength && (rest < 2 || end[-2] != '\n')) {
        ahead.remove_prefix(rest);
        return;
      }
    } else if (*next == '-') {
      const LineStart dated = DashStartsDatedLine(from, next);
      if (dated == LineStart::kNo) {
        next = FindDashOrEquals(next + 1, end);
        continue;
      }
      const auto passed = static_cast<std::size_t>(next - 2 - from);
      if (dated == LineStart::kYes && passed <= kMaxTextLength) ahead.remove_prefix(passed);
    }
    if (!FieldReader::TakeBufferedLine(ahead, line)) return;
    const char* const line_end = line.data() + line.size();
    if (IsDatedLine(line)) {
      ReadDatedLine(line, scan);
    } else if (next < line_end) {
      const char* const equals = FirstEquals(next, line_end);
      if (equals != line_end && line.find(kSeparator) == kNone) ReadLineWithEquals(line, equals, scan);
    }
    if (next < line_end) next = FindDashOrEquals(line_end, end);
  }
}

void ScanLog(std::string_view path, RatingTables& tables, RunState& state) {
  try {
    Scan scan(tables, state);
    FieldReader::OpenForSharedReading(kLogChannel, path);
    for (;;) {
      std::string_view ahead = FieldReader::BufferedLines(kLogChannel);
      const std::size_t buffered = ahead.size();
      ScanBufferedLines(ahead, scan);
      FieldReader::SkipBuffered(kLogChannel, buffered - ahead.size());
      // Nothing buffered, or a line the buffered scan leaves: one ReadLine.
      if (buffered == 0 || !ahead.empty()) Classify(FieldReader::ReadLine(kLogChannel), scan);
    }
  } catch (const RunFailure&) {
    // The end of the log, or a line that can't be taken apart: either ends
    // this log.
  }
  CloseQuietly(kLogChannel);
}

}  // namespace

void ClassifyLine(std::string_view line, RatingTables& tables, RunState& state) {
  Scan scan(tables, state);
  Classify(line, scan);
}

void ScanCallerLogs(RatingTables& tables, RunState& state) {
  for (const std::string& path : state.log_slots) ScanLog(path, tables, state);
}
