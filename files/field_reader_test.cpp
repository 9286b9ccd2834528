/*
 * Checks how FieldReader splits bytes into text items, integer items and lines, and how it opens,
 * writes, replaces and closes files on numbered channels. Most tests are tables: ReadUntilFailure
 * stores the bytes in a real file, repeats one kind of read until it raises, and hands back both
 * the values and the failure code. Lines are also read a buffer at a time and from memory with
 * tiny blocks, and the results are compared with those of plain ReadLine on a file. Channels
 * outlive a single test, so a test has to free the ones it opened before the next can use the same
 * numbers.
 */
#include "field_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "run_failure.h"
#include "run_place.h"
#include "system_failure.h"
#include "test_files.h"

namespace {

using TestFiles::ReadFile;
using TestFiles::TempDir;
using TestFiles::WriteFile;

// Channel numbers are shared slots, and zero is refused as a bad file number, so the tests begin
// at one.
constexpr FieldReader::FileChannel kChannel = 1;
// A second slot, for tests that keep one file open for reading while they write another.
constexpr FieldReader::FileChannel kWriteChannel = 2;

// The values read, in order, up to the read that raised. With no failure set, the loop stopped at
// its own bound and not because the reader did.
struct Reading {
  std::vector<std::string> values;
  std::optional<FailureCode> failure;  // what ended the reading
};

// Reads `bytes` from a real file with `read` until it raises, the way the
// tools read their files.
Reading ReadUntilFailure(std::string_view bytes, const std::function<std::string()>& read) {
  TempDir dir;
  const RunPlace here = PlaceAt(dir.path);
  WriteFile(dir.File("input"), bytes);
  FieldReader::OpenForReading(kChannel, here, dir.File("input"));
  Reading reading;
  try {
    // The bound keeps a reader that never raises from hanging the test; `failure` then stays empty
    // and doesn't match an expected code.
    for (int guard = 0; guard < 100000; ++guard) reading.values.push_back(read());
  } catch (const RunFailure& failure) {
    reading.failure = failure.code;
  }
  // A failed read leaves the channel open, so it has to be freed here or the next call could not
  // open kChannel.
  FieldReader::Close(kChannel);
  return reading;
}

// The three reads get one signature, so that a case can name the read it wants and a loop can run
// over them.
std::string ReadTextItem() { return FieldReader::ReadText(kChannel); }
std::string ReadIntegerItem() { return FieldReader::ReadIntegerText(kChannel); }
std::string ReadWholeLine() { return std::string(FieldReader::ReadLine(kChannel)); }

// One row of a table: the bytes, the values they must give in order, and the failure that must
// follow the last value. A row that names no failure expects the end of the input.
struct ReadCase {
  std::string bytes;
  std::vector<std::string> values;
  FailureCode failure = FailureCode::kInputPastEnd;
};

using namespace std::string_literals;

// Gives the code that `action` raised, or nothing if it returned. Only a RunFailure becomes a
// value; another exception passes through and fails the test.
std::optional<FailureCode> FailureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const RunFailure& failure) {
    return failure.code;
  }
  return std::nullopt;
}

// A text item ends at a comma or a line end. Blanks around it are dropped, but a tab only in
// front: `\ttabbed\t ` gives `tabbed\t`. A quote opens a quoted item only as its first character,
// so `say "hi"` keeps its quotes, while `"a, b"  , c` gives `a, b` and then `c`, the blanks and
// the comma going with the first item. A quote that is never closed takes all up to the end.
TEST(FieldReaderTest, TextItems) {
  // Some literals are split after a hex escape because an escape takes in every hex digit that
  // follows: `\x1A` joined to `after` would be read as `\x1Aaf` and then `ter`.
  const ReadCase cases[] = {
      {"a.dat,b.dat\r\n", {"a.dat", "b.dat"}},
      {"  \"a, b\"  , c", {"a, b", "c"}},
      {"name   \r\n\ttabbed\t \r\n", {"name", "tabbed\t"}},
      {"\r\n   \r\nx", {"", "", "x"}},
      {"", {}},
      {"\x1A"
       "after\r\n",
       {}},
      {"last", {"last"}},
      {"ab\x1A"
       "cd\r\n",
       {"ab"}},
      {"ab\n\rcd\r\n", {"ab", "cd"}},
      {"a.dat\nb.dat\n\nc\n", {"a.dat", "b.dat", "", "c"}},
      {"a\rb\r\r\nc", {"a", "b", "", "c"}},
      {"a\n\r\n\rb", {"a", "", "b"}},
      {"\"q\"  \nnext\n", {"q", "next"}},
      {"\"two\nlines\"\r\n", {"two\nlines"}},
      {"\"ab\"cd\r\n", {"ab", "cd"}},
      {"\"open\r\nmore", {"open\r\nmore"}},
      {"a\0b\r\n"s, {"ab"}},
      {"\t\"quoted\" rest\r\nnext", {"quoted", "next"}},
      {"a\r\rb", {"a", "", "b"}},
      {"say \"hi\"\r\n", {"say \"hi\""}},
  };
  for (const auto& c : cases) {
    Reading reading = ReadUntilFailure(c.bytes, ReadTextItem);
    // PrintToString escapes control bytes, so a failure message shows which row it came from.
    EXPECT_EQ(reading.values, c.values) << testing::PrintToString(c.bytes);
    EXPECT_EQ(reading.failure, c.failure) << testing::PrintToString(c.bytes);
  }
}

// Integer items are gathered as texts; reading them as numbers is the
// caller's (NumberText).
TEST(FieldReaderTest, IntegerItems) {
  // Blanks end an integer item as a comma does, but a tab doesn't: `12\t34` is one item. The
  // blanks after an item and one comma or line end behind them go with it, so ` -5 ,7 1,` gives
  // `-5`, `7` and `1` with nothing empty between. An empty line is an empty item, but blanks that
  // run to the end of the file are none. Quotes are plain text here.
  const ReadCase cases[] = {
      {" 0  0  0  0  0  0  0  0  0 \r\n 7 ", {"0", "0", "0", "0", "0", "0", "0", "0", "0", "7"}},
      {"12,34", {"12", "34"}},
      {"12abc\r\nabc", {"12abc", "abc"}},
      {"2.5,3.5,-2.5", {"2.5", "3.5", "-2.5"}},
      {"12\t34,12\n34", {"12\t34", "12", "34"}},
      {" 1  2 \n 3 \n\r 4\r 5", {"1", "2", "3", "4", "5"}},
      {"\r\n", {""}},
      {"   ", {}},
      {" -5 ,7 1,", {"-5", "7", "1"}},
      {"abc, -5 ,7 1\n2,,", {"abc", "-5", "7", "1", "2", ""}},
      {"\"5\" 6", {"\"5\"", "6"}},
      {"1\n\r2", {"1", "2"}},
      {"1\n\n2", {"1", "", "2"}},
  };
  for (const auto& c : cases) {
    Reading reading = ReadUntilFailure(c.bytes, ReadIntegerItem);
    EXPECT_EQ(reading.values, c.values) << testing::PrintToString(c.bytes);
    EXPECT_EQ(reading.failure, c.failure) << testing::PrintToString(c.bytes);
  }
}

// Used by Lines and by BufferedLinesAreTheLinesOfReadLine, which holds both ways of reading to the
// same rows. CR, LF, CR LF and LF CR each end one line, and a byte used in a pair can't start
// another: `a\n\r\n\r\r\nb` holds LF CR, LF CR and CR LF, so two empty lines stand between `a` and
// `b`. A line end at the end of the file starts no further line.
const ReadCase kLineCases[] = {
    {"one\r\ntwo\r\n", {"one", "two"}},
    {"  lead, \"q\"\r\n", {"  lead, \"q\""}},
    {"a\nb\nc", {"a", "b", "c"}},
    {"ab\n\rcd\n\r", {"ab", "cd"}},
    {"one\rtwo\r", {"one", "two"}},
    {"ab\x1A"
     "rest\r\n",
     {"ab"}},
    {"x\0y\r\n\0\r\n"s, {"xy", ""}},
    {"last", {"last"}},
    {"\r\n\r\n", {"", ""}},
    {"\n\n", {"", ""}},
    {"a\r\rb", {"a", "", "b"}},
    {"a\r\n\nb", {"a", "", "b"}},
    {"a\n\r\n\r\r\nb", {"a", "", "", "b"}},
    {"a\r\n\rb\n\nc\r", {"a", "", "b", "", "c"}},
    // The partner is the very next byte: a NUL between parts the pair.
    {"\n\0\rz\r\n"s, {"", "", "z"}},
    {"\xEF\xBB\xBFone\ntwo\n", {"one", "two"}},
    {"\xEF\xBB\xBF\r\nx", {"", "x"}},
    {"\xEF\xBB\xBF", {}},
    {"\xEF\xBB"
     "x\r\n",
     {"\xEF\xBBx"}},
    {"a\r\n\xEF\xBB\xBF"
     "b",
     {"a", "b"}},
    // However many: a joined file saved again by an editor that adds one.
    {"a\n\xEF\xBB\xBF\xEF\xBB\xBF"
     "b\r\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB"
     "c",
     {"a", "b",
      "\xEF\xBB"
      "c"}},
    {"\xEF\xBB\xBF\xEF\xBB\xBF"
     "one",
     {"one"}},
    {"a\r\xEF\xBB\xBF\n\xEF\xBB\xBF", {"a", ""}},
};

// Blanks, commas and quotes come back as they stand, where the item reads would drop them or split
// at them.
TEST(FieldReaderTest, Lines) {
  for (const auto& c : kLineCases) {
    Reading reading = ReadUntilFailure(c.bytes, ReadWholeLine);
    EXPECT_EQ(reading.values, c.values) << testing::PrintToString(c.bytes);
    EXPECT_EQ(reading.failure, c.failure) << testing::PrintToString(c.bytes);
  }
}

TEST(FieldReaderTest, ByteOrderMarkIsPassedOverByEveryRead) {
  EXPECT_EQ(ReadUntilFailure("\xEF\xBB\xBF"
                             "a,b\n",
                             ReadTextItem)
                .values,
            (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(ReadUntilFailure("\xEF\xBB\xBF"
                             "7 8\n",
                             ReadIntegerItem)
                .values,
            (std::vector<std::string>{"7", "8"}));
  // An opening quote counts only as the first character of an item. If the mark were not passed
  // over before that check, `q` would come back with the mark and both quotes in it.
  EXPECT_EQ(ReadUntilFailure("\xEF\xBB\xBF"
                             "\"q\"\n",
                             ReadTextItem)
                .values,
            (std::vector<std::string>{"q"}));
}

// Files joined end to end carry a mark at each join: one at the start of
// any line is passed over, as at the start of the file; one anywhere else
// is text like any other.
TEST(FieldReaderTest, ByteOrderMarkThatStartsALineIsPassedOver) {
  // Each row brings its own read, as the place of the mark counts in all of them. After a comma, a
  // blank or a NUL the mark no longer starts the line and stays in the value, as in `b,` followed
  // by a mark and `c`. Inside a quoted item it is kept even right after a line end, because the
  // item is still going on there.
  const struct {
    std::function<std::string()> read;
    std::string bytes;
    std::vector<std::string> values;
  } cases[] = {
      {ReadWholeLine, "a\r\n\xEF\xBB\xBF\r\n\xEF\xBB\xBF", {"a", ""}},
      {ReadWholeLine,
       "a\n\r\xEF\xBB\xBF"
       "b\n\xEF\xBB"
       "c\n",
       {"a", "b",
        "\xEF\xBB"
        "c"}},
      {ReadWholeLine,
       "a \xEF\xBB\xBF\n\0\xEF\xBB\xBF"
       "b\n"s,
       {"a \xEF\xBB\xBF",
        "\xEF\xBB\xBF"
        "b"}},
      {ReadTextItem,
       "a\r\n\xEF\xBB\xBF"
       "b,\xEF\xBB\xBF"
       "c\n\xEF\xBB\xBF\"q\"\n\xEF\xBB\xBF"
       "d",
       {"a", "b",
        "\xEF\xBB\xBF"
        "c",
        "q", "d"}},
      {ReadTextItem,
       "a\n \xEF\xBB\xBF"
       "b\n\"x\n\xEF\xBB\xBF"
       "y\"",
       {"a",
        "\xEF\xBB\xBF"
        "b",
        "x\n\xEF\xBB\xBF"
        "y"}},
      {ReadIntegerItem,
       "7\n\xEF\xBB\xBF"
       "8 \r\n\xEF\xBB\xBF"
       "9 10\n",
       {"7", "8", "9", "10"}},
      {ReadTextItem,
       "\xEF\xBB\xBF\xEF\xBB\xBF"
       "a\r\n\xEF\xBB\xBF\xEF\xBB\xBF\"q\"\n \xEF\xBB\xBF\xEF\xBB\xBF"
       "b",
       {"a", "q",
        "\xEF\xBB\xBF\xEF\xBB\xBF"
        "b"}},
      {ReadIntegerItem,
       "7\n\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF"
       "8",
       {"7", "8"}},
      {ReadIntegerItem,
       "7,\xEF\xBB\xBF"
       "8",
       {"7",
        "\xEF\xBB\xBF"
        "8"}},
  };
  for (const auto& c : cases) {
    Reading reading = ReadUntilFailure(c.bytes, c.read);
    EXPECT_EQ(reading.values, c.values) << testing::PrintToString(c.bytes);
    EXPECT_EQ(reading.failure, FailureCode::kInputPastEnd) << testing::PrintToString(c.bytes);
  }
}

// What the scanner's notes count: lines after the first that began with
// marks, however many each.
TEST(FieldReaderTest, InnerMarksPassedCountsTheLinesThatBeganWithMarks) {
  TempDir dir;
  const RunPlace here = PlaceAt(dir.path);
  // The lines begin with two marks, one, three and none; the fourth has its mark after `d `,
  // inside the text.
  WriteFile(dir.File("joined"),
            "\xEF\xBB\xBF\xEF\xBB\xBF"
            "a\n\xEF\xBB\xBF"
            "b\n\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF"
            "c\nd \xEF\xBB\xBF\n");
  FieldReader::OpenForReading(kChannel, here, dir.File("joined"));
  for (std::string_view line : {"a", "b", "c", "d \xEF\xBB\xBF"}) EXPECT_EQ(FieldReader::ReadLine(kChannel), line);
  // Two, for `b` and `c`: the marks of the first line are left out, the three before `c` count
  // once, and the one behind `d ` is text.
  EXPECT_EQ(FieldReader::InnerMarksPassed(kChannel), 2u);
  // Asked after the last line, to show that the answer is about the start of the file and not
  // about the place the reading has reached.
  EXPECT_TRUE(FieldReader::StartsWithUtf8Mark(kChannel));
  FieldReader::Close(kChannel);
}

TEST(FieldReaderTest, UnicodeMarksAtTheStart) {
  // UTF-16 in either byte order is refused at the first read of any kind.
  for (std::string_view mark : {"\xFF\xFE", "\xFE\xFF"}) {
    // The length is given because the text holds NULs: made from the pointer alone, the string
    // would end after `a`.
    const std::string bytes = std::string(mark) + std::string("a\0,\0b\0\r\0\n\0", 10);
    for (const auto& read : {ReadTextItem, ReadIntegerItem, ReadWholeLine}) {
      const Reading reading = ReadUntilFailure(bytes, read);
      // The refusal has to come before any value, or a caller would already have taken garbled
      // text.
      EXPECT_TRUE(reading.values.empty()) << testing::PrintToString(reading.values);
      EXPECT_EQ(reading.failure, FailureCode::kUtf16Text);
    }
  }
  // Only a mark at the start says what the file is.
  for (const auto& [bytes, utf8] : {std::pair<std::string_view, bool>{"\xEF\xBB\xBFx\n", true},
                                    {"x\n\xEF\xBB\xBF\n", false},
                                    {"x\n\xFF\xFE\n", false}}) {
    TempDir dir;
    const RunPlace here = PlaceAt(dir.path);
    WriteFile(dir.File("input"), bytes);
    FieldReader::OpenForReading(kChannel, here, dir.File("input"));
    EXPECT_EQ(FieldReader::ReadLine(kChannel), "x");
    // The second and third rows have their marks on the second line, where they say nothing about
    // the file as a whole.
    EXPECT_EQ(FieldReader::StartsWithUtf8Mark(kChannel), utf8) << testing::PrintToString(bytes);
    FieldReader::Close(kChannel);
  }
}

TEST(FieldReaderTest, ReadsOfAnyKindContinueOneStream) {
  TempDir dir;
  const RunPlace here = PlaceAt(dir.path);
  WriteFile(dir.File("mixed"), "1,2 rest of line\r\n\"q\"  next\r\n");
  FieldReader::OpenForReading(kChannel, here, dir.File("mixed"));
  // An item takes its separator with it: the comma goes with `1` and the blank with `2`, so the
  // line read that follows starts at `rest` and not at a blank.
  EXPECT_EQ(FieldReader::ReadIntegerText(kChannel), "1");
  EXPECT_EQ(FieldReader::ReadIntegerText(kChannel), "2");
  EXPECT_EQ(FieldReader::ReadLine(kChannel), "rest of line");
  // The two blanks after the closing quote go with the item, and the rest of the line is left for
  // the next read of whatever kind.
  EXPECT_EQ(FieldReader::ReadText(kChannel), "q");
  EXPECT_EQ(FieldReader::ReadLine(kChannel), "next");
  FieldReader::Close(kChannel);
}

// A copy takes every byte, also those that no item or line read returns,
// and from the start whatever was read before; it spans several blocks.
TEST(FieldReaderTest, CopyIsTheFileAsStored) {
  TempDir dir;
  const RunPlace here = PlaceAt(dir.path);
  std::string bytes = "1,2\r\n\0NUL\x1A after Ctrl-Z\n"s;
  // The bytes run on past the reader's first block of 256 KiB. Their pattern repeats every 251
  // bytes, which doesn't divide a block, so a block copied twice or out of order would show.
  for (int i = 0; i < 300000; ++i) bytes += static_cast<char>(i % 251);
  WriteFile(dir.File("copied"), bytes);
  FieldReader::OpenForReading(kChannel, here, dir.File("copied"));
  // Moves the reading forward first, so the copy is only whole if CopyAll goes back to the start.
  EXPECT_EQ(FieldReader::ReadIntegerText(kChannel), "1");
  FieldReader::OpenForWriting(kWriteChannel, here, dir.File("copy"));
  FieldReader::CopyAll(kChannel, kWriteChannel);
  // The copy leaves its source at the end, so nothing is left to read after it.
  EXPECT_THROW(FieldReader::ReadText(kChannel), RunFailure);
  FieldReader::Close(kChannel);
  // The copy takes its name only when the writing channel is closed, so this must come before
  // ReadFile.
  FieldReader::Close(kWriteChannel);
  EXPECT_EQ(ReadFile(dir.File("copy")), bytes);
}

TEST(FieldReaderTest, LinesAcrossBlockBoundariesAndAtTheLengthLimit) {
  std::string bytes;
  std::vector<std::string> expected;
  for (int i = 0; i < 20000; ++i) {  // several read blocks of 64-byte records
    // 62 characters and CR LF make 64 bytes, so 4096 records fill a block of 256 KiB, and 20000 of
    // them make 1280000 bytes, almost five blocks.
    std::string line = "line " + std::to_string(i);
    line.resize(62, ' ');
    expected.push_back(line);
    bytes += line + "\r\n";
  }
  // A line of exactly the limit is still given; the line added behind it has one character more
  // and must raise instead.
  expected.push_back(std::string(FieldReader::kMaxTextLength, 'x'));
  bytes += expected.back() + "\r\n";
  Reading reading = ReadUntilFailure(bytes + std::string(FieldReader::kMaxTextLength + 1, 'y') + "\r\n", ReadWholeLine);
  EXPECT_EQ(reading.values, expected);
  EXPECT_EQ(reading.failure, FailureCode::kIllegalFunctionCall);

  // A line too long is passed over whole, across read blocks: the next read
  // gives the line after it. What a text holds of its start is kept, past
  // its marks and without its NULs.
  TempDir dir;
  const RunPlace here = PlaceAt(dir.path);
  // The literal is split because `\0` followed by `06` would be read as the single octal escape
  // `\006`. The 600 KiB of `z` are longer than two read blocks, so passing over the line has to
  // cross block ends.
  std::string long_line = "05-\0"s + "06-91" + std::string(600 * 1024, 'z');
  WriteFile(dir.File("long"), "before\n\xEF\xBB\xBF\xEF\xBB\xBF" + long_line + "\r\nafter\n");
  // The text kept from the line has no NULs, so they are taken out here before the two are
  // compared.
  std::erase(long_line, '\0');
  FieldReader::OpenForReading(kChannel, here, dir.File("long"));
  EXPECT_EQ(FieldReader::ReadLine(kChannel), "before");
  EXPECT_EQ(FailureOf([] { FieldReader::ReadLine(kChannel); }), FailureCode::kIllegalFunctionCall);
  // Exactly as many characters as a text can hold. The NUL near the start takes no room, so one
  // more `z` fits in its place.
  EXPECT_EQ(FieldReader::TooLongLineStart(kChannel), long_line.substr(0, FieldReader::kMaxTextLength));
  EXPECT_EQ(FieldReader::ReadLine(kChannel), "after");
  EXPECT_EQ(FailureOf([] { FieldReader::ReadLine(kChannel); }), FailureCode::kInputPastEnd);
  FieldReader::Close(kChannel);

  // NULs don't count towards the limit.
  std::string padded = std::string(FieldReader::kMaxTextLength, 'z');
  // The line is now 50 bytes longer than the limit, but its text without the NULs is exactly at
  // it.
  padded.insert(100, std::string(50, '\0'));
  reading = ReadUntilFailure(padded, ReadWholeLine);
  // ASSERT stops the test here, since values[0] doesn't exist if no line was read.
  ASSERT_EQ(reading.values.size(), 1u);
  EXPECT_EQ(reading.values[0], std::string(FieldReader::kMaxTextLength, 'z'));
}

// Lines as the caller-log scanner takes them: a buffer at a time through
// BufferedLines and TakeBufferedLine, and ReadLine for the lines left to it.
std::function<std::string()> BufferedLineReader() {
  // A std::function may be copied, so the queue is held through a shared pointer: copies go on
  // with the same lines and don't each start with their own.
  auto taken = std::make_shared<std::deque<std::string>>();
  return [taken]() -> std::string {
    // The channel is asked for more only when the queue is empty, which keeps the lines in order.
    if (taken->empty()) {
      std::string_view ahead = FieldReader::BufferedLines(kChannel);
      // Noted now because TakeBufferedLine shortens `ahead` as it takes lines.
      const std::size_t buffered = ahead.size();
      std::string_view line;
      while (FieldReader::TakeBufferedLine(ahead, line)) taken->emplace_back(line);
      // The difference is the bytes the taken lines used. They must be skipped before the next
      // read on the channel, or the same lines would come again. With `a\r\nb` in view, `a` is
      // taken with its three bytes and `b`, whose end isn't in view, stays for ReadLine.
      FieldReader::SkipBuffered(kChannel, buffered - ahead.size());
      // Nothing whole was in view: ReadLine either finishes a line that the buffer cuts or raises
      // at the end, and that failure is what stops ReadUntilFailure.
      if (taken->empty()) return std::string(FieldReader::ReadLine(kChannel));
    }
    std::string next = std::move(taken->front());
    taken->pop_front();
    return next;
  };
}

// Bytes that put every kind of line end, NULs, LF CR pairs and long lines
// at every offset of the read blocks.
std::string AwkwardLines(std::size_t size, std::uint32_t seed) {
  // CR LF is listed three times, so it is drawn more often than the others. The last ending puts a
  // byte-order mark at the start of the next line.
  static constexpr std::string_view kEndings[] = {
      "\r\n", "\r\n", "\r\n", "\r", "\n", "\n\r", "\r\n\n", "\n\r\n", "\r\r\n", "\0", "\n\xEF\xBB\xBF"};
  std::string bytes;
  // The bytes follow from the seed alone, so a row that fails does so again with the same input.
  std::uint32_t state = seed;
  auto next = [&state](std::uint32_t bound) {
    // Unsigned arithmetic wraps round without undefined behaviour, and the generator counts on
    // that.
    state = state * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after few steps, so they are shifted out before the
    // remainder is taken.
    return (state >> 8) % bound;
  };
  while (bytes.size() < size) {
    // About one line in a hundred may reach 11999 letters and the others stay under 80, so the
    // block ends meet both short lines and long ones.
    const std::uint32_t length = next(100) == 0 ? next(12000) : next(80);
    for (std::uint32_t i = 0; i < length; ++i) bytes.push_back(static_cast<char>('a' + next(26)));
    bytes.append(kEndings[next(std::size(kEndings))]);
  }
  return bytes;
}

TEST(FieldReaderTest, BufferedLinesAreTheLinesOfReadLine) {
  std::vector<std::string> inputs;
  for (const auto& c : kLineCases) inputs.push_back(c.bytes);
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    inputs.push_back(AwkwardLines(900 * 1024, seed));
    // Several read blocks of lines before one grows too long, if one does.
    std::size_t read = 0;
    // A line over the length limit stops the reading early, so this adds up how much was really
    // read before an input is relied on.
    for (const std::string& line : ReadUntilFailure(inputs.back(), ReadWholeLine).values) read += line.size();
    EXPECT_GT(read, 600u * 1024) << "seed " << seed;
  }
  std::string records;  // the host's 64-byte records, a Ctrl-Z near the end
  for (int i = 0; i < 20000; ++i) {
    std::string line = "record " + std::to_string(i);
    line.resize(62, ' ');
    records += line + "\r\n";
  }
  // At 64 bytes a record, 100 bytes before the end is 28 bytes into the last record but one. That
  // record comes back cut at the Ctrl-Z, and the one after it must not appear.
  inputs.push_back(records.substr(0, records.size() - 100) + "\x1A" + records.substr(records.size() - 100));
  // The longest line allowed and then one over it: the buffered way must give the first and raise
  // for the second, just as ReadLine does.
  inputs.push_back(std::string(FieldReader::kMaxTextLength, 'x') + "\r\n" +
                   std::string(FieldReader::kMaxTextLength + 1, 'y') + "\r\n");
  // Blocks of nothing but line ends, which pair across the whole block.
  inputs.push_back(std::string(700 * 1024, '\n'));
  std::string pairs;
  for (int i = 0; i < 350 * 1024; ++i) pairs += "\r\n";
  inputs.push_back("x" + pairs + "\r");

  for (const std::string& bytes : inputs) {
    Reading expected = ReadUntilFailure(bytes, ReadWholeLine);
    Reading buffered = ReadUntilFailure(bytes, BufferedLineReader());
    // Checked first, so that a missing or extra line is reported as two numbers.
    ASSERT_EQ(buffered.values.size(), expected.values.size()) << testing::PrintToString(bytes.substr(0, 200));
    // EXPECT_TRUE and not EXPECT_EQ, which would print both lists in full when they differ; the
    // start of the input is enough to tell which one it was.
    EXPECT_TRUE(buffered.values == expected.values) << testing::PrintToString(bytes.substr(0, 200));
    EXPECT_EQ(buffered.failure, expected.failure);
  }
}

TEST(FieldReaderTest, BufferedLinesAtTheEndAndOnOtherChannels) {
  TempDir dir;
  const RunPlace here = PlaceAt(dir.path);
  WriteFile(dir.File("one"), "only\r\n");
  FieldReader::OpenForReading(kChannel, here, dir.File("one"));
  std::string_view ahead = FieldReader::BufferedLines(kChannel);
  EXPECT_EQ(ahead, "only\r\n");  // the LF pairs with the CR before it
  FieldReader::SkipBuffered(kChannel, ahead.size());
  // The end shows as an empty view and not as a failure. Only ReadLine raises for it, so a caller
  // that finds nothing in view has to ask ReadLine.
  EXPECT_EQ(FieldReader::BufferedLines(kChannel), "");
  EXPECT_THROW(FieldReader::ReadLine(kChannel), RunFailure);
  EXPECT_EQ(FieldReader::BufferedLines(kChannel), "");
  FieldReader::Close(kChannel);

  EXPECT_THROW(FieldReader::BufferedLines(kChannel), RunFailure);  // no file
  FieldReader::OpenForWriting(kChannel, here, dir.File("out"));
  // A channel open for writing is refused like a free one; it doesn't give an empty view that
  // could pass for the end of a file.
  EXPECT_THROW(FieldReader::BufferedLines(kChannel), RunFailure);
  FieldReader::Close(kChannel);
}

TEST(FieldReaderTest, BufferedLinesLeaveALastLineEndWhosePartnerMayCome) {
  // The view stops before a closing LF that has no partner yet. If that LF were handed out and a
  // CR came later, the CR would look like the end of an extra empty line.
  const struct {
    std::string bytes;
    std::string view;
  } cases[] = {
      {"a\r\nb\n", "a\r\nb"},        // the LF may get a CR
      {"a\n\r\n", "a\n\r"},          // LF CR, then an LF that may get a CR
      {"a\r\n\r\n", "a\r\n\r\n"},    // pairs to the end
      {"a\r\rb", "a\r\rb"},          // a last line without its end yet
      {"a\r\nb\0c\r\n"s, "a\r\nb"},  // up to the NUL
  };
  for (const auto& c : cases) {
    TempDir dir;
    const RunPlace here = PlaceAt(dir.path);
    WriteFile(dir.File("log"), c.bytes);
    FieldReader::OpenForSharedReading(kChannel, here, dir.File("log"));
    EXPECT_EQ(FieldReader::BufferedLines(kChannel), c.view) << testing::PrintToString(c.bytes);
    FieldReader::Close(kChannel);
  }
}

// A mark that the reader's block ends inside is still one.
TEST(FieldReaderTest, ByteOrderMarkAcrossABlockEndIsPassedOver) {
  // Has to be the reader's own block size: with another value the marks would lie inside a block
  // and the test would pass without trying what it is for.
  constexpr std::size_t kBlock = 256 * 1024;  // the reader's
  // `before_end` is how many bytes of the mark still fit in the first block. At 0 the LF is the
  // block's last byte and the mark starts the next one, at 1 and 2 the mark is cut, and at 3 it
  // ends exactly with the block.
  for (std::size_t before_end = 0; before_end <= 3; ++before_end) {
    SCOPED_TRACE(before_end);
    // Lines up to the one whose LF is `before_end` + 1 bytes before the
    // block's end, then the mark.
    const std::size_t line_end_at = kBlock - before_end - 1;
    std::string bytes;
    std::vector<std::string> lines;
    while (bytes.size() < line_end_at) {
      // The last line is shortened to leave room for its CR. With `before_end` 0, 4095 records
      // fill 262080 bytes, so 62 letters follow, the CR is at offset 262142 and the LF at 262143.
      lines.push_back(std::string(std::min<std::size_t>(62, line_end_at - bytes.size() - 1), 'x'));
      bytes += lines.back() + (bytes.size() + lines.back().size() == line_end_at ? "\n" : "\r\n");
    }
    // The place of the mark rests on this length, so the checks below mean nothing without it.
    ASSERT_EQ(bytes.size(), line_end_at + 1);
    bytes +=
        "\xEF\xBB\xBF"
        "after\r\n";
    lines.push_back("after");
    EXPECT_TRUE(ReadUntilFailure(bytes, ReadWholeLine).values == lines);
    EXPECT_TRUE(ReadUntilFailure(bytes, BufferedLineReader()).values == lines);
    EXPECT_EQ(ReadUntilFailure(bytes, ReadTextItem).values.back(), "after");
    // So are the marks after it.
    std::string marks = bytes;
    // Put in right behind the LF, so three marks now stand in a row from the same offset.
    marks.insert(line_end_at + 1, "\xEF\xBB\xBF\xEF\xBB\xBF");
    EXPECT_TRUE(ReadUntilFailure(marks, ReadWholeLine).values == lines);
    EXPECT_TRUE(ReadUntilFailure(marks, BufferedLineReader()).values == lines);
    // The start of a mark that the file ends inside is text.
    EXPECT_EQ(ReadUntilFailure(bytes.substr(0, line_end_at + 3), ReadWholeLine).values.back(), "\xEF\xBB");
  }
}

TEST(FieldReaderTest, GrowingFileIsReadUntilTheEndIsMet) {
  TempDir dir;
  const RunPlace here = PlaceAt(dir.path);
  const std::string log = dir.File("CALLER1");
  WriteFile(log, "first\r\n");
  FieldReader::OpenForSharedReading(kChannel, here, log);
  EXPECT_EQ(FieldReader::ReadLine(kChannel), "first");
  TestFiles::AppendFile(log, "second\r\n");
  // The line was added after the file was opened, but before the reader had met the end, so it is
  // still read.
  EXPECT_EQ(FieldReader::ReadLine(kChannel), "second");
  EXPECT_THROW(FieldReader::ReadLine(kChannel), RunFailure);
  // The end has been met once and that holds: the read below raises although `third` is now in the
  // file.
  TestFiles::AppendFile(log, "third\r\n");
  try {
    FieldReader::ReadLine(kChannel);
    ADD_FAILURE() << "read after the end";
  } catch (const RunFailure& failure) {
    EXPECT_EQ(failure.code, FailureCode::kInputPastEnd);
  }
  FieldReader::Close(kChannel);
}

TEST(FieldReaderTest, PartnerThatArrivesLaterStillBelongsToItsLineEnd) {
  // A log written a piece at a time: each line end's partner comes only
  // after the reader took what was there.
  TempDir dir;
  const RunPlace here = PlaceAt(dir.path);
  const std::string log = dir.File("CALLER1");
  WriteFile(log,
            "\xEF\xBB\xBF"
            "one\r");
  FieldReader::OpenForSharedReading(kChannel, here, log);
  EXPECT_EQ(FieldReader::ReadLine(kChannel), "one");
  // The CR alone has already ended `one`. The reader must remember it, or this LF would come back
  // as an empty line before `two`.
  TestFiles::AppendFile(log, "\ntwo\n");
  EXPECT_EQ(FieldReader::BufferedLines(kChannel), "two");  // the LF after "one\r" went with it
  // Looking at the buffered bytes took nothing, so ReadLine still gives `two`, and this time its
  // LF ends the line.
  EXPECT_EQ(FieldReader::ReadLine(kChannel), "two");
  // The same with the pair the other way round: the LF ended `two`, and this CR belongs to it.
  TestFiles::AppendFile(log, "\rthree\n");
  EXPECT_EQ(FieldReader::ReadLine(kChannel), "three");
  FieldReader::Close(kChannel);
}

TEST(FieldReaderTest, OpenAndChannelFailures) {
  TempDir dir;
  const RunPlace here = PlaceAt(dir.path);
  WriteFile(dir.File("present"), "x\r\n");
  std::filesystem::create_directory(dir.File("folder"));
  const std::string present = dir.File("present");
  struct Case {
    std::function<void()> action;
    FailureCode failure;
  };
  // The short names are looked up in the temporary directory through `here`. A missing last part
  // is kFileNotFound, a missing directory before it kPathNotFound, and a directory where a file is
  // wanted kPathFileAccess.
  const Case cases[] = {
      {[&] { FieldReader::OpenForReading(kChannel, here, "absent"); }, FailureCode::kFileNotFound},
      {[&] { FieldReader::OpenForReading(kChannel, here, "nowhere/absent"); }, FailureCode::kPathNotFound},
      {[&] { FieldReader::OpenForReading(kChannel, here, "folder"); }, FailureCode::kPathFileAccess},
      {[&] { FieldReader::OpenForReading(kChannel, here, ""); }, FailureCode::kBadFileNameOrNumber},
      {[&] { FieldReader::OpenForWriting(kChannel, here, "nowhere/new"); }, FailureCode::kPathNotFound},
      {[&] { FieldReader::OpenForWriting(kChannel, here, "folder"); }, FailureCode::kPathFileAccess},
      {[&] { FieldReader::ReadLine(kChannel); }, FailureCode::kBadFileNameOrNumber},
      {[&] { FieldReader::WriteText(kChannel, "x"); }, FailureCode::kBadFileNameOrNumber},
      {[&] { FieldReader::OpenForReading(0, here, present); }, FailureCode::kBadFileNameOrNumber},
  };
  // None of the opens succeeds, so kChannel is still free for the case after it and for the open
  // below.
  for (const auto& c : cases) EXPECT_EQ(FailureOf(c.action), c.failure);

  FieldReader::OpenForReading(kChannel, here, present);
  EXPECT_EQ(FailureOf([&] { FieldReader::OpenForReading(kChannel, here, present); }), FailureCode::kFileAlreadyOpen);
  // Channel 2 is free, but the file is in use on kChannel, and that alone is enough for the
  // refusal.
  EXPECT_EQ(FailureOf([&] { FieldReader::OpenForWriting(2, here, present); }), FailureCode::kFileAlreadyOpen);
  EXPECT_EQ(FailureOf([&] { FieldReader::WriteText(kChannel, "x"); }), FailureCode::kBadFileMode);
  EXPECT_EQ(FieldReader::ReadLine(kChannel), "x");  // the first file stays open and untouched
  FieldReader::Close(kChannel);

  FieldReader::OpenForWriting(kChannel, here, dir.File("written"));
  // The two wrong directions fail differently: writing to a reading channel is a bad file mode,
  // but reading from a writing one meets the end at once.
  EXPECT_EQ(FailureOf([&] { FieldReader::ReadLine(kChannel); }), FailureCode::kInputPastEnd);
  FieldReader::CloseAll();
  FieldReader::Close(kChannel);  // a free channel is left alone
}

TEST(FieldReaderTest, WritingReplacesTheFileWholeAtClose) {
  TempDir dir;
  const RunPlace here = PlaceAt(dir.path);
  const std::string history = dir.File("XFRATE.DAT");
  // Much longer than the eight bytes written below, so any rest of the old file would show behind
  // them.
  WriteFile(history, std::string(5000, 'o'));

  FieldReader::OpenForWriting(kChannel, here, history);
  FieldReader::WriteText(kChannel, " 0  1 ");
  FieldReader::WriteLineEnd(kChannel);
  EXPECT_EQ(ReadFile(history), std::string(5000, 'o'));  // untouched until Close
  FieldReader::Close(kChannel);
  EXPECT_EQ(ReadFile(history), " 0  1 \r\n");

  // Opening and closing with nothing written still replaces the file, with an empty one.
  FieldReader::OpenForWriting(kChannel, here, history);
  FieldReader::Close(kChannel);
  EXPECT_EQ(ReadFile(history), "");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1);  // no temporary left
}

TEST(FieldReaderTest, AbandonedWritingLeavesTheOldFileAndNoTemporary) {
  TempDir dir;
  const RunPlace here = PlaceAt(dir.path);
  const std::string history = dir.File("XFRATE.DAT");
  WriteFile(history, "old\r\n");
  FieldReader::OpenForWriting(kChannel, here, history);
  FieldReader::WriteText(kChannel, std::string(100000, 'n'));  // past the first block: some on disk
  // Drops the new text where Close would put it in place of the old file.
  FieldReader::AbandonAll();
  EXPECT_EQ(ReadFile(history), "old\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1);
  FieldReader::Close(kChannel);  // the channel is free again
}

TEST(FieldReaderTest, GuardsCloseReadingAndAbandonUncommittedWritingOnEveryWayOut) {
  TempDir dir;
  const RunPlace here = PlaceAt(dir.path);
  const std::string source = dir.File("source.dat");
  const std::string history = dir.File("XFRATE.DAT");
  WriteFile(source, "read\r\n");
  WriteFile(history, "old\r\n");
  // The failure at the end is raised whether or not `commit` is set, so both guards are left by an
  // exception. Uncommitted, the writing guard drops the new text; after Commit the later failure
  // can't undo it.
  const auto write_from_source = [&](bool commit) {
    FieldReader::OpenForReading(kChannel, here, source);
    const FieldReader::ChannelGuard reading(kChannel);
    FieldReader::OpenForWriting(kWriteChannel, here, history);
    FieldReader::ChannelGuard writing(kWriteChannel);
    FieldReader::WriteText(kWriteChannel, FieldReader::ReadLine(kChannel));
    if (commit) writing.Commit();
    RaiseFailure(FailureCode::kDiskFull);
  };
  EXPECT_EQ(FailureOf([&] { write_from_source(false); }), FailureCode::kDiskFull);
  EXPECT_EQ(ReadFile(history), "old\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 2);  // no temporary left
  // Both channels are free again, and a committed file stays written.
  EXPECT_EQ(FailureOf([&] { write_from_source(true); }), FailureCode::kDiskFull);
  // Four bytes only: ReadLine leaves the line end out and WriteText adds none.
  EXPECT_EQ(ReadFile(history), "read");
}

// What another program does to the history between its load and its save.
TEST(FieldReaderTest, ReplacesOnlyWhileTheFileReadIsStillInPlace) {
  const std::string loaded = "loaded\r\n";
  // What counts is which file it is and what it holds. The same bytes written again are no change,
  // `LOADED` is one although the length stays the same, and equal bytes in another file that was
  // renamed into place are refused too.
  const struct {
    const char* what;
    std::function<void(const std::string& history)> change;
    bool replaced;
  } cases[] = {
      {"nothing", [](const std::string&) {}, true},
      {"rewritten with the same bytes", [&](const std::string& history) { WriteFile(history, loaded); }, true},
      {"rewritten in place", [](const std::string& history) { WriteFile(history, "LOADED\r\n"); }, false},
      {"grown", [](const std::string& history) { TestFiles::AppendFile(history, "x"); }, false},
      {"another file put in its place",
       [&](const std::string& history) {
         WriteFile(history + ".new", loaded);
         std::filesystem::rename(history + ".new", history);
       },
       false},
      {"removed", [](const std::string& history) { std::filesystem::remove(history); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const RunPlace here = PlaceAt(dir.path);
    const std::string history = dir.File("XFRATE.DAT");
    WriteFile(history, loaded);
    FieldReader::OpenForReading(kChannel, here, history);
    // Taken while the channel still holds the file that was read, so it describes exactly that
    // file.
    const FileSnapshot snapshot = FieldReader::Snapshot(kChannel);
    FieldReader::Close(kChannel);
    c.change(history);
    // The state the other program left. A refused save must keep it, also when that state is no
    // file at all.
    const std::string before = TestFiles::FileExists(history) ? ReadFile(history) : "<none>";
    FieldReader::OpenForWriting(kChannel, here, history);
    // Only sets the condition. It is tested at Close, so opening and writing succeed even when the
    // file has changed.
    FieldReader::ReplaceOnlyIf(kChannel, snapshot);
    FieldReader::WriteText(kChannel, "saved");
    if (c.replaced) {
      FieldReader::Close(kChannel);
      EXPECT_EQ(ReadFile(history), "saved");
    } else {
      try {
        FieldReader::Close(kChannel);
        ADD_FAILURE() << "replaced";
      } catch (const RunFailure& failure) {
        EXPECT_EQ(failure.code, FailureCode::kPermissionDenied);
        EXPECT_EQ(failure.detail, FailureDetail::kChangedMeanwhile);
      }
      EXPECT_EQ(TestFiles::FileExists(history) ? ReadFile(history) : "<none>", before);
    }
    // A refused save leaves no temporary behind, and it doesn't bring a removed file back.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), TestFiles::FileExists(history) ? 1 : 0);
  }
}

}  // namespace

namespace {

// The same loop as ReadUntilFailure over bytes in memory, with a block size that the caller picks,
// so that block ends can fall inside very short inputs.
Reading ReadLinesFromMemory(std::string_view bytes, std::size_t block_size) {
  FieldReader::OpenOnBytes(kChannel, bytes, block_size);
  // Frees kChannel on every way out, also when something other than a RunFailure is raised.
  const FieldReader::ChannelGuard held(kChannel);
  Reading reading;
  try {
    for (int guard = 0; guard < 1000; ++guard) reading.values.push_back(ReadWholeLine());
  } catch (const RunFailure& failure) {
    reading.failure = failure.code;
  }
  return reading;
}

}  // namespace

TEST(FieldReaderTest, BytesInMemoryReadAsTheFileAtEveryBlockSize) {
  const std::string files[] = {
      "one\r\ntwo\n\rthree\r\rfour\n\n",
      "\xEF\xBB\xBFmarked\r\n\xEF\xBB\xBFjoined\r\n",
      "with\0nul\r\nbefore\x1A"
      "after\r\n"s,
      "\xFF\xFEwide"s,
  };
  for (const std::string& file : files) {
    const Reading from_file = ReadUntilFailure(file, ReadWholeLine);
    // Small blocks put their ends inside pairs, marks and lines. A block of 4, for one, parts the
    // CR from the LF after the first `one`.
    for (std::size_t block = 3; block <= 12; ++block) {
      const Reading from_memory = ReadLinesFromMemory(file, block);
      EXPECT_EQ(from_memory.values, from_file.values) << "block " << block << " of " << testing::PrintToString(file);
      EXPECT_EQ(from_memory.failure, from_file.failure) << "block " << block;
    }
  }
}

// AtEnd is true exactly where the next read would fail for the end: after
// the last line, but not before a last line that is only a partner away,
// nor before one behind a byte-order mark; a mark alone, a partner alone
// and a Ctrl-Z end the file. The reads around it stay the same.
TEST(FieldReaderTest, AtEndIsWhereTheNextReadMeetsTheEnd) {
  const std::string files[] = {
      "",
      "one",
      "one\r\n",
      "one\r\ntwo",
      "one\n\n",
      "one\r\n\xEF\xBB\xBF",
      "one\r\n\xEF\xBB\xBFtwo\r\n",
      "\xEF\xBB\xBF",
      "one\r\n\x1Atwo",
      "one\n\r",
  };
  for (const std::string& file : files) {
    // The plain reads are the measure here: AtEnd must not change which lines come back.
    const Reading expected = ReadLinesFromMemory(file, 3);
    for (std::size_t block = 3; block <= 6; ++block) {
      SCOPED_TRACE("block " + std::to_string(block) + " of " + testing::PrintToString(file));
      FieldReader::OpenOnBytes(kChannel, file, block);
      const FieldReader::ChannelGuard held(kChannel);
      // The loop shows an error either way: AtEnd true too early leaves `lines` short, and false
      // at the end lets the read raise out of the test.
      std::vector<std::string> lines;
      while (!FieldReader::AtEnd(kChannel)) lines.push_back(ReadWholeLine());
      // Asked again, as the answer must not change by asking.
      EXPECT_TRUE(FieldReader::AtEnd(kChannel));
      EXPECT_EQ(lines, expected.values);
      EXPECT_EQ(FailureOf(ReadWholeLine), FailureCode::kInputPastEnd);
    }
  }
}

TEST(FieldReaderTest, FailedReadFromASourceEndsTheReading) {
  bool gave = false;
  // A source gives the number of bytes it put in `into`, or a negative error number when it
  // failed.
  auto read = [&gave](char* into, std::size_t count) -> std::ptrdiff_t {
    // The first call finds false and gives the line; each later one finds true and fails.
    if (std::exchange(gave, true)) return -EIO;
    const std::string_view line = "first\r\n";
    EXPECT_GE(count, line.size());
    line.copy(into, line.size());
    return static_cast<std::ptrdiff_t>(line.size());
  };
  FieldReader::OpenOnSource(kChannel, {read, 64});
  const FieldReader::ChannelGuard held(kChannel);
  EXPECT_EQ(ReadWholeLine(), "first");
  // The line that arrived before the error was given in full; the error comes only with the read
  // that needs more bytes.
  EXPECT_EQ(FailureOf(ReadWholeLine), SystemFailure::ForTransfer(EIO, false));
  // The source would answer EIO again, so this different code shows that the failure has ended the
  // reading for good.
  EXPECT_EQ(FailureOf(ReadWholeLine), FailureCode::kInputPastEnd);
  // What needs a file is refused for bytes that have none.
  EXPECT_EQ(FailureOf([] { FieldReader::Snapshot(kChannel); }), FailureCode::kBadFileMode);
}
