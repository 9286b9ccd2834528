#include "fuzz_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "field_reader.h"

namespace FuzzSupport {
namespace {

// Scratch files live in memory where that is possible: the read targets
// write a file per input.
std::string ScratchRoot() {
  for (const char* variable : {"FUZZ_TMPDIR", "TMPDIR"}) {
    const char* dir = std::getenv(variable);
    if (dir && *dir) return dir;
  }
  return access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
}

std::string scratch_directory;

void RemoveScratchDirectory() {
  if (scratch_directory.empty()) return;
  if (DIR* dir = opendir(scratch_directory.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") unlink((scratch_directory + "/" + name).c_str());
    }
    closedir(dir);
  }
  rmdir(scratch_directory.c_str());
}

constexpr int kEnd = -1;
constexpr int kCtrlZ = 26;

// Character-level access with the at-end flag and one character of give-back.
struct Cursor {
  ModelReader& reader;

  int Take() {
    if (reader.at_end) return kEnd;
    // The UTF-8 byte-order marks that start a line are never seen.
    if (std::exchange(reader.line_start, false) && reader.bytes.substr(reader.position).starts_with("\xEF\xBB\xBF")) {
      if (reader.position > 0) ++reader.inner_marks;
      while (reader.bytes.substr(reader.position).starts_with("\xEF\xBB\xBF")) reader.position += 3;
    }
    if (reader.position == reader.bytes.size()) {
      reader.at_end = true;
      return kEnd;
    }
    int c = static_cast<unsigned char>(reader.bytes[reader.position++]);
    if (c == kCtrlZ) {
      reader.at_end = true;
      return kEnd;
    }
    return c;
  }
  void GiveBack() { --reader.position; }

  int SkipBlanks() {
    int c = Take();
    while (c == ' ') c = Take();
    return c;
  }
  // After a CR or an LF that ends something: the other of the two right
  // after it belongs to it, and then a line starts.
  void TakePartnerOf(int line_end) {
    int c = Take();
    if (c != (line_end == '\r' ? '\n' : '\r') && c != kEnd) GiveBack();
    reader.line_start = true;
  }
};

bool IsLineEnd(int c) { return c == '\r' || c == '\n'; }

ReadOutcome Failed(FailureCode code) {
  ReadOutcome outcome;
  outcome.failed = true;
  outcome.code = code;
  return outcome;
}

// Appends one gathered byte; false when the text would pass the limit.
bool Gather(std::string& text, int c) {
  if (text.size() == FieldReader::kMaxTextLength) return false;
  text.push_back(static_cast<char>(c));
  return true;
}

ReadOutcome ReadQuoted(Cursor& cursor) {
  std::string text;
  bool closed = false;
  for (int c = cursor.Take(); c != kEnd; c = cursor.Take()) {
    if (c == '"') {
      closed = true;
      break;
    }
    if (c == 0) continue;
    if (!Gather(text, c)) return Failed(FailureCode::kIllegalFunctionCall);
  }
  if (closed) {
    int c = cursor.SkipBlanks();
    if (IsLineEnd(c)) {
      cursor.TakePartnerOf(c);
    } else if (c != ',' && c != kEnd) {
      cursor.GiveBack();
    }
  }
  ReadOutcome outcome;
  outcome.text = std::move(text);
  return outcome;
}

std::string TrimUnquoted(const std::string& gathered) {
  std::size_t first = gathered.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  std::size_t last = gathered.find_last_not_of(' ');
  std::string text = gathered.substr(first, last - first + 1);
  if (!text.empty() && text[0] == '"') {
    std::size_t close = text.find('"', 1);
    return text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  }
  return text;
}

ReadOutcome ReadText(Cursor& cursor) {
  int c = cursor.SkipBlanks();
  if (c == kEnd) return Failed(FailureCode::kInputPastEnd);
  if (c == '"') return ReadQuoted(cursor);
  std::string gathered;
  for (; c != kEnd; c = cursor.Take()) {
    if (c == ',') break;
    if (IsLineEnd(c)) {
      cursor.TakePartnerOf(c);
      break;
    }
    if (c == 0) continue;
    if (!Gather(gathered, c)) return Failed(FailureCode::kIllegalFunctionCall);
  }
  ReadOutcome outcome;
  outcome.text = TrimUnquoted(gathered);
  return outcome;
}

// An integer item's text: a blank ends it too, and the blanks after it,
// with a comma or a line end after them, belong to its end.
ReadOutcome ReadIntegerText(Cursor& cursor) {
  int c = cursor.SkipBlanks();
  if (c == kEnd) return Failed(FailureCode::kInputPastEnd);
  std::string gathered;
  for (; c != kEnd; c = cursor.Take()) {
    if (c == ',') break;
    if (IsLineEnd(c)) {
      cursor.TakePartnerOf(c);
      break;
    }
    if (c == ' ') {
      int next = cursor.SkipBlanks();
      if (IsLineEnd(next)) {
        cursor.TakePartnerOf(next);
      } else if (next != ',' && next != kEnd) {
        cursor.GiveBack();
      }
      break;
    }
    if (c == 0) continue;
    if (!Gather(gathered, c)) return Failed(FailureCode::kIllegalFunctionCall);
  }
  ReadOutcome outcome;
  outcome.text = std::move(gathered);
  return outcome;
}

// A line: its bytes up to the first line end, Ctrl-Z or the end, without
// its NULs; one too long for a text is taken to its line end, then refused,
// its text cut to the longest a text may be (what the reader keeps of it).
// The text goes into `outcome`, whose room serves one line after another.
void ReadLine(Cursor& cursor, ReadOutcome& outcome) {
  // A failure too leaves the text's room where it is.
  const auto fail = [&](FailureCode code) {
    outcome.failed = true;
    outcome.code = code;
  };
  outcome.failed = false;
  outcome.text.clear();
  if (cursor.Take() == kEnd) {
    fail(FailureCode::kInputPastEnd);
    return;
  }
  cursor.GiveBack();  // the line's first byte, past a byte-order mark
  ModelReader& reader = cursor.reader;
  const std::string_view rest = reader.bytes.substr(reader.position);
  const auto stop = std::find_if(rest.begin(), rest.end(), [](char c) { return IsLineEnd(c) || c == kCtrlZ; });
  std::string& line = outcome.text;
  line.assign(rest.begin(), stop);
  if (line.find('\0') != std::string::npos) std::erase(line, '\0');
  reader.position += static_cast<std::size_t>(stop - rest.begin());
  const int c = cursor.Take();  // the line end, or the end
  if (IsLineEnd(c)) cursor.TakePartnerOf(c);
  if (line.size() > FieldReader::kMaxTextLength) {
    fail(FailureCode::kIllegalFunctionCall);
    line.resize(FieldReader::kMaxTextLength);
  }
}

std::string scratch_file;

void RemoveScratchFile() { unlink(scratch_file.c_str()); }

// A file of its own under the scratch root, open for rewriting (the reader
// opens only plain files by their names, not /proc's descriptor links).
// Readable by every user: a run of root's reads a file in a directory that
// every user may write (/dev/shm, /tmp) only then.
int OpenScratchFile() {
  std::string pattern = ScratchRoot() + "/xfrate-fuzz-input-XXXXXX";
  const int fd = mkstemp(pattern.data());
  Check(fd >= 0, "can't create the scratch file");
  Check(fchmod(fd, 0644) == 0, "can't make the scratch file readable");
  scratch_file = pattern;
  std::atexit(RemoveScratchFile);
  return fd;
}

}  // namespace

const std::string& WriteScratchFile(const std::uint8_t* data, std::size_t size) {
  static const int fd = OpenScratchFile();
  const std::string& path = scratch_file;
  Check(ftruncate(fd, 0) == 0, "ftruncate failed");
  std::size_t written = 0;
  while (written < size) {
    ssize_t n = pwrite(fd, data + written, size - written, static_cast<off_t>(written));
    Check(n > 0, "can't write the scratch file");
    written += static_cast<std::size_t>(n);
  }
  return path;
}

LineFile LineFileFor(const std::uint8_t* data, std::size_t size, std::size_t long_run_rarity) {
  LineFile file;
  LineFileFor(data, size, long_run_rarity, file);
  return file;
}

void LineFileFor(const std::uint8_t* data, std::size_t size, std::size_t long_run_rarity, LineFile& file) {
  file.bytes.clear();
  file.block_size = 3;
  if (size == 0) return;
  const unsigned choice = data[0];
  constexpr std::size_t kReadBlock = 256 * 1024;  // the field reader's largest
  file.block_size =
      choice < 192 ? 3 + choice % 64 : std::min<std::size_t>(kReadBlock, std::size_t{256} << (choice % 11));
  // Runs from 32760 to 32775 bytes: the limit of 32767 and either side of
  // it, read in blocks of 256 bytes or more: a few bytes at a time, a line
  // that long takes thousands of reads, which short inputs test already.
  // Every other one starts as a dated line does.
  if (choice % 16 == 15 && size % long_run_rarity == 0) {
    file.bytes.assign(32760 + choice / 16, 'X');
    if (choice / 16 % 2 == 1) file.bytes[2] = file.bytes[5] = '-';
    if (file.block_size < 256) file.block_size = 256 + size * 61 % 3840;
  }
  file.bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);
}

const RunPlace& ScratchPlace() {
  static const RunPlace place = [] {
    std::string pattern = ScratchRoot() + "/xfrate-fuzz-dir-XXXXXX";
    Check(mkdtemp(pattern.data()) != nullptr, "can't create the scratch directory");
    scratch_directory = pattern;
    std::atexit(RemoveScratchDirectory);
    return PlaceAt(scratch_directory);
  }();
  return place;
}

std::string ScratchPath(std::string_view name) { return ScratchPlace().path + "/" + std::string(name); }

std::size_t DecodeUtf8(std::string_view bytes, std::size_t at, char32_t& code_point) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  unsigned char lead = byte(at);
  std::size_t length = lead < 0x80           ? 1
                       : (lead & 0xE0) == 0xC0 ? 2
                       : (lead & 0xF0) == 0xE0 ? 3
                       : (lead & 0xF8) == 0xF0 ? 4
                                               : 0;
  if (length == 0 || at + length > bytes.size()) return 0;
  code_point = length == 1 ? lead : length == 2 ? lead & 0x1Fu : length == 3 ? lead & 0x0Fu : lead & 0x07u;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code_point = (code_point << 6) | (byte(at + i) & 0x3Fu);
  }
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code_point < kSmallest[length] || code_point > 0x10FFFF) return 0;
  return length;
}

void CheckTerminalSafe(std::string_view out) {
  for (std::size_t at = 0; at < out.size();) {
    char32_t code_point = 0;
    std::size_t length = DecodeUtf8(out, at, code_point);
    Check(length > 0, "the console output is not valid UTF-8");
    Check(code_point == '\n' || (code_point >= 0x20 && code_point != 0x7F), "a control byte reached the terminal");
    Check(code_point < 0x80 || code_point > 0x9F, "a C1 control reached the terminal");
    at += length;
  }
}

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

ReadOutcome ModelReader::Read(ReadKind kind) {
  ReadOutcome outcome;
  Read(kind, outcome);
  return outcome;
}

void ModelReader::Read(ReadKind kind, ReadOutcome& outcome) {
  // A file saved as UTF-16 gives its first read a failure, and nothing after.
  if (position == 0 && !at_end && (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))) {
    at_end = true;
    outcome = Failed(FailureCode::kUtf16Text);
    return;
  }
  Cursor cursor{*this};
  switch (kind) {
    case ReadKind::kText:
      outcome = ReadText(cursor);
      return;
    case ReadKind::kIntegerText:
      outcome = ReadIntegerText(cursor);
      return;
    case ReadKind::kLine:
      ReadLine(cursor, outcome);
      return;
  }
}

ReadOutcome ReadChannel(int channel, ReadKind kind) {
  ReadOutcome outcome;
  try {
    switch (kind) {
      case ReadKind::kText:
        outcome.text = FieldReader::ReadText(channel);
        break;
      case ReadKind::kIntegerText:
        outcome.text = FieldReader::ReadIntegerText(channel);
        break;
      case ReadKind::kLine:
        outcome.text = std::string(FieldReader::ReadLine(channel));
        break;
    }
  } catch (const RunFailure& failure) {
    outcome = Failed(failure.code);
  }
  return outcome;
}

bool SameOutcome(const ReadOutcome& a, const ReadOutcome& b) {
  if (a.failed || b.failed) return a.failed == b.failed && a.code == b.code;
  return a.text == b.text;
}

std::string Describe(const ReadOutcome& outcome) {
  if (outcome.failed) return "failure \"" + std::string(MessageOf(outcome.code)) + "\"";
  std::string text = "text of " + std::to_string(outcome.text.size()) + " bytes: \"";
  for (char c : outcome.text.substr(0, 120)) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      text.push_back(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      text += hex;
    }
  }
  return text + "\"";
}

}  // namespace FuzzSupport
