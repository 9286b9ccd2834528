// Item reads over arbitrary bytes, as the configuration, history and
// protocol files are read: the first input byte picks the sequence of reads
// (text, integer text, the odd line between them), the rest is the file. Every
// read must agree with the character-by-character model, the end, once met,
// must stay, and the byte-order marks passed over by then are the model's.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "field_reader.h"
#include "fuzz_support.h"

using FuzzSupport::Check;
using FuzzSupport::ReadKind;

namespace {

ReadKind KindForRead(std::uint8_t pattern, std::size_t read) {
  switch ((pattern >> ((read % 4) * 2)) & 3) {
    case 0:
    case 1:
      return ReadKind::kText;
    case 2:
      return ReadKind::kIntegerText;
    default:
      return ReadKind::kLine;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t pattern = data[0];
  const std::uint8_t* file = data + 1;
  const std::size_t file_size = size - 1;

  FieldReader::OpenForReading(1, FuzzSupport::ScratchPlace(), FuzzSupport::WriteScratchFile(file, file_size));
  FuzzSupport::ModelReader model{{reinterpret_cast<const char*>(file), file_size}};
  for (std::size_t read = 0;; ++read) {
    Check(read <= file_size, "more successful reads than bytes");
    ReadKind kind = KindForRead(pattern, read);
    FuzzSupport::ReadOutcome expected = model.Read(kind);
    FuzzSupport::ReadOutcome actual = FuzzSupport::ReadChannel(1, kind);
    if (!FuzzSupport::SameOutcome(expected, actual)) {
      std::fprintf(stderr, "read %zu: expected %s, got %s\n", read,
                   FuzzSupport::Describe(expected).c_str(), FuzzSupport::Describe(actual).c_str());
      Check(false, "item read differs from the model");
    }
    if (actual.failed && actual.code == FailureCode::kInputPastEnd) {
      for (ReadKind again : {ReadKind::kText, ReadKind::kIntegerText, ReadKind::kLine}) {
        FuzzSupport::ReadOutcome after = FuzzSupport::ReadChannel(1, again);
        Check(after.failed && after.code == FailureCode::kInputPastEnd,
              "a read after the end did not fail with Input past end of file");
      }
      Check(FieldReader::InnerMarksPassed(1) == model.inner_marks, "the marks passed over differ from the model's");
      FieldReader::Close(1);
      return 0;
    }
    // Where reading resumes after an over-long text is the reader's own choice.
    if (actual.failed && actual.code == FailureCode::kIllegalFunctionCall) break;
  }
  FieldReader::Close(1);
  return 0;
}
