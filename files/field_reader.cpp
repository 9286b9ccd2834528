#include "field_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "byte_search.h"
#include "file_access.h"
#include "file_replace.h"
#include "line_index.h"
#include "path_walk.h"
#include "run_failure.h"
#include "system_failure.h"

namespace FieldReader {
namespace {

constexpr std::size_t kReadBlock = 256 * 1024;
constexpr std::size_t kWriteBlock = 64 * 1024;
constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";
constexpr std::size_t kNoPosition = static_cast<std::size_t>(-1);

enum class Mode { kFree, kReading, kWriting };

// Read blocks start on a page: the kernel copies file data into a buffer
// that isn't cache-line aligned at a fraction of its speed (up to 3 times
// slower, which is most of a caller-log scan).
constexpr std::align_val_t kReadBlockAlignment{4096};
struct AlignedDelete {
  void operator()(char* block) const { ::operator delete[](block, kReadBlockAlignment); }
};

struct Channel {
  Mode mode = Mode::kFree;
  UniqueHandle file;  // read, when the bytes are a file's
  // Identity of the open file, to refuse writing it twice.
  std::uint64_t device = 0;
  std::uint64_t file_number = 0;

  // Reading: bytes [pos, end) of `buffer` are read from the file but not yet taken.
  std::unique_ptr<char[], AlignedDelete> buffer;
  std::size_t pos = 0;
  std::size_t end = 0;
  std::uint64_t block_offset = 0;  // the file offset of buffer[0]
  std::uint64_t bytes_read = 0;
  bool exhausted = false;  // the file gave its last byte (or a Ctrl-Z): never read again
  // The next byte taken starts a line (the file's first, or one after a
  // line end that ended a line or an item): a byte-order mark may come.
  bool line_start = false;
  std::uint64_t inner_marks = 0;  // lines after the file's first that began with marks
  bool utf8_marked = false;       // the file starts with a byte-order mark
  // The partner of the line end taken last, when it may still come next: it
  // is looked for only when the next byte is taken, so that a file that
  // grows right after a line end is still read right.
  char owed = 0;
  // First NUL at or after nul_from within [nul_from, end), or `end` when none.
  std::size_t nul_from = kNoPosition;
  std::size_t next_nul = 0;
  std::string line;  // a line that had to be gathered byte by byte
  // The buffer's index, built as each block is read, with the candidates of
  // the anchors that the channel's reader asked for.
  LineIndex::Index index;
  LineIndex::Anchors anchors;

  PathWalk::Target place;  // where the file read was found
  // Reading bytes that are not a file's (no file), in blocks of block_size.
  ByteSource source;
  std::size_t block_size = kReadBlock;

  // Writing: the replacement in progress, which Close commits, and bytes not
  // yet written to its temporary.
  FileReplace::Replacement replacement;
  std::string pending;
};

std::array<Channel, kMaxChannel + 1> channels;

// --- channels -------------------------------------------------------------

Channel& ChannelFor(FileChannel number) {
  if (number < 1 || number > kMaxChannel) RaiseFailure(FailureCode::kBadFileNameOrNumber);
  return channels[static_cast<std::size_t>(number)];
}

Channel& FreeChannelFor(FileChannel number, std::string_view name) {
  if (name.empty()) RaiseFailure(FailureCode::kBadFileNameOrNumber);
  Channel& channel = ChannelFor(number);
  if (channel.mode != Mode::kFree) RaiseFailure(FailureCode::kFileAlreadyOpen);
  return channel;
}

Channel& ReadingChannel(FileChannel number) {
  Channel& channel = ChannelFor(number);
  if (channel.mode == Mode::kFree) RaiseFailure(FailureCode::kBadFileNameOrNumber);
  if (channel.mode == Mode::kWriting) RaiseFailure(FailureCode::kInputPastEnd);
  return channel;
}

// A reading channel on a file, for what needs more than its bytes.
Channel& ReadingFileChannel(FileChannel number) {
  Channel& channel = ReadingChannel(number);
  if (!channel.file) RaiseFailure(FailureCode::kBadFileMode);
  return channel;
}

Channel& WritingChannel(FileChannel number) {
  Channel& channel = ChannelFor(number);
  if (channel.mode == Mode::kFree) RaiseFailure(FailureCode::kBadFileNameOrNumber);
  if (channel.mode == Mode::kReading) RaiseFailure(FailureCode::kBadFileMode);
  return channel;
}

// Frees the channel; a replacement not committed is discarded, its target
// staying as it was.
void Release(Channel& channel) {
  channel.file.Reset();
  channel.source = {};
  channel.block_size = kReadBlock;
  FileReplace::Discard(channel.replacement);
  channel.replacement = {};
  channel.mode = Mode::kFree;
  channel.pos = channel.end = 0;
  channel.block_offset = channel.bytes_read = 0;
  channel.exhausted = channel.line_start = channel.utf8_marked = false;
  channel.inner_marks = 0;
  channel.owed = 0;
  channel.nul_from = kNoPosition;
  channel.anchors = {};
  channel.place = {};
  channel.pending.clear();
  channel.line.clear();
}

// --- reading --------------------------------------------------------------

bool StartsWithUtf16Mark(std::string_view data) {
  return data.starts_with(kUtf16LittleEndianMark) || data.starts_with(kUtf16BigEndianMark);
}

// Up to `count` bytes from the channel's file or source: how many, or a
// negative system error code.
std::ptrdiff_t ReadBlock(Channel& channel, char* into, std::size_t count) {
  if (channel.source.read) return channel.source.read(into, count);
  return FileAccess::Read(channel.file.handle, into, count);
}

// Reads the next block once everything buffered is taken, or all but the
// last `kept` bytes (the start of a byte-order mark, to be completed), which
// stay in front of the new ones. False when no new byte came: the physical
// end, a Ctrl-Z (nothing after it is ever read) or a failed read. A file
// that starts with a UTF-16 mark, whose every other byte would be a NUL, is
// refused whole.
bool Refill(Channel& channel, std::size_t kept = 0) {
  if (channel.exhausted) return false;
  char* const data = channel.buffer.get();
  std::memmove(data, data + channel.end - kept, kept);
  channel.pos = 0;
  channel.end = kept;
  channel.nul_from = kNoPosition;
  channel.block_offset = channel.bytes_read - kept;
  const std::ptrdiff_t count = ReadBlock(channel, data + kept, channel.block_size - kept);
  if (count > 0) channel.bytes_read += static_cast<std::uint64_t>(count);
  if (count < 0) {
    channel.exhausted = true;
    RaiseFailure(SystemFailure::ForTransfer(static_cast<int>(-count), false));
  }
  const char* const read_end = data + kept + count;
  if (channel.block_offset == 0 &&
      StartsWithUtf16Mark(std::string_view(data, kept + static_cast<std::size_t>(count)))) {
    channel.exhausted = true;
    channel.end = 0;
    RaiseFailure(FailureCode::kUtf16Text);
  }
  // The block's one pass: its index finds the first Ctrl-Z, which cuts the
  // data, and the first NUL before it, which the line reads need, with the
  // line ends and the anchors' candidates. The bytes kept, a mark's start
  // at a line's start, are neither; the bytes of a block that follows on
  // pair their line ends with the last one's.
  const LineIndex::Carry carry = kept == 0 && channel.block_offset > 0 ? channel.index.after : LineIndex::Carry{};
  LineIndex::Build(data, static_cast<std::size_t>(read_end - data), channel.anchors, kMaxTextLength, carry,
                   channel.index);
  const std::size_t size = channel.index.size;
  if (channel.index.stopped || count == 0) channel.exhausted = true;
  channel.end = size;
  channel.nul_from = 0;
  channel.next_nul = channel.index.first_nul;
  return size > kept;
}

// Makes the next character available (dropping the partner byte of the
// previous line end); false at the end of the file.
bool NextAvailable(Channel& channel) {
  for (;;) {
    if (channel.pos == channel.end) {
      if (!Refill(channel)) return false;
      continue;
    }
    const char owed = std::exchange(channel.owed, 0);
    if (owed == 0 || channel.buffer[channel.pos] != owed) return true;
    ++channel.pos;
  }
}

std::string_view Untaken(const Channel& channel) {
  return {channel.buffer.get() + channel.pos, channel.end - channel.pos};
}

// Whether a byte-order mark comes next, completing one that the block ends
// inside from the file first.
bool MarkComesNext(Channel& channel) {
  while (Untaken(channel).size() < kByteOrderMark.size() && kByteOrderMark.starts_with(Untaken(channel)) &&
         Refill(channel, Untaken(channel).size())) {
  }
  return Untaken(channel).starts_with(kByteOrderMark);
}

// At a line start: passes over the byte-order marks there, however many (a
// file saved with one, then joined to another, has two).
void PassOverMarks(Channel& channel) {
  const std::uint64_t line_offset = channel.block_offset + channel.pos;
  if (!MarkComesNext(channel)) return;
  do {
    channel.pos += kByteOrderMark.size();
  } while (MarkComesNext(channel));
  if (line_offset > 0) {
    ++channel.inner_marks;
  } else {
    channel.utf8_marked = true;
  }
}

// NextAvailable for a read that takes the character: the byte-order marks
// that start the line are passed over first.
bool NextToTake(Channel& channel) {
  if (!NextAvailable(channel)) return false;
  if (!std::exchange(channel.line_start, false)) return true;
  PassOverMarks(channel);
  return NextAvailable(channel);
}

constexpr int kEnd = -1;

int Take(Channel& channel) {
  if (!NextToTake(channel)) return kEnd;
  return static_cast<unsigned char>(channel.buffer[channel.pos++]);
}

// Leaves the character taken last for the next read.
void GiveBack(Channel& channel, int taken) {
  if (taken != kEnd) --channel.pos;
}

bool EndsLine(int c) { return c != kEnd && IsLineEnd(static_cast<char>(c)); }

// After the byte that ends an item or a line: its partner may follow, and
// then a new line starts.
void EndLineAt(Channel& channel, int line_end) {
  channel.owed = PartnerOf(static_cast<char>(line_end));
  channel.line_start = true;
}

int TakePastBlanks(Channel& channel) {
  int c;
  do {
    c = Take(channel);
  } while (c == ' ');
  return c;
}

void Gather(std::string& text, int c) {
  if (text.size() >= kMaxTextLength) RaiseFailure(FailureCode::kIllegalFunctionCall);
  text.push_back(static_cast<char>(c));
}

// After a closing double quote or the blank that ends an integer item:
// further blanks, then a comma or a line end still belong to the item's end;
// anything else starts the next item.
void TakeItemSeparator(Channel& channel) {
  int c = TakePastBlanks(channel);
  if (EndsLine(c)) {
    EndLineAt(channel, c);
  } else if (c != ',') {
    GiveBack(channel, c);
  }
}

std::string ReadQuotedItem(Channel& channel) {
  std::string text;
  for (int c = Take(channel); c != kEnd; c = Take(channel)) {
    if (c == '"') {
      TakeItemSeparator(channel);
      break;
    }
    if (c != 0) Gather(text, c);
  }
  return text;
}

std::string TrimUnquotedItem(std::string text) {
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  std::size_t last = text.find_last_not_of(' ');
  text = text.substr(first, last - first + 1);
  if (text.front() == '"') {
    // A double quote after tabs or line feeds still opens a quoted text.
    std::size_t close = text.find('"', 1);
    return text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  }
  return text;
}

// Text and integer items are gathered alike but for blanks.
enum class ItemKind { kText, kInteger };

// An unquoted item's text from `first` on, up to a comma, a line end or the
// end. An integer item also ends at a blank, taking the blanks and one
// separator after it.
std::string GatherItem(Channel& channel, int first, ItemKind kind) {
  std::string text;
  for (int c = first; c != kEnd && c != ','; c = Take(channel)) {
    if (EndsLine(c)) {
      EndLineAt(channel, c);
      break;
    }
    if (c == ' ' && kind == ItemKind::kInteger) {
      TakeItemSeparator(channel);
      break;
    }
    if (c != 0) Gather(text, c);
  }
  return text;
}

// First NUL in [from, end) of the buffer, or end; one search per buffer fill
// when the data holds none.
std::size_t NextNul(Channel& channel, std::size_t from) {
  if (channel.nul_from != kNoPosition && channel.nul_from <= from && from <= channel.next_nul) {
    return channel.next_nul;
  }
  const char* data = channel.buffer.get();
  const void* nul = std::memchr(data + from, 0, channel.end - from);
  channel.nul_from = from;
  channel.next_nul = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - data) : channel.end;
  return channel.next_nul;
}

// Appends the bytes of [from, to) but its NULs to `line`, a run between
// NULs at a time; false, with the line filled to the limit, when they don't
// fit in a text.
bool GatherWithoutNuls(std::string& line, const char* from, const char* to) {
  while (from != to) {
    const void* nul = std::memchr(from, 0, static_cast<std::size_t>(to - from));
    const char* const run_end = nul ? static_cast<const char*>(nul) : to;
    const auto run = static_cast<std::size_t>(run_end - from);
    const std::size_t room = kMaxTextLength - line.size();
    line.append(from, std::min(run, room));
    if (run > room) return false;
    from = run_end == to ? to : run_end + 1;
  }
  return true;
}

// A line gathered across buffer refills, or one holding NUL bytes. One too
// long for a text is passed over to its line end, only its start kept (for
// TooLongLineStart), and then refused.
std::string_view GatherLine(Channel& channel) {
  std::string& line = channel.line;
  line.clear();
  bool too_long = false;
  while (channel.pos < channel.end || Refill(channel)) {
    const char* const data = channel.buffer.get();
    const char* const start = data + channel.pos;
    const char* const stop = data + channel.end;
    const char* const line_end = ByteSearch::FindEither(start, stop, '\r', '\n');
    if (!too_long) too_long = !GatherWithoutNuls(line, start, line_end);
    channel.pos = static_cast<std::size_t>(line_end - data);
    if (line_end == stop) continue;
    ++channel.pos;
    EndLineAt(channel, static_cast<unsigned char>(*line_end));
    break;
  }
  if (too_long) RaiseFailure(FailureCode::kIllegalFunctionCall);
  return line;
}

// --- writing --------------------------------------------------------------

void WritePending(Channel& channel) {
  try {
    FileAccess::WriteAll(channel.replacement.file.handle, channel.pending.data(), channel.pending.size());
  } catch (const RunFailure&) {
    Release(channel);
    throw;
  }
  channel.pending.clear();
}

// Writes out the temporary and puts it in the target's place.
void CommitWriting(Channel& channel) {
  WritePending(channel);
  try {
    FileReplace::Commit(channel.replacement);
  } catch (const RunFailure&) {
    Release(channel);
    throw;
  }
  Release(channel);
}

// A reading channel's buffer and its index, kept from one open to the next.
void ReserveBuffer(Channel& channel) {
  if (!channel.buffer) channel.buffer.reset(new (kReadBlockAlignment) char[kReadBlock]);
  LineIndex::Reserve(channel.index, kReadBlock);
}

bool OpenOnAnyChannel(const FileStatus& status) {
  for (const Channel& channel : channels) {
    if (channel.mode != Mode::kFree && channel.device == status.device && channel.file_number == status.file_number) {
      return true;
    }
  }
  return false;
}

// Opens the file found at `place` for reading.
void OpenFoundForReading(Channel& channel, PathWalk::Target place, FileAccess::Sharing sharing) {
  // The buffer first: it is the channel's, whatever the open does.
  ReserveBuffer(channel);
  FileAccess::OpenFile file = FileAccess::OpenForReading(place, sharing);
  Release(channel);
  channel.mode = Mode::kReading;
  channel.line_start = true;
  channel.file = std::move(file.handle);
  channel.device = file.status.device;
  channel.file_number = file.status.file_number;
  channel.place = std::move(place);
}

void OpenForAnyReading(FileChannel number, const RunPlace& where, std::string_view name, FileAccess::Sharing sharing) {
  Channel& channel = FreeChannelFor(number, name);
  OpenFoundForReading(channel, PathWalk::Find(where, name), sharing);
}

}  // namespace

void OpenForReading(FileChannel channel, const RunPlace& where, std::string_view name) {
  OpenForAnyReading(channel, where, name, FileAccess::Sharing::kPlain);
}

void OpenOnSource(FileChannel number, ByteSource source) {
  Channel& channel = ChannelFor(number);
  if (channel.mode != Mode::kFree) RaiseFailure(FailureCode::kFileAlreadyOpen);
  ReserveBuffer(channel);
  Release(channel);
  channel.mode = Mode::kReading;
  channel.line_start = true;
  channel.block_size = std::clamp<std::size_t>(source.block_size, kByteOrderMark.size(), kReadBlock);
  channel.source = std::move(source);
}

void OpenOnBytes(FileChannel channel, std::string_view bytes, std::size_t block_size) {
  auto read = [bytes](char* into, std::size_t count) mutable {
    const std::size_t given = std::min(count, bytes.size());
    if (given > 0) std::memcpy(into, bytes.data(), given);
    bytes.remove_prefix(given);
    return static_cast<std::ptrdiff_t>(given);
  };
  OpenOnSource(channel, ByteSource{read, block_size});
}

void OpenForSharedReading(FileChannel channel, const RunPlace& where, std::string_view name) {
  OpenForAnyReading(channel, where, name, FileAccess::Sharing::kShared);
}

void OpenForReading(FileChannel number, const PathWalk::Target& place) {
  Channel& channel = FreeChannelFor(number, place.name);
  OpenFoundForReading(channel, PathWalk::Again(place), FileAccess::Sharing::kPlain);
}

namespace {

// The replacement of the file found at `target`, with the attributes of
// `model` when it is one.
void OpenReplacement(Channel& channel, FileReplace::Target target, NativeHandle model) {
  if (target.exists && OpenOnAnyChannel(target.status)) RaiseFailure(FailureCode::kFileAlreadyOpen);
  const std::uint64_t device = target.exists ? target.status.device : 0;
  const std::uint64_t file_number = target.exists ? target.status.file_number : 0;
  FileReplace::Replacement replacement = FileReplace::Begin(std::move(target), model);
  Release(channel);
  channel.mode = Mode::kWriting;
  channel.device = device;
  channel.file_number = file_number;
  channel.replacement = std::move(replacement);
}

}  // namespace

void OpenForWriting(FileChannel number, const RunPlace& where, std::string_view name) {
  Channel& channel = FreeChannelFor(number, name);
  OpenReplacement(channel, PathWalk::Find(where, name), kNoHandle);
}

void OpenForWriting(FileChannel number, const PathWalk::Target& place) {
  Channel& channel = FreeChannelFor(number, place.name);
  OpenReplacement(channel, PathWalk::Again(place), kNoHandle);
}

void OpenForWritingLike(FileChannel number, const RunPlace& where, std::string_view name, FileChannel model) {
  Channel& channel = FreeChannelFor(number, name);
  OpenReplacement(channel, PathWalk::Find(where, name), ReadingFileChannel(model).file.handle);
}

void CheckReplaceable(const RunPlace& where, std::string_view name) {
  FileReplace::CheckReplaceable(PathWalk::Find(where, name));
}

void CheckReplaceable(const PathWalk::Target& place) { FileReplace::CheckReplaceable(PathWalk::Again(place)); }

void SweepStaleTemporaries(const RunPlace& where, std::string_view name) {
  if (name.empty()) return;
  try {
    FileReplace::SweepStaleTemporaries(PathWalk::Find(where, name));
  } catch (const RunFailure&) {
    // Not a name this user's runs replace: nothing of theirs to sweep.
  }
}

FileSnapshot Snapshot(FileChannel number) {
  Channel& channel = ReadingFileChannel(number);
  // The file read must still be in the place where it was found, where a
  // replacement would go.
  const PathWalk::Target target = PathWalk::Again(channel.place);
  if (!target.exists || target.status.device != channel.device || target.status.file_number != channel.file_number) {
    RaiseFailure(FailureCode::kPermissionDenied, FailureDetail::kChangedMeanwhile);
  }
  return FileReplace::SnapshotOf(channel.file.handle);
}

void ReplaceOnlyIf(FileChannel number, const FileSnapshot& snapshot) {
  WritingChannel(number).replacement.expected = snapshot;
}

void WaitWhileHeld(FileChannel number) {
  WritingChannel(number).replacement.held_wait_ms = FileReplace::kHeldFileWaitMs;
}

bool StillInPlace(const RunPlace& where, std::string_view name, const FileSnapshot& snapshot) {
  return FileReplace::StillInPlace(PathWalk::Find(where, name), snapshot);
}

void Close(FileChannel number) {
  if (number < 1 || number > kMaxChannel) return;
  Channel& channel = channels[static_cast<std::size_t>(number)];
  if (channel.mode == Mode::kWriting) {
    CommitWriting(channel);
  } else {
    Release(channel);
  }
}

void CloseAll() {
  std::optional<RunFailure> first;
  for (FileChannel number = 1; number <= kMaxChannel; ++number) {
    try {
      Close(number);
    } catch (const RunFailure& failure) {
      if (!first) first = failure;
    }
  }
  if (first) throw *first;
}

void Abandon(FileChannel number) {
  if (number < 1 || number > kMaxChannel) return;
  Release(channels[static_cast<std::size_t>(number)]);
}

void AbandonAll() {
  for (Channel& channel : channels) Release(channel);
}

std::string ReadText(FileChannel number) {
  Channel& channel = ReadingChannel(number);
  int first = TakePastBlanks(channel);
  if (first == kEnd) RaiseFailure(FailureCode::kInputPastEnd);
  if (first == '"') return ReadQuotedItem(channel);
  return TrimUnquotedItem(GatherItem(channel, first, ItemKind::kText));
}

std::string ReadIntegerText(FileChannel number) {
  Channel& channel = ReadingChannel(number);
  int first = TakePastBlanks(channel);
  if (first == kEnd) RaiseFailure(FailureCode::kInputPastEnd);
  return GatherItem(channel, first, ItemKind::kInteger);
}

std::string_view ReadLine(FileChannel number) {
  Channel& channel = ReadingChannel(number);
  if (!NextToTake(channel)) RaiseFailure(FailureCode::kInputPastEnd);
  // Common case: the whole line is in the buffer, without NUL bytes.
  const char* const data = channel.buffer.get();
  const char* const line_end = ByteSearch::FindEither(data + channel.pos, data + channel.end, '\r', '\n');
  const auto end_at = static_cast<std::size_t>(line_end - data);
  if (end_at == channel.end || NextNul(channel, channel.pos) < end_at || end_at - channel.pos > kMaxTextLength) {
    return GatherLine(channel);
  }
  std::string_view line(data + channel.pos, end_at - channel.pos);
  channel.pos = end_at + 1;
  EndLineAt(channel, static_cast<unsigned char>(*line_end));
  return line;
}

std::string_view TooLongLineStart(FileChannel number) { return ReadingChannel(number).line; }

bool AtLineStart(FileChannel number) { return ReadingChannel(number).line_start; }

bool AtEnd(FileChannel number) { return !NextToTake(ReadingChannel(number)); }

bool AtEndPastBlanks(FileChannel number) {
  Channel& channel = ReadingChannel(number);
  const int next = TakePastBlanks(channel);
  GiveBack(channel, next);
  return next == kEnd;
}

std::string_view BufferedLines(FileChannel number) {
  Channel& channel = ReadingChannel(number);
  // The view starts a line, whose mark TakeBufferedLine passes over.
  if (!NextAvailable(channel) || !channel.line_start) return {};
  const char* const data = channel.buffer.get();
  // Lines with NUL bytes are gathered by ReadLine, which drops the NULs.
  const std::size_t nul = NextNul(channel, channel.pos);
  std::size_t stop = nul;
  if (nul == channel.end && IsLineEnd(data[nul - 1])) {
    // The block ends in line ends. They pair from the first of them on; a
    // last one that is no partner may still get its partner from the file.
    std::size_t first = nul - 1;
    while (first > channel.pos && IsLineEnd(data[first - 1])) --first;
    std::size_t at = first;
    while (at + 1 < nul) at += data[at + 1] == PartnerOf(data[at]) ? 2u : 1u;
    if (at + 1 == nul) stop = nul - 1;
  }
  return {data + channel.pos, stop - channel.pos};
}

void IndexAnchors(FileChannel number, const LineIndex::Anchors& anchors) { ReadingChannel(number).anchors = anchors; }

const LineIndex::Index& BufferedIndex(FileChannel number) { return ReadingChannel(number).index; }

std::uint64_t Offset(FileChannel number) {
  const Channel& channel = ReadingChannel(number);
  return channel.block_offset + channel.pos;
}

void SkipBuffered(FileChannel number, std::size_t count) {
  Channel& channel = ReadingChannel(number);
  // Whole lines: a known line end ends them, so nothing is owed after it,
  // and a line starts.
  channel.pos += std::min(count, channel.end - channel.pos);
}

bool StartsWithUtf8Mark(FileChannel number) { return ReadingChannel(number).utf8_marked; }

std::uint64_t InnerMarksPassed(FileChannel number) { return ReadingChannel(number).inner_marks; }

void CopyAll(FileChannel from, FileChannel to) {
  Channel& source = ReadingFileChannel(from);
  Channel& target = WritingChannel(to);
  // Whatever the reads took before, the copy starts at the first byte, and
  // nothing is left for them after it.
  source.pos = source.end = 0;
  source.nul_from = kNoPosition;
  source.exhausted = true;
  source.owed = 0;
  WritePending(target);
  try {
    FileAccess::CopyData(source.file.handle, target.replacement.file.handle, source.buffer.get(), kReadBlock);
  } catch (const RunFailure&) {
    Release(target);
    throw;
  }
}

void WriteText(FileChannel number, std::string_view text) {
  Channel& channel = WritingChannel(number);
  channel.pending.append(text);
  if (channel.pending.size() >= kWriteBlock) WritePending(channel);
}

void WriteLineEnd(FileChannel number) { WriteText(number, "\r\n"); }

}  // namespace FieldReader
