// Helpers shared by the fuzz targets: a scratch file that a target fills
// with its input before opening it on a channel, and a plain, slow model of
// the field reader's item and line rules over a byte string, that the
// buffered reader's results are checked against: CR, LF, CR LF and LF CR
// each end a line or an unquoted item, the byte-order marks that start a
// line (the file's first, or one after a line end that ended a line or an
// item) are passed over, however many, a UTF-16 one that starts the file
// fails its first read, a Ctrl-Z ends the file, NUL is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "run_failure.h"
#include "run_place.h"

namespace FuzzSupport {

// One scratch file per process, in memory: each call replaces its content
// and returns the name to open it by.
const std::string& WriteScratchFile(const std::uint8_t* data, std::size_t size);

// The file a line-reading target reads from memory, and the read block
// size it is read in, both chosen by the input's first byte (the rest is
// the file): blocks mostly of a few bytes, so that block ends fall
// everywhere in short inputs, sometimes up to the reader's 256 KiB. One
// input in sixteen starts with a run of 'X' about as long as the longest
// text a read may return (every other run with a date's dashes third and
// sixth), so that short inputs reach past that limit (read in blocks of 256
// bytes or more); `long_run_rarity` makes that rarer, for a target that
// reads its input many times over.
struct LineFile {
  std::string bytes;
  std::size_t block_size = 0;
};
LineFile LineFileFor(const std::uint8_t* data, std::size_t size, std::size_t long_run_rarity = 1);
// The same into `file`, whose bytes keep their room from one input to the
// next.
void LineFileFor(const std::uint8_t* data, std::size_t size, std::size_t long_run_rarity, LineFile& file);

// A scratch directory of this process (made once; it is removed with its
// files at exit) as a run's place, for the phases that open fixed names
// such as XFRATE.DAT; and a name's path in it. It is made in $FUZZ_TMPDIR,
// else /dev/shm, else $TMPDIR or /tmp.
const RunPlace& ScratchPlace();
std::string ScratchPath(std::string_view name);

// Console bytes that a UTF-8 terminal may receive: valid UTF-8, no C0
// control but LF, no DEL, no C1 control. Stops the fuzzer otherwise.
void CheckTerminalSafe(std::string_view out);
// One UTF-8 character at `at`; 0 when the bytes there are not well formed.
std::size_t DecodeUtf8(std::string_view bytes, std::size_t at, char32_t& code_point);

// Stops the fuzzer with a message when `condition` is false (abort() makes
// libFuzzer keep the input as a crash).
void Check(bool condition, const char* what);

// The outcome of one read, by either reader.
struct ReadOutcome {
  bool failed = false;
  FailureCode code = FailureCode::kInputPastEnd;  // when failed
  // For a line too long for a text (a failed line read), its start.
  std::string text;
};

enum class ReadKind { kText, kIntegerText, kLine };

// The reading rules spelt out character by character over an in-memory file.
struct ModelReader {
  std::string_view bytes;
  std::size_t position = 0;
  bool at_end = false;
  bool line_start = true;
  std::uint64_t inner_marks = 0;  // lines after the first that began with marks

  ReadOutcome Read(ReadKind kind);
  // The same into `outcome`, whose text keeps its room from one read to
  // the next: for a caller that reads many lines.
  void Read(ReadKind kind, ReadOutcome& outcome);
};

// The same read on a real channel, its RunFailure caught.
ReadOutcome ReadChannel(int channel, ReadKind kind);

bool SameOutcome(const ReadOutcome& a, const ReadOutcome& b);
std::string Describe(const ReadOutcome& outcome);

}  // namespace FuzzSupport
