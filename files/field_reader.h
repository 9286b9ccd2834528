// Text files on numbered channels: opened plainly, shared or for writing,
// read as a stream of comma- and line-separated items or as whole lines,
// written, and closed. Every condition that stops an open, a read or a write
// raises RunFailure with its message.
//
// Reading: a CR or an LF ends a line, and the other of the two right after
// it belongs to the same line end, so CR LF, LF CR, CR and LF each end one
// line (and LF LF two). The UTF-8 byte-order marks that start a line are
// passed over, however many: at the start of the file, and after every line
// end that ends a line or an item (files joined end to end carry one at
// each join, and a joined file saved again one more), not after blanks or a
// comma, nor inside double quotes. A file that starts
// with a UTF-16 mark (either byte order) makes the first read raise "UTF-16
// text", and every read after it "Input past end of file". A Ctrl-Z or the
// physical end ends the file; NUL bytes are dropped. Reads on a channel
// form one stream; once a channel has met the end, every later read raises
// "Input past end of file", even if the file has grown since.
//
// Writing never touches the target until Close: bytes go to a temporary
// file in the same directory that Close flushes, syncs and renames over the
// target, so a failure at any point leaves the old file byte for byte. See
// file_replace.h for which file is replaced (links), what the replacement
// keeps of the old one, and the check that the old one is still in place.
//
// Names are DOS-style or plain POSIX paths, found from the run's place
// (run_place.h) as path_walk.h says (the mapping of dos_path.h, and links
// followed only when they are the running user's or root's). Only plain files are read: not a directory, a FIFO, a
// device, nor a made-up file of /proc or /sys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "byte_search.h"
#include "byte_source.h"
#include "file_snapshot.h"
#include "line_index.h"
#include "path_walk.h"
#include "run_failure.h"
#include "run_place.h"

namespace FieldReader {

// The line-end rules, for every read: either byte ends a line, and its
// partner right after it belongs to the same line end.
inline constexpr bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
inline constexpr char PartnerOf(char line_end) { return line_end == '\r' ? '\n' : '\r'; }

// Longest text a read may return, in bytes.
inline constexpr std::size_t kMaxTextLength = 32767;

using FileChannel = int;
inline constexpr FileChannel kMaxChannel = 15;  // channels are 1..kMaxChannel

void OpenForReading(FileChannel channel, const RunPlace& where, std::string_view name);
// Read-only and never in the way of a writer: the host may keep appending.
void OpenForSharedReading(FileChannel channel, const RunPlace& where, std::string_view name);
void OpenForWriting(FileChannel channel, const RunPlace& where, std::string_view name);
// OpenForWriting, but the replacement gets the mode, owner, group and
// extended attributes of the file open for reading on `model` (on the terms
// that file_replace.h gives), not those of the file it replaces: for a copy
// that must have the access of the file it copies, from its first byte.
void OpenForWritingLike(FileChannel channel, const RunPlace& where, std::string_view name, FileChannel model);
// The same for a file found already (path_walk.h), in the place where it
// was found, whatever its name leads to by now: for a caller that must read
// and replace the very file it locked.
void OpenForReading(FileChannel channel, const PathWalk::Target& place);
void OpenForWriting(FileChannel channel, const PathWalk::Target& place);
// For tests, fuzzing and text read back by the reader's own rules: a
// reading channel on bytes that are not a file's, read by the same rules, a
// block of the source's size at a time. Only reads: Snapshot, CopyAll and
// OpenForWritingLike need a file and raise "Bad file mode" for it. The
// bytes must outlive the channel.
void OpenOnSource(FileChannel channel, ByteSource source);
void OpenOnBytes(FileChannel channel, std::string_view bytes, std::size_t block_size);

// Releases the channel; a free channel is left alone. For a writing channel
// this commits the file, and raises RunFailure (after releasing the channel
// and discarding the temporary) when that fails.
void Close(FileChannel channel);
// Closes every channel; the first failure is raised after all are closed.
void CloseAll();
// Closes every channel without committing anything: each file being written
// keeps its old content. For a run that ends by a failure of its own (out
// of memory) while a file may be half written.
void AbandonAll();

// Releases the channel without committing: a file being written keeps its
// old content. A free channel is left alone.
void Abandon(FileChannel channel);

// Holds a channel that was just opened until the end of its scope, on every
// way out: a reading channel is closed, and a writing one that was not
// committed is abandoned, its file keeping its old content. Commit closes
// the channel as Close does, which puts a written file in place.
struct ChannelGuard {
  FileChannel channel = 0;  // 0: none (not yet opened, committed, or handed on)

  ChannelGuard() = default;
  explicit ChannelGuard(FileChannel held) : channel(held) {}
  ChannelGuard(ChannelGuard&& other) noexcept : channel(std::exchange(other.channel, 0)) {}
  ChannelGuard& operator=(ChannelGuard&& other) noexcept {
    if (this != &other) {
      Abandon(channel);
      channel = std::exchange(other.channel, 0);
    }
    return *this;
  }
  ChannelGuard(const ChannelGuard&) = delete;
  ChannelGuard& operator=(const ChannelGuard&) = delete;
  ~ChannelGuard() { Abandon(channel); }

  void Commit() { Close(std::exchange(channel, 0)); }
};

// Raises RunFailure for a file that OpenForWriting would refuse to replace
// (another user's link, a read-only file, a group that can't be kept...),
// without touching anything: for a caller that writes other files first.
void CheckReplaceable(const RunPlace& where, std::string_view name);
void CheckReplaceable(const PathWalk::Target& place);

// Removes what killed runs left of replacing `name` (see file_replace.h)
// without replacing it; nothing when the name doesn't resolve.
void SweepStaleTemporaries(const RunPlace& where, std::string_view name);

// For a file that is read and later replaced: what the file open for
// reading on `channel` is now, identity and content. Raises RunFailure
// when another file has taken its place (where it was found) since the open.
FileSnapshot Snapshot(FileChannel channel);
// Close of the writing `channel` then replaces its file only while the file
// in place is still the one of `snapshot`; otherwise it raises "Permission
// denied" (detail kChangedMeanwhile) and the file in place stays. Without
// this call the file must still be the one that was there at the open.
void ReplaceOnlyIf(FileChannel channel, const FileSnapshot& snapshot);
// Close of the writing `channel` then waits, for up to
// FileReplace::kHeldFileWaitMs, while another program holds the file open
// so that it can't be replaced (Windows; file_replace.h), before it fails:
// for a file that the host shows to its callers.
void WaitWhileHeld(FileChannel channel);
// Whether the file that `name` leads to is still the one of `snapshot`,
// with the same bytes, as Close after ReplaceOnlyIf would require: for a
// run that predicts a replacement without making it. Raises RunFailure
// when the name can't be walked.
bool StillInPlace(const RunPlace& where, std::string_view name, const FileSnapshot& snapshot);

// One item: unquoted (up to a comma or line end, outer blanks trimmed) or
// in double quotes (taken whole, line ends included).
std::string ReadText(FileChannel channel);
// The text of one integer item, for the caller to read as a number (and to
// tell a number from other text): leading blanks passed over, then up to a
// comma, a line end or a blank (further blanks, and a comma or line end
// after them, belong to the item's end). Nothing is trimmed, and a double
// quote is a character like any other.
std::string ReadIntegerText(FileChannel channel);
// One line without its line end. The view stays valid until the next
// operation on the same channel. A line longer than a text may be is passed
// over whole, to its line end, and then raises "Illegal function call", so
// that the next read starts on the next line.
std::string_view ReadLine(FileChannel channel);
// Right after ReadLine raised "Illegal function call" for a line too long
// for a text: the start of that line as the read would have returned it
// (past its marks, without NULs), as much as a text holds. The view stays
// valid until the next operation on the channel.
std::string_view TooLongLineStart(FileChannel channel);
// Whether the next read starts a line: at the file's start, and after a
// read that ended at a line end (not one inside double quotes). For a
// caller that tells how the items of a file stand on its lines.
bool AtLineStart(FileChannel channel);
// Whether the next read would raise "Input past end of file": for a caller
// that goes to the end without meeting that failure. It takes what the
// next read would take first (a line end's partner, the byte-order marks a
// line starts with), and raises what it would for a failed read.
bool AtEnd(FileChannel channel);
// Whether the next item read (ReadText, ReadIntegerText) would raise "Input
// past end of file": AtEnd, or only blanks before the end, which it passes
// over as that read would. Not for a caller that reads lines next.
bool AtEndPastBlanks(FileChannel channel);

// Line reading for a caller that goes through a large file a buffer at a
// time. BufferedLines gives the bytes that the next reads on the channel
// will see and that are in its buffer already, from a line start (none
// after a read that ended inside a line) up to the first NUL, and without a
// last line end whose partner may still come from the file: possibly none.
// TakeBufferedLine splits lines off its front, passing over the byte-order
// marks a line may start with; SkipBuffered then marks the bytes taken
// (whole lines) as read. A line that only ReadLine can take apart (one that
// is too long or doesn't end in the view) is left to ReadLine, so the lines
// are exactly ReadLine's. The view stays valid until the next operation on
// the channel.
std::string_view BufferedLines(FileChannel channel);
void SkipBuffered(FileChannel channel, std::size_t count);
// The index of the block that BufferedLines' view lies in (line_index.h):
// its `block` is the buffer, so a view's bytes are at offsets from it. Its
// candidates are those of the anchors given with IndexAnchors (right after
// the open, before the first read), none without. Valid as the view is.
void IndexAnchors(FileChannel channel, const LineIndex::Anchors& anchors);
const LineIndex::Index& BufferedIndex(FileChannel channel);
// The file offset of the next byte that the channel's reads take (after a
// line end, where its partner may still come): for a caller that must find
// a place in the file again.
std::uint64_t Offset(FileChannel channel);
// The lines after the file's first that the reads on the channel found
// beginning with byte-order marks (one or more) and passed over them. Those
// of TakeBufferedLine are the caller's to count: a line it takes starts
// after the front of the view exactly when it passed some.
std::uint64_t InnerMarksPassed(FileChannel channel);
// Whether the file starts with a UTF-8 byte-order mark, so that its text is
// UTF-8 rather than code page 437: known once the first read was made.
bool StartsWithUtf8Mark(FileChannel channel);

// Writes every byte of the file open for reading on `from`, from its start
// and exactly as stored (no item or line rules, NUL and Ctrl-Z bytes
// included), to the file being written on `to`: a block at a time, so in
// bounded memory for any size, and with holes where the file system shows
// them in the source. The reading channel is at its end afterwards. A
// failure releases `to`, its file keeping its old content.
void CopyAll(FileChannel from, FileChannel to);

// Splits the line that ends at `line_end` (a line end in `ahead`, or the
// end of `ahead`) off the front of `ahead`; false when it is one for ReadLine.
inline bool SplitBufferedLine(std::string_view& ahead, const char* line_end, std::string_view& line) {
  const auto length = static_cast<std::size_t>(line_end - ahead.data());
  if (length == ahead.size() || length > kMaxTextLength) return false;
  line = ahead.substr(0, length);
  std::size_t used = length + 1;
  if (used < ahead.size() && ahead[used] == PartnerOf(*line_end)) ++used;
  ahead.remove_prefix(used);
  return true;
}

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";  // UTF-8's

// `text` (a line start) without the byte-order marks it starts with.
inline std::string_view PastMarks(std::string_view text) {
  while (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return text;
}

// Takes the next line from the front of `ahead` (a line start) into `line`,
// without the byte-order marks it may start with and without its line end;
// false, changing nothing, when the next line is one for ReadLine.
inline bool TakeBufferedLine(std::string_view& ahead, std::string_view& line) {
  std::string_view rest = PastMarks(ahead);
  if (!SplitBufferedLine(rest, ByteSearch::FindEither(rest.data(), rest.data() + rest.size(), '\r', '\n'), line)) {
    return false;
  }
  ahead = rest;
  return true;
}

void WriteText(FileChannel channel, std::string_view text);
void WriteLineEnd(FileChannel channel);  // CR LF

}  // namespace FieldReader
