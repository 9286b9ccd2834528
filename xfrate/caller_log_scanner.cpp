#include "caller_log_scanner.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "byte_search.h"
#include "field_reader.h"
#include "file_channels.h"
#include "line_index.h"
#include "logon_date.h"
#include "number_text.h"
#include "run_failure.h"
#include "transfer_log_line.h"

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
constexpr std::size_t kListedSpeedLabels = 40;

// A speed label's bytes packed into two words, for comparing labels without
// a byte search: every label the host writes fits (nine digits and an "E").
struct LabelKey {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  std::size_t length = 0;
  bool operator==(const LabelKey&) const = default;
};
constexpr std::size_t kKeyedLabelLength = 2 * sizeof(std::uint64_t);

// One more byte at the key's end; the key has room for it.
void AppendToKey(LabelKey& key, char c) {
  const std::uint64_t byte = static_cast<unsigned char>(c);
  (key.length < sizeof key.low ? key.low : key.high) |= byte << (8 * (key.length % sizeof key.low));
  ++key.length;
}

// Built a byte at a time in registers: a copy through memory and two word
// loads of it would wait for the copy's stores on every new label.
LabelKey KeyForLabel(std::string_view label) {
  LabelKey key;
  for (const char c : label) AppendToKey(key, c);
  return key;
}

std::string TextOfKey(const LabelKey& key) {
  std::string text(key.length, '\0');
  for (std::size_t i = 0; i < key.length; ++i) {
    const std::uint64_t word = i < sizeof key.low ? key.low : key.high;
    text[i] = static_cast<char>(word >> (8 * (i % sizeof key.low)));
  }
  return text;
}

// The columns' labels as keys, so that the column for a new speed label is
// a few word compares; a label too long for a key has none (length 0).
struct ColumnKeys {
  std::array<LabelKey, kSpeedColumnCount> key;

  explicit ColumnKeys(const SpeedColumns& columns) {
    for (int column = 1; column <= kSpeedColumnCount; ++column) {
      const std::string& label = columns.column[static_cast<std::size_t>(column - 1)].label;
      if (!label.empty() && label.size() <= kKeyedLabelLength)
        key[static_cast<std::size_t>(column - 1)] = KeyForLabel(label);
    }
  }

  // As SpeedColumnForLabel for the label `wanted` packs; an unused column
  // matches nothing.
  int ColumnFor(const LabelKey& wanted) const {
    if (wanted.length == 0) return 0;
    for (std::size_t i = 0; i < key.size(); ++i) {
      if (key[i] == wanted) return static_cast<int>(i) + 1;
    }
    return 0;
  }
};

// What the scan of a log changes, and what it tells about the log. The
// to-date and the speed label are kept here while the lines go by and
// written to RunState when the scan stops (a detailed scan writes the label
// when it lists it); the speed label's column is looked up again only when
// the label changes.
struct Scan {
  RatingTables& tables;
  RunState& state;
  LogScanReport& report;
  const bool detailed;
  TransferBatch& batch;
  const ColumnKeys column_keys{state.speed_columns};
  const int no_speed_column = NoSpeedColumn(state.speed_columns);
  int column = 0;
  // Where a transfer at the current speed is counted: in the report's list
  // of speeds for a detailed scan (once a transfer came, so that only
  // speeds with transfers take room there), or with those after an
  // unreadable logon line when there is no speed.
  SpeedSeen unlisted;
  SpeedSeen* seen = &unlisted;
  char to_date[kToDateLength] = {};
  std::size_t to_date_length = 0;
  bool to_date_seen = false;
  bool to_date_by_logon = false;  // not by a transfer log's line
  int latest_order = 0;           // of report.latest_logon_date (detailed scans)
  int latest_transfer_order = 0;  // of report.latest_transfer_date
  // The current label packed, when it fits a key; `label_owed` while
  // state.speed_label is not yet the label it packs.
  LabelKey label;
  bool label_keyed = false;
  bool label_owed = false;

  Scan(RatingTables& t, RunState& s, LogScanReport& r, bool d, TransferBatch& b)
      : tables(t), state(s), report(r), detailed(d), batch(b) {
    TakeLabelFromState();
  }
  Scan(const Scan&) = delete;
  Scan& operator=(const Scan&) = delete;
  ~Scan() {
    if (to_date_seen) state.to_date.assign(to_date, to_date_length);
    if (to_date_by_logon && detailed) report.last_logon_date = state.to_date;
    WriteOwedLabel();
  }

  // A detailed scan's note of a date that a logon line or a transfer log's
  // line gave the to-date: the first of its kind, and the latest.
  void NoteDate(bool first_of_kind, std::string& first, int& order_seen, std::string& latest,
                std::uint64_t& undated) const {
    const std::string_view date(to_date, to_date_length);
    if (first_of_kind) first.assign(date);
    const std::optional<int> order = LogonDateOrder(date);
    if (!order) {
      ++undated;
    } else if (*order > order_seen) {
      order_seen = *order;
      latest.assign(date);
    }
  }

  void NoteLogonDate() {
    NoteDate(report.logon_lines == 1, report.first_logon_date, latest_order, report.latest_logon_date,
             report.undated_logons);
  }

  // A transfer log's date, MM-DD-YYYY, as the to-date.
  void SetTransferDate(std::string_view date) {
    if (to_date_by_logon && detailed) report.last_logon_date.assign(to_date, to_date_length);
    to_date_by_logon = false;
    const std::array<char, kToDateLength> shown = ShortDate(date);
    std::memcpy(to_date, shown.data(), shown.size());
    to_date_length = shown.size();
    to_date_seen = true;
    ++report.transfer_log_lines;
    if (!detailed) return;
    NoteDate(report.transfer_log_lines == 1, report.first_transfer_date, latest_transfer_order,
             report.latest_transfer_date, report.undated_transfers);
    report.last_transfer_date.assign(to_date, to_date_length);
  }

  void WriteOwedLabel() {
    if (label_owed) state.speed_label = TextOfKey(label);
    label_owed = false;
  }

  // The label as state.speed_label holds it (one too long for a key, or
  // none while the speed is unreadable).
  void TakeLabelFromState() {
    label_keyed = state.speed_label.size() <= kKeyedLabelLength;
    label = label_keyed ? KeyForLabel(state.speed_label) : LabelKey{};
    label_owed = false;
    SpeedLabelChanged();
  }

  // A logon line's readable speed, packed.
  void SetLabel(const LabelKey& key) {
    if (label_keyed && key == label && !state.speed_unreadable) return;
    label = key;
    label_keyed = true;
    label_owed = true;
    state.speed_unreadable = false;
    SpeedLabelChanged();
  }

  // The same for a label in full.
  void SetLabel(std::string_view text) {
    if (text == CurrentLabel() && !state.speed_unreadable) return;
    state.speed_label.assign(text);
    state.speed_unreadable = false;
    TakeLabelFromState();
  }

  std::string_view CurrentLabel() {
    WriteOwedLabel();
    return state.speed_label;
  }

  void SpeedLabelChanged() {
    if (state.speed_unreadable) {
      column = 0;
    } else {
      column = label_keyed ? column_keys.ColumnFor(label) : SpeedColumnForLabel(state.speed_columns, state.speed_label);
    }
    if (detailed) seen = nullptr;
  }

  // After a logon line whose speed can't be read: the transfers that follow
  // are that caller's, not the previous caller's.
  void LoseSpeed() {
    state.speed_label.clear();
    state.speed_unreadable = true;
    TakeLabelFromState();
  }

  void CountAtSpeed(std::int32_t rate) {
    if (seen == nullptr) {
      if (state.speed_unreadable) {
        ++report.after_unreadable_logon;
        return;
      }
      seen = &ListedSpeed();
    }
    ++seen->transfers;
    seen->fastest = std::max(seen->fastest, rate);
  }

  // A speed with a column always has its own entry.
  SpeedSeen& ListedSpeed() {
    auto& speeds = report.speeds;
    WriteOwedLabel();
    if (const auto listed = speeds.find(state.speed_label); listed != speeds.end()) return listed->second;
    if (column != 0 || speeds.size() < kListedSpeedLabels) return speeds[state.speed_label];
    return report.other_speeds;
  }

  // The line numbered `line` can't be taken apart.
  void SkipLine(std::uint64_t line) {
    if (report.skipped_lines++ == 0) report.first_skipped_line = line;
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

// The first places of "T/E=" and "CPS=" in `line`, in one walk from
// `equals`, the line's first "=", from one "=" to the next, stopping once
// both are found or when no "T/E=" comes before a "CPS=" would matter.
struct EqualsMarks {
  std::size_t errors = kNone;
  std::size_t rate = kNone;
};

bool EndsMark(std::string_view line, const char* at, std::string_view mark) {
  const std::size_t before = mark.size() - 1;
  return static_cast<std::size_t>(at - line.data()) >= before && std::memcmp(at - before, mark.data(), before) == 0;
}

EqualsMarks FindEqualsMarks(std::string_view line, const char* equals) {
  const char* const end = line.data() + line.size();
  EqualsMarks marks;
  for (const char* at = equals; at != end; at = Find(at + 1, end, '=')) {
    const std::size_t place = static_cast<std::size_t>(at - line.data());
    if (marks.errors == kNone && EndsMark(line, at, kErrors)) {
      marks.errors = place - (kErrors.size() - 1);
      if (marks.rate != kNone) break;
    } else if (marks.rate == kNone && EndsMark(line, at, kRate)) {
      marks.rate = place - (kRate.size() - 1);
      if (marks.errors != kNone) break;
    }
  }
  return marks;
}

// The text from 0-based `start`, at most `length` bytes, cut at the end.
std::string_view Piece(std::string_view line, std::size_t start, std::size_t length) {
  if (start >= line.size()) return {};
  return line.substr(start, length);
}

// 1-based position from a 0-based place, 0 for none.
std::size_t Position(std::size_t place) { return place == kNone ? 0 : place + 1; }

// A number the line's text gives, or none where it can't be read (too
// large, or a type mark it doesn't satisfy): the line is then skipped.
using LineNumber = std::optional<std::int32_t>;

LineNumber WholeNumber(std::string_view text) {
  const NumberText::ReadNumber number = NumberText::ReadValue(text);
  if (number.failure) return std::nullopt;
  return NumberText::RoundedHalfEven(number.value);
}

// The rate window. Digits followed by nothing but blanks, the way the host
// writes rates, are read directly; anything else by the full number rules.
LineNumber RateValue(std::string_view window) {
  std::int32_t value = 0;
  std::size_t i = 0;
  for (; i < window.size() && IsDigit(window[i]); ++i) value = value * 10 + (window[i] - '0');
  const std::size_t digits = i;
  while (i < window.size() && window[i] == ' ') ++i;
  return digits > 0 && i == window.size() ? value : WholeNumber(window);
}

// The one character after "T/E=" (none reads as 0), or none where it can't
// be read.
std::optional<double> ErrorCountValue(std::string_view piece) {
  if (piece.empty() || piece[0] == ' ') return 0;
  if (IsDigit(piece[0])) return piece[0] - '0';
  const NumberText::ReadNumber number = NumberText::ReadValue(piece);
  if (number.failure) return std::nullopt;
  return number.value;
}

// The speed label from the piece after the "(" through the ")": the number
// it starts with, "E" when the ")" follows an "E", leading blanks dropped.
// Up to nine digits and an optional "E" before the ")", the way the host
// writes speeds, are taken directly (without leading zeros, as the number).
// False, changing nothing, when the number can't be read.
bool SetSpeedLabel(std::string_view piece, bool error_correcting, Scan& scan) {
  std::size_t digits = 0;
  while (digits < piece.size() && IsDigit(piece[digits])) ++digits;
  const std::size_t close = digits + (digits < piece.size() && piece[digits] == 'E' ? 1 : 0);
  if (digits > 0 && digits <= 9 && close + 1 == piece.size() && piece[close] == ')') {
    std::size_t first = 0;
    while (first + 1 < digits && piece[first] == '0') ++first;
    LabelKey key = KeyForLabel(piece.substr(first, digits - first));
    if (error_correcting) AppendToKey(key, 'E');
    scan.SetLabel(key);
    return true;
  }
  const LineNumber number = WholeNumber(piece);
  if (!number) return false;
  std::string slow = NumberText::ToText(*number);
  if (error_correcting) slow.push_back('E');
  const std::size_t first = slow.find_first_not_of(' ');
  slow.erase(0, first == std::string::npos ? slow.size() : first);
  scan.SetLabel(std::string_view(slow));
  return true;
}

// A dated line; one that holds "******" is ignored (as is one holding "Off",
// so that is looked for first). False for one whose speed can't be read:
// the speed is then none, and the line is skipped.
bool ReadDatedLine(std::string_view line, Scan& scan) {
  if (FindKeyword(line, kOff, 1) != kNone || line.find(kSeparator) != kNone) return true;
  scan.to_date_length = std::min(line.size(), kToDateLength);
  std::memcpy(scan.to_date, line.data(), scan.to_date_length);
  scan.to_date_seen = true;
  scan.to_date_by_logon = true;
  ++scan.report.logon_lines;
  const std::size_t open = Position(line.find('(', kSpeedSearchStart));
  const std::size_t close = Position(line.find(')', kSpeedSearchStart));
  if (open == 0 && close == 0) return true;
  // A ")" before the "(", or a "(" with no ")", leaves no speed to take;
  // else it is read from just after the "(" (the line's start when there
  // is none) through the ")".
  if (close < open || !SetSpeedLabel(Piece(line, open, close - open), line[close - 2] == 'E', scan)) {
    scan.LoseSpeed();
    return false;
  }
  return true;
}

// Where a transfer line's parts are: 0-based places of the first "T/E=",
// "CPS=" and "Completed using ", kNone for those absent.
struct TransferMarks {
  std::size_t errors;
  std::size_t rate;
  std::size_t completed_using;
};

// A counted transfer's claim on the best rate of its column and row: none
// for a rate over the column's cap, none without a row to hold it (a letter
// outside A to Z, a code of more than one character).
void ClaimBest(Scan& scan, int column, int row, std::int32_t rate) {
  LogScanReport& report = scan.report;
  ++report.credited;
  if (rate > CapForColumn(scan.state.speed_columns, column)) {
    rate = 0;
    ++report.over_cap;
  }
  if (row < 1 || row > kProtocolRowCount) {
    ++report.no_row;
    return;
  }
  std::int32_t& best = scan.tables.best.At(column, row);
  if (best < rate) best = rate;
}

// False, before anything counts, for a line that can't be taken apart.
bool ReadTransferLine(std::string_view line, const TransferMarks& marks, Scan& scan) {
  LogScanReport& report = scan.report;
  const std::optional<double> errors = ErrorCountValue(Piece(line, marks.errors + kErrors.size(), 1));
  if (!errors) return false;
  if (*errors > 1) {
    ++report.many_errors;
    return true;
  }

  // Without "CPS=" the window is taken from position 4, without
  // "Completed using " the letter from position 16, as the offsets fall.
  const LineNumber read_rate = RateValue(Piece(line, Position(marks.rate) + 3, kRateWidth));
  if (!read_rate) return false;
  const std::int32_t rate = *read_rate;
  const std::size_t letter_at = Position(marks.completed_using) + kCompletedUsing.size() - 1;
  if (letter_at >= line.size()) return false;
  const int row = RowForLetter(static_cast<unsigned char>(line[letter_at]));

  scan.CountAtSpeed(rate);
  const int column = scan.column;
  if (column == 0) return true;  // a speed without a column counts nowhere
  scan.tables.totals.At(column) += rate;
  scan.tables.counts.At(column) += 1;
  ClaimBest(scan, column, row, rate);
  return true;
}

// Whether the transfer log's line numbered `number` continues the batch of
// the last one counted in the averages (the line before it, of the same
// user, direction, code, errors and CPS); it is the batch's last line now.
bool ContinuesBatch(TransferBatch& batch, const TransferLogLine& transfer, std::uint64_t number) {
  const bool continues = batch.line != 0 && number == batch.line + 1 && batch.direction == transfer.direction &&
                         batch.errors == transfer.errors && batch.cps == transfer.cps && batch.user == transfer.user &&
                         batch.code == transfer.code;
  if (!continues) {
    batch.direction = transfer.direction;
    batch.user.assign(transfer.user);
    batch.code.assign(transfer.code);
    batch.errors = transfer.errors;
    batch.cps = transfer.cps;
  }
  batch.line = number;
  return continues;
}

// A transfer log's line, numbered `number`: the to-date from its date, and
// a transfer at the column for transfers without a speed (nowhere when the
// run has none), whose batch is one sample in the averages. False, before
// anything counts, for one that can't be taken apart. Out of line: a caller
// log's lines, which the scan meets far more often, pass it by.
[[gnu::noinline]] bool ReadTransferLogLineOf(std::string_view line, std::uint64_t number, Scan& scan) {
  const std::optional<TransferLogLine> transfer = ReadTransferLogLine(line);
  if (!transfer) return false;
  LogScanReport& report = scan.report;
  scan.SetTransferDate(transfer->date);
  if (transfer->errors > 1) {
    ++report.many_errors;
    return true;
  }
  const std::int32_t rate = transfer->cps;
  if (scan.detailed) {
    ++report.without_speed.transfers;
    report.without_speed.fastest = std::max(report.without_speed.fastest, rate);
  }
  const int column = scan.no_speed_column;
  if (column == 0) return true;
  if (ContinuesBatch(scan.batch, *transfer, number)) {
    ++report.batch_files;
  } else {
    scan.tables.totals.At(column) += rate;
    scan.tables.counts.At(column) += 1;
  }
  const int row = transfer->code.size() == 1 ? RowForLetter(static_cast<unsigned char>(transfer->code[0])) : 0;
  ClaimBest(scan, column, row, rate);
  return true;
}

// What the index knows of a line it hands over, so that its judgement need
// not find it again: where the "=" of its first "E=" is, when the index
// handed the line over by that.
struct LineClue {
  std::size_t first_pair = kNone;
};
constexpr LineClue kUnknownLine{};

// What the one judgement of a line came to. A transfer log's line is left
// to its own judgement, which needs the line's number, a count the scan
// seldom needs and so makes only then.
enum class Judged { kTaken, kSkipped, kTransferLogLine };

Judged TakenUnless(bool skipped) { return skipped ? Judged::kSkipped : Judged::kTaken; }

// The one judgement of a line, however the scan came to it. Skipped is a
// line that can't be taken apart: what it changed before that stays.
Judged Classify(std::string_view line, const LineClue& clue, Scan& scan) {
  if (IsDatedLine(line)) return TakenUnless(!ReadDatedLine(line, scan));
  // A line handed over by an "E=" first is no transfer log's, whose ")"
  // third would have come first: a caller log's transfer lines pass by.
  if (clue.first_pair == kNone && StartsAsTransferLogLine(line)) return Judged::kTransferLogLine;
  // A transfer line holds "T/E=" and "Completed", and no "******".
  const char* const end = line.data() + line.size();
  // The first "=": one before the first "E=" (a "CPS=" first), or that one.
  const char* const equals = clue.first_pair == kNone
                                 ? Find(line.data(), end, '=')
                                 : ByteSearch::FindInShort(line.data(), line.data() + clue.first_pair, '=');
  if (equals == end) return Judged::kTaken;
  const EqualsMarks marks = FindEqualsMarks(line, equals);
  if (marks.errors == kNone) return Judged::kTaken;
  const std::size_t completed = FindKeyword(line, kCompleted, 3);
  if (completed == kNone || line.find(kSeparator) != kNone) return Judged::kTaken;
  // Mostly the "Completed" found is the start of "Completed using ".
  const std::size_t completed_using = line.substr(completed).starts_with(kCompletedUsing)
                                          ? completed
                                          : FindKeyword(line, kCompletedUsing, 3, completed);
  return TakenUnless(!ReadTransferLine(line, {marks.errors, marks.rate, completed_using}, scan));
}

// Whether the line, numbered `number`, can be taken apart.
template <typename Number>
bool Judge(std::string_view line, const LineClue& clue, const Number& number, Scan& scan) {
  const Judged judged = Classify(line, clue, scan);
  if (judged == Judged::kTaken) return true;
  return judged == Judged::kTransferLogLine && ReadTransferLogLineOf(line, number(), scan);
}

// One line of the log: a line that can't be taken apart costs that line,
// and is numbered then by `number` (a count the scan seldom needs). A
// detailed scan also notes a logon line's date.
template <typename Number>
void JudgeLine(std::string_view text, const LineClue& clue, const Number& number, Scan& scan) {
  const std::uint64_t logons = scan.report.logon_lines;
  if (!Judge(text, clue, number, scan)) scan.SkipLine(number());
  if (scan.detailed && scan.report.logon_lines != logons) scan.NoteLogonDate();
}

using FieldReader::kByteOrderMark;
using FieldReader::PartnerOf;

}  // namespace

// The bytes that hand a caller log's lines to the scan. A line counts, or is
// skipped, only as a dated line, whose text's third byte is "-", as a
// transfer, which holds "T/E=" and so an "E=", or as a transfer log's line,
// whose text's third byte is the ")" of "(D)," or "(U),"; whatever else a
// line holds, Classify ignores it unless it has one of the three. So the
// index hands over the lines whose text has a "-" or a ")" third (one
// compare: the two differ in one bit), those that hold an "E=", and those
// that hold the first byte of a byte-order mark (a line that begins with
// marks has its text past them, where the index doesn't look), with the
// lines too long for a text, which are skipped; every other line is passed
// over, counted, and can't matter.
// A line with a NUL, or one that runs past the read block, is read whole by
// ReadLine in any case. Another kind of line that may count is one more
// anchor here.
LineIndex::Anchors CallerLogAnchors() {
  constexpr LineIndex::ByteAtPlace kDatedOrTransferLog{'-', 2, ')'};
  // The index takes the second byte only when the two differ in one bit.
  static_assert(LineIndex::FoldOf(kDatedOrTransferLog) != '\0');
  LineIndex::Anchors anchors;
  anchors.at_place_count = 1;
  anchors.at_place[0] = kDatedOrTransferLog;
  anchors.pair_count = 1;
  anchors.pairs[0] = {'E', '='};
  anchors.has_seldom = true;
  anchors.seldom = kByteOrderMark[0];
  return anchors;
}

namespace {

// Takes the whole lines at the front of `ahead` (a line start), up to one
// that needs ReadLine: the candidates the index found in it are judged, the
// lines between them counted by the index alone.
void ScanBufferedLines(std::string_view& ahead, const LineIndex::Index& index, Scan& scan) {
  const char* const block = index.block;
  const auto from = static_cast<std::size_t>(ahead.data() - block);
  const std::size_t to = from + ahead.size();
  const std::uint64_t front_offset = FieldReader::Offset(kLogChannel);  // the file offset of `from`
  // The number of the line that starts at `start`.
  const std::uint64_t lines_before_from = LineIndex::LinesBefore(index, from) - scan.report.lines;
  const auto number_at = [&](std::size_t start) {
    return LineIndex::LinesBefore(index, start) - lines_before_from + 1;
  };
  // Just past the line end at `end`, with its partner.
  const auto after_line_end = [&](std::size_t end) {
    return end + 1 < to && block[end + 1] == PartnerOf(block[end]) ? end + 2 : end + 1;
  };
  std::size_t taken = from;  // the lines before it are judged or passed over
  bool left_to_read = false;
  for (std::size_t c = LineIndex::FirstCandidateFrom(index, from); c < index.candidate_count; ++c) {
    const std::size_t at = index.candidates[c];
    if (at >= to) break;
    if (at < taken) continue;  // in a line judged already
    const std::size_t start = LineIndex::QuickLineStartBefore(index, at, taken);
    const std::size_t end = LineIndex::QuickLineEndFrom(index, at, to);
    const std::string_view line(block + start, end - start);
    const std::string_view text = block[start] == kByteOrderMark[0] ? FieldReader::PastMarks(line) : line;
    if (end == to || text.size() > FieldReader::kMaxTextLength) {
      taken = start;  // no end in the view, or too long: ReadLine's
      left_to_read = true;
      break;
    }
    if (text.data() != block + start && front_offset + (start - from) > 0) ++scan.report.inner_marks;
    // The first candidate of a line handed over by an "E=" is its first.
    const bool by_pair = at > start && block[at - 1] == 'E' && block[at] == '=' && text.data() == block + start;
    JudgeLine(
        text, by_pair ? LineClue{at - start} : kUnknownLine, [&] { return number_at(start); }, scan);
    taken = after_line_end(end);
  }
  // The whole lines after the last candidate.
  if (!left_to_read) {
    const std::size_t last_end = LineIndex::LastEndBefore(index, taken, to);
    if (last_end != to) taken = after_line_end(last_end);
  }
  scan.report.lines = number_at(taken) - 1;
  ahead = {block + taken, to - taken};
}

// A line that the buffered pass leaves, read on its own. One too long for a
// text has been passed over whole, and is a line skipped; one that starts
// as a dated line does is a logon line whose speed can't be read, so its
// caller's transfers count nowhere, and the to-date, which its end might
// have changed, stays.
void ScanOneLine(Scan& scan) {
  std::string_view line;
  try {
    line = FieldReader::ReadLine(kLogChannel);
  } catch (const RunFailure& failure) {
    if (failure.code != FailureCode::kIllegalFunctionCall) throw;  // the end, or a read error
    scan.SkipLine(++scan.report.lines);
    if (IsDatedLine(FieldReader::TooLongLineStart(kLogChannel))) scan.LoseSpeed();
    return;
  }
  const std::uint64_t number = ++scan.report.lines;
  JudgeLine(
      line, kUnknownLine, [number] { return number; }, scan);
}

void ScanLog(const OpenLog& open, RatingTables& tables, RunState& state, LogScanReport& report, bool detailed) {
  try {
    open(kLogChannel);
  } catch (const RunFailure& failure) {
    report.outcome = LogScanReport::Outcome::kNotOpened;
    report.failure = failure.code;
    report.open_failure = Explained(failure);
    return;
  }
  report.outcome = LogScanReport::Outcome::kScanned;
  TransferBatch batch;
  Scan scan(tables, state, report, detailed, batch);
  const FieldReader::ChannelGuard log(kLogChannel);
  FieldReader::IndexAnchors(kLogChannel, CallerLogAnchors());
  try {
    for (;;) {
      std::string_view ahead = FieldReader::BufferedLines(kLogChannel);
      const std::size_t buffered = ahead.size();
      if (buffered > 0) ScanBufferedLines(ahead, FieldReader::BufferedIndex(kLogChannel), scan);
      FieldReader::SkipBuffered(kLogChannel, buffered - ahead.size());
      // Nothing buffered, or a line the buffered scan leaves: one ReadLine.
      if (buffered == 0 && FieldReader::AtEnd(kLogChannel)) break;
      if (buffered == 0 || !ahead.empty()) ScanOneLine(scan);
    }
  } catch (const RunFailure& failure) {
    // The end of the log, or a read error that cuts it short; a UTF-16 log
    // is not read at all.
    if (failure.code == FailureCode::kUtf16Text) {
      report = LogScanReport{};
      report.outcome = LogScanReport::Outcome::kNotOpened;
      report.failure = failure.code;
      report.open_failure = Explained(failure);
      return;
    }
    if (failure.code != FailureCode::kInputPastEnd) report.failure = failure.code;
  }
  report.inner_marks += FieldReader::InnerMarksPassed(kLogChannel);
}

}  // namespace

bool ClassifyLine(std::string_view line, RatingTables& tables, RunState& state) {
  TransferBatch batch;
  return ClassifyLine(line, 1, tables, state, batch);
}

bool ClassifyLine(std::string_view line, std::uint64_t number, RatingTables& tables, RunState& state,
                  TransferBatch& batch) {
  LogScanReport report;
  Scan scan(tables, state, report, false, batch);
  return Judge(
      line, kUnknownLine, [number] { return number; }, scan);
}

LogScanReport ScanOneLog(const OpenLog& open, RatingTables& tables, RunState& state, ScanDetail detail) {
  LogScanReport report;
  ScanLog(open, tables, state, report, detail == ScanDetail::kEverything);
  return report;
}

ScanReport ScanCallerLogs(const RunPlace& where, RatingTables& tables, RunState& state, ScanDetail detail) {
  ScanReport report;
  for (std::size_t slot = 0; slot < state.log_slots.size(); ++slot) {
    const std::string& path = state.log_slots[slot];
    if (path.empty()) continue;
    const OpenLog open = [&where, &path](int channel) { FieldReader::OpenForSharedReading(channel, where, path); };
    ScanLog(open, tables, state, report[slot], detail == ScanDetail::kEverything);
    if (report[slot].failure == FailureCode::kUtf16Text) break;
  }
  return report;
}

void RefuseUtf16Log(const RunState& state, const ScanReport& scan) {
  for (std::size_t slot = 0; slot < scan.size(); ++slot) {
    if (scan[slot].failure == FailureCode::kUtf16Text) {
      throw Refused(Utf16Refusal("The caller log " + state.log_slots[slot]));
    }
  }
}
