// Text files on numbered channels: opened plainly, shared or for writing,
// read as a stream of comma- and line-separated items or as whole lines,
// written, and closed. Every condition that stops an open, a read or a write
// raises RunFailure with its message.
//
// Reading: a CR ends a line (an LF right after it belongs to the line end),
// a Ctrl-Z or the physical end ends the file, NUL bytes are dropped. Reads on
// a channel form one stream; once a channel has met the end, every later read
// raises "Input past end of file", even if the file has grown since.
//
// Writing never touches the target until Close: bytes go to a temporary
// file in the same directory that Close flushes, syncs and renames over the
// target, so a failure at any point leaves the old file byte for byte. See
// file_replace.h for which file is replaced (links), what the replacement
// keeps of the old one, and the check that the old one is still in place.
//
// Names are DOS-style or plain POSIX paths; see dos_path.h for the mapping.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "file_replace.h"
#include "run_failure.h"

namespace FieldReader {

using FileChannel = int;
inline constexpr FileChannel kMaxChannel = 15;  // channels are 1..kMaxChannel

void OpenForReading(FileChannel channel, std::string_view name);
// Read-only and never in the way of a writer: the host may keep appending.
void OpenForSharedReading(FileChannel channel, std::string_view name);
void OpenForWriting(FileChannel channel, std::string_view name);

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

// Raises RunFailure for a file that OpenForWriting would refuse to replace
// (another user's link, a read-only file, a group that can't be kept...),
// without touching anything: for a caller that writes other files first.
void CheckReplaceable(std::string_view name);

// For a file that is read and later replaced: what the file open for
// reading on `channel` is now, identity and content. Raises RunFailure
// when its name leads elsewhere by the links a replacement would follow (a
// link owned by another user, or one changed since the open).
FileReplace::Snapshot Snapshot(FileChannel channel);
// Close of the writing `channel` then replaces its file only while the file
// in place is still the one of `snapshot`; otherwise it raises "Permission
// denied" (detail kChangedMeanwhile) and the file in place stays. Without
// this call the file must still be the one that was there at the open.
void ReplaceOnlyIf(FileChannel channel, const FileReplace::Snapshot& snapshot);

// One item: unquoted (up to a comma or line end, outer blanks trimmed) or
// in double quotes (taken whole, line ends included).
std::string ReadText(FileChannel channel);
// One integer item, its text read as a number and rounded half-to-even.
std::int32_t ReadInteger(FileChannel channel);
// The text of one integer item, gathered as ReadInteger gathers it but not
// yet read as a number: for a caller that must tell a number from other
// text, which ReadInteger reads as 0.
std::string ReadIntegerText(FileChannel channel);
// One line without its line end. The view stays valid until the next
// operation on the same channel.
std::string_view ReadLine(FileChannel channel);

// Line reading for a caller that goes through a large file a buffer at a
// time, searching many lines at once. BufferedLines gives the bytes that the
// next reads on the channel will see and that are in its buffer already, up
// to and including the last CR before any NUL: possibly none (at the end, or
// when no such CR is buffered). TakeBufferedLine splits lines off its front;
// SkipBuffered then marks the bytes taken as read. A line that only ReadLine
// can take apart (one that holds an LF CR, is too long, or doesn't end in
// the view) is left to ReadLine, so the lines are exactly ReadLine's. The
// view stays valid until the next operation on the channel.
std::string_view BufferedLines(FileChannel channel);
void SkipBuffered(FileChannel channel, std::size_t count);

// Every byte of the file, from its start, exactly as stored: no item or line
// rules, NUL and Ctrl-Z bytes included. For a caller that copies the file;
// the channel is at its end afterwards.
std::string ReadAllBytes(FileChannel channel);

// Takes the next line from the front of `ahead` (without its CR and an LF
// right after it) into `line`; false, changing nothing, when the next line
// is one for ReadLine.
inline bool TakeBufferedLine(std::string_view& ahead, std::string_view& line) {
  if (ahead.empty()) return false;
  const void* cr = std::memchr(ahead.data(), '\r', ahead.size());
  if (cr == nullptr) return false;
  const auto length = static_cast<std::size_t>(static_cast<const char*>(cr) - ahead.data());
  // An LF right before the CR keeps the CR in the line.
  if ((length > 0 && ahead[length - 1] == '\n') || length > kMaxTextLength) return false;
  line = ahead.substr(0, length);
  std::size_t used = length + 1;
  if (used < ahead.size() && ahead[used] == '\n') ++used;
  ahead.remove_prefix(used);
  return true;
}

void WriteText(FileChannel channel, std::string_view text);
void WriteLineEnd(FileChannel channel);  // CR LF

}  // namespace FieldReader
