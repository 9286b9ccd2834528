// The system calls of the field reader (field_reader.h): a found file
// opened for reading, its blocks read, bytes written to a file being
// replaced, and a whole file copied. Failures raise RunFailure with the
// message of system_failure.h.
#pragma once

#include <cstddef>
#include <string>

#include "file_status.h"
#include "native_handle.h"
#include "path_walk.h"
#include "run_place.h"

namespace FileAccess {

enum class Sharing {
  kPlain,   // no other program may count on writing it meanwhile
  kShared,  // never in the way of another program that appends to the
            // file, renames or deletes it
};

struct OpenFile {
  UniqueHandle handle;
  FileStatus status;  // when it was opened
};

// Opens the file found at `place` (path_walk.h) for reading, where it was
// found and without following a link that took its place since. Only plain
// files: a directory, FIFO or device, and a file the kernel makes up when
// it is read (/proc, /sys, cgroups and the like), raise "Path/File access
// error"; the open never waits for a FIFO's writer. Raises "File not found"
// when no file is there, "Path/File access error" with whose run it is for
// a file this user may not read. A run of root's reads a file in a
// directory that other users can change only where each of them could
// read it (a hard link there could be to any file of root's); else
// "Path/File access error", the reason saying who can't.
OpenFile OpenForReading(const PathWalk::Target& place, Sharing sharing);

// The next bytes of `file`, at most `count`, into `into`: how many (0 at
// its end), or a negative system error code for a failed read.
std::ptrdiff_t Read(NativeHandle file, char* into, std::size_t count);

// Writes all `count` bytes to `file` at its position, raising RunFailure
// for a failed write or one that stores nothing (a full disk).
void WriteAll(NativeHandle file, const char* bytes, std::size_t count);

// Copies every byte of `from`, from its start and as stored, to `to` from
// its position on, which is left after the copy, through `buffer` a block
// of `block_size` at a time; holes stay holes where the file system shows
// them. A file that shrinks meanwhile is copied up to where it ends.
void CopyData(NativeHandle from, NativeHandle to, char* buffer, std::size_t block_size);

// Whether `path` (a local name from `where`, a link followed) is a plain file.
bool IsPlainFile(const RunPlace& where, const std::string& path);

}  // namespace FileAccess
