// Line reads over arbitrary bytes in memory, as caller logs are read, in
// read blocks of a size chosen by the first byte (see LineFileFor): every line must agree
// with the character-by-character model, stay within the text limit (a
// longer one is refused and reading goes on after it), the end, once met,
// must stay, and the byte-order marks passed over inside the file must be
// the model's.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "field_reader.h"
#include "fuzz_support.h"

using FuzzSupport::Check;
using FuzzSupport::ReadKind;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzSupport::LineFile input = FuzzSupport::LineFileFor(data, size);
  const std::string& file = input.bytes;
  FieldReader::OpenOnBytes(1, file, input.block_size);
  FuzzSupport::ModelReader model{file};
  for (std::size_t line = 0;; ++line) {
    Check(line <= file.size(), "more lines than bytes");
    FuzzSupport::ReadOutcome expected = model.Read(ReadKind::kLine);
    FuzzSupport::ReadOutcome actual = FuzzSupport::ReadChannel(1, ReadKind::kLine);
    if (!FuzzSupport::SameOutcome(expected, actual)) {
      std::fprintf(stderr, "line %zu: expected %s, got %s\n", line,
                   FuzzSupport::Describe(expected).c_str(), FuzzSupport::Describe(actual).c_str());
      Check(false, "line read differs from the model");
    }
    if (actual.failed && actual.code == FailureCode::kIllegalFunctionCall) continue;  // read on after it
    if (actual.failed) {
      if (actual.code == FailureCode::kInputPastEnd) {
        FuzzSupport::ReadOutcome after = FuzzSupport::ReadChannel(1, ReadKind::kLine);
        Check(after.failed && after.code == FailureCode::kInputPastEnd,
              "a read after the end did not fail with Input past end of file");
      }
      break;
    }
  }
  Check(FieldReader::InnerMarksPassed(1) == model.inner_marks, "the marks passed over differ from the model's");
  FieldReader::Close(1);
  return 0;
}
