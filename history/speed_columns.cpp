#include "speed_columns.h"

#include <algorithm>
#include <utility>

#include "field_reader.h"
#include "file_channels.h"
#include "item_line.h"
#include "quoted_excerpt.h"
#include "run_failure.h"

namespace {

struct StandardColumn {
  std::string_view label;
  std::int32_t cap;
};

constexpr std::array<StandardColumn, kSpeedColumnCount> kStandardColumns = {{
    {"300", 70},
    {"1200", 125},
    {"1200E", 135},
    {"2400", 250},
    {"2400E", 300},
    {"4800E", 960},
    {"9600E", 1100},
    {"19200E", 1950},
    {"38400E", 2100},
}};

constexpr std::string_view kSpeedsItem = "SPEEDS";

constexpr std::size_t kMaxSpeedDigits = 6;  // up to 999999
constexpr std::size_t kMaxShownLength = 7;  // what a head's cell holds, as 999999E
constexpr std::int32_t kMaxCap = 9999;      // a cell holds four digits
constexpr std::size_t kMaxCapDigits = 4;

const SpeedColumn& ColumnAt(const SpeedColumns& columns, int column) {
  return columns.column[static_cast<std::size_t>(column - 1)];
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(std::string_view text) {
  for (char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// --- reading XFRATE.SPD ------------------------------------------------------

// Blanks and tabs around an item are no part of it, at either end.
std::string_view Trimmed(std::string_view item) {
  const std::size_t first = item.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return item.substr(first, item.find_last_not_of(" \t") - first + 1);
}

// A cap item: plain digits for 1 to 9999; empty means the highest cap.
std::optional<std::int32_t> CapValue(std::string_view item) {
  if (item.empty()) return kMaxCap;
  if (!AllDigits(item)) return std::nullopt;
  const std::size_t first = item.find_first_not_of('0');
  if (first == std::string_view::npos || item.size() - first > kMaxCapDigits) return std::nullopt;
  std::int32_t cap = 0;
  for (char c : item.substr(first)) cap = cap * 10 + (c - '0');
  return cap;
}

std::string Problem(std::string_view what) { return "The XFRATE.SPD File " + std::string(what); }

// An item and where it starts: the file offset of the reads before it
// (which may be the partner of the line end before it); and whether it is
// the last of its line (a line end or the file's end after it).
struct Item {
  std::string text;
  std::uint64_t offset = 0;
  bool ends_line = false;
};

// The line that the item at `offset` starts on, by the reader's own line
// rules: the file is opened once more and read line by line up to it. Only
// for a problem line; channel 2 is free then.
int LineOf(const RunPlace& where, std::uint64_t offset) {
  constexpr FieldReader::FileChannel kLineChannel = kLogChannel;
  FieldReader::OpenForReading(kLineChannel, where, kSpeedFileName);
  const FieldReader::ChannelGuard lines(kLineChannel);
  return LineOfItem(kLineChannel, offset);
}

// "on line 3", and the pair where it is not the line's number (more pairs
// on a line, or blank lines before).
std::string OnLine(int line, int pair) {
  std::string text = "on line " + std::to_string(line);
  if (pair != line) text += " (pair " + std::to_string(pair) + ")";
  return text;
}

std::string OnLine(const RunPlace& where, const Item& item, int pair) {
  return OnLine(LineOf(where, item.offset), pair);
}

// The next item, or nothing at the end of the file.
std::optional<Item> NextItem(const RunPlace& where, int pair) {
  const std::uint64_t offset = FieldReader::Offset(kFileChannel);
  try {
    Item item{std::string(Trimmed(FieldReader::ReadText(kFileChannel))), offset};
    // Only blanks after a last comma end the line too, as the file's end
    // would (AtEndPastBlanks passes over a line start's marks, so only when
    // not at one).
    item.ends_line = FieldReader::AtLineStart(kFileChannel) || FieldReader::AtEndPastBlanks(kFileChannel);
    return item;
  } catch (const RunFailure& failure) {
    if (failure.code == FailureCode::kInputPastEnd) return std::nullopt;
    if (failure.code == FailureCode::kUtf16Text) throw Refused(Utf16Refusal("The XFRATE.SPD File"));
    throw Refused(
        Problem("can't be read " + OnLine(LineOf(where, offset), pair) + ": " + std::string(failure.message)));
  }
}

// The pairs read so far: the columns, and where each label stands.
struct PairsRead {
  SpeedColumns columns;
  int count = 0;
  std::array<std::uint64_t, kSpeedColumnCount> label_offset{};
};

std::string Twice(const RunPlace& where, const PairsRead& read, int earlier, const Item& label, int pair) {
  const int first_line = LineOf(where, read.label_offset[static_cast<std::size_t>(earlier - 1)]);
  const int line = LineOf(where, label.offset);
  const std::string pairs = "pairs " + std::to_string(earlier) + " and " + std::to_string(pair);
  if (first_line == line) return "on line " + std::to_string(line) + " (" + pairs + ")";
  std::string text = "on lines " + std::to_string(first_line) + " and " + std::to_string(line);
  if (first_line != earlier || line != pair) text += " (" + pairs + ")";
  return text;
}

// The label of pair `pair`, after the pairs before it.
void CheckLabel(const RunPlace& where, const PairsRead& read, int pair, const Item& label) {
  if (pair > kSpeedColumnCount) {
    throw Refused(Problem("names more than " + std::to_string(kSpeedColumnCount) + " speeds: pair " +
                          std::to_string(pair) + ", on line " + std::to_string(LineOf(where, label.offset)) + ", is " +
                          QuotedExcerpt(label.text)));
  }
  if (!IsColumnLabel(label.text)) {
    throw Refused(Problem("has a bad speed " + OnLine(where, label, pair) + ": " + QuotedExcerpt(label.text) +
                          " (a speed is written as the logs show it: 1 to 999999, then E for an"
                          " error-correcting link; or 1 to 7 capital letters, as in TELNET, for the transfers"
                          " that carry no speed)"));
  }
  if (const int earlier = SpeedColumnForLabel(read.columns, label.text); earlier != 0) {
    throw Refused(Problem("names " + label.text + " twice: " + Twice(where, read, earlier, label, pair)));
  }
  if (const int earlier = NoSpeedColumn(read.columns); earlier != 0 && IsNoSpeedLabel(label.text)) {
    const std::string& first = read.columns.column[static_cast<std::size_t>(earlier - 1)].label;
    throw Refused(Problem("names two columns for the transfers that carry no speed, " + first + " and " + label.text +
                          ": " + Twice(where, read, earlier, label, pair) + " (one column takes them all)"));
  }
}

struct Cap {
  std::int32_t value = 0;
  bool ends_line = false;  // no name can follow it
};

// The item after a label is its cap, even on the next line; a bad one there
// is named with both lines, since the pair began on the label's.
Cap ReadCap(const RunPlace& where, int pair, const Item& label) {
  const std::optional<Item> item = NextItem(where, pair);
  if (!item) {
    throw Refused(Problem("ends after the speed " + label.text + " " + OnLine(where, label, pair) +
                          ": its cap is missing (write it after a comma, as in " + label.text + ",9999)"));
  }
  const std::optional<std::int32_t> cap = CapValue(item->text);
  if (!cap) {
    const int label_line = LineOf(where, label.offset);
    const int cap_line = LineOf(where, item->offset);
    throw Refused(Problem("has a bad cap for " + label.text + " " + OnLine(label_line, pair) + ": " +
                          QuotedExcerpt(item->text) +
                          (cap_line != label_line ? ", on line " + std::to_string(cap_line) : "") +
                          " (a cap is a whole number from 1 to 9999)"));
  }
  return {*cap, item->ends_line};
}

// The item after a cap that ends the cap's line and is no speed (which
// would be the next pair's, as on a line of several pairs) is the column's
// name; none when there is no such item.
std::optional<std::string> ReadName(const RunPlace& where, int pair, const Item& label, const Cap& cap,
                                    std::optional<Item>& next) {
  if (cap.ends_line) return std::nullopt;
  next = NextItem(where, pair + 1);
  if (!next || !next->ends_line || next->text.empty() || IsSpeedLabel(next->text)) return std::nullopt;
  const Item name = *std::exchange(next, std::nullopt);
  if (!IsColumnName(name.text)) {
    throw Refused(Problem("has a bad name for " + label.text + " " + OnLine(where, name, pair) + ": " +
                          QuotedExcerpt(name.text) +
                          " (the name the report's head shows is 1 to 7 letters, digits or other plain characters"
                          " but @, as in 57600,6000,TELNET)"));
  }
  return name.text;
}

// The pairs of the open file, into `read`, which starts with no column in
// use. Throws a refusal for the first problem.
void ReadPairs(const RunPlace& where, PairsRead& read) {
  std::optional<Item> next;  // an item read ahead for a name that was none
  for (std::optional<Item> label;
       (label = next ? std::exchange(next, std::nullopt) : NextItem(where, read.count + 1));) {
    if (label->text.empty()) continue;  // a blank line
    const int pair = read.count + 1;
    CheckLabel(where, read, pair, *label);
    const Cap cap = ReadCap(where, pair, *label);
    const std::optional<std::string> name = ReadName(where, pair, *label, cap, next);
    const auto index = static_cast<std::size_t>(pair - 1);
    read.columns.column[index] = {label->text, cap.value, name.value_or("")};
    read.label_offset[index] = label->offset;
    read.count = pair;
  }
  if (read.count == 0) {
    throw Refused(Problem("names no speed: write one speed and its cap a line, as in 57600,6000"));
  }
}

}  // namespace

SpeedColumns StandardSpeedColumns() {
  SpeedColumns columns;
  for (std::size_t i = 0; i < kStandardColumns.size(); ++i) {
    columns.column[i] = {std::string(kStandardColumns[i].label), kStandardColumns[i].cap};
  }
  return columns;
}

bool HasStandardLabels(const SpeedColumns& columns) {
  for (std::size_t i = 0; i < kStandardColumns.size(); ++i) {
    if (columns.column[i].label != kStandardColumns[i].label) return false;
  }
  return true;
}

bool SameLabels(const SpeedColumns& a, const SpeedColumns& b) {
  for (std::size_t i = 0; i < a.column.size(); ++i) {
    if (a.column[i].label != b.column[i].label) return false;
  }
  return true;
}

int ColumnsInUse(const SpeedColumns& columns) {
  int used = 0;
  while (used < kSpeedColumnCount && ColumnInUse(columns, used + 1)) ++used;
  return used;
}

bool ExtendsLabels(const SpeedColumns& longer, const SpeedColumns& first) {
  const int used = ColumnsInUse(first);
  for (int column = 1; column <= used; ++column) {
    if (ColumnAt(longer, column).label != ColumnAt(first, column).label) return false;
  }
  return ColumnsInUse(longer) > used;
}

int SpeedColumnForLabel(const SpeedColumns& columns, std::string_view label) {
  if (label.empty()) return 0;
  for (int column = 1; column <= kSpeedColumnCount; ++column) {
    if (ColumnAt(columns, column).label == label) return column;
  }
  return 0;
}

std::int32_t CapForColumn(const SpeedColumns& columns, int column) { return ColumnAt(columns, column).cap; }

bool ColumnInUse(const SpeedColumns& columns, int column) { return !ColumnAt(columns, column).label.empty(); }

bool IsSpeedLabel(std::string_view text) {
  if (!text.empty() && text.back() == 'E') text.remove_suffix(1);
  return !text.empty() && text.size() <= kMaxSpeedDigits && text.front() != '0' && AllDigits(text);
}

bool IsNoSpeedLabel(std::string_view text) {
  return !text.empty() && text.size() <= kMaxShownLength &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool IsColumnLabel(std::string_view text) { return IsSpeedLabel(text) || IsNoSpeedLabel(text); }

int NoSpeedColumn(const SpeedColumns& columns) {
  for (int column = 1; column <= kSpeedColumnCount; ++column) {
    if (IsNoSpeedLabel(ColumnAt(columns, column).label)) return column;
  }
  return 0;
}

bool IsColumnName(std::string_view text) {
  return !text.empty() && text.size() <= kMaxShownLength &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~' && c != '@'; });
}

std::string SpeedsLine(const SpeedColumns& columns) {
  std::string line(kSpeedsItem);
  for (const SpeedColumn& column : columns.column) line += "," + column.label;
  return line;
}

bool IsSpeedsLine(std::string_view line) { return Trimmed(line.substr(0, line.find(','))) == kSpeedsItem; }

std::optional<SpeedColumns> ColumnsFromSpeedsLine(std::string_view line) {
  if (!IsSpeedsLine(line)) return std::nullopt;
  SpeedColumns columns;
  int used = 0;   // columns named, all before any empty item
  int items = 0;  // items after SPEEDS, one for each comma
  for (std::size_t comma = line.find(','); comma != std::string_view::npos; ++items) {
    if (items == kSpeedColumnCount) return std::nullopt;
    line.remove_prefix(comma + 1);
    comma = line.find(',');
    const std::string_view label = Trimmed(line.substr(0, comma));
    if (label.empty()) continue;
    if (used != items || !IsColumnLabel(label) || SpeedColumnForLabel(columns, label) != 0) return std::nullopt;
    if (IsNoSpeedLabel(label) && NoSpeedColumn(columns) != 0) return std::nullopt;
    columns.column[static_cast<std::size_t>(used++)].label = label;
  }
  if (used == 0) return std::nullopt;
  return columns;
}

std::string LabelList(const SpeedColumns& columns) {
  std::string list;
  for (const SpeedColumn& column : columns.column) {
    if (column.label.empty()) continue;
    if (!list.empty()) list += ' ';
    list += column.label;
  }
  return list;
}

void ReadSpeedColumns(const RunPlace& where, SpeedColumns& columns) {
  try {
    FieldReader::OpenForReading(kFileChannel, where, kSpeedFileName);
  } catch (const RunFailure& failure) {
    if (failure.code == FailureCode::kFileNotFound) return;
    throw Refused(Problem("can't be opened: " + std::string(failure.message)));
  }
  const FieldReader::ChannelGuard speeds(kFileChannel);
  PairsRead read;
  read.columns.from_speed_file = true;
  try {
    ReadPairs(where, read);
  } catch (const RunFailure& failure) {
    if (IsRefusal(failure)) throw;  // the first problem, said already
    // Reading the file again for a problem's line failed.
    throw Refused(Problem("can't be read: " + std::string(failure.message)));
  }
  columns = read.columns;
}
