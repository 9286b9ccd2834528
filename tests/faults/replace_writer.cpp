// Test helper: replaces a file through the field reader, as the tools save
// their history. Usage: replace_writer TARGET LINES
// Writes LINES numbered lines of 64 bytes, TARGET named from the current
// directory as a tool names its files; on a failure it names the target and
// the reason on standard error and exits 1.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "field_reader.h"
#include "run_failure.h"
#include "run_place.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: replace_writer TARGET LINES\n");
    return 2;
  }
  const std::string target = argv[1];
  const long lines = std::strtol(argv[2], nullptr, 10);
  try {
    FieldReader::OpenForWriting(1, CurrentPlace({}), target);
    for (long line = 0; line < lines; ++line) {
      std::string text = "line " + std::to_string(line) + " ";
      text.resize(62, '.');
      FieldReader::WriteText(1, text);
      FieldReader::WriteLineEnd(1);
    }
    FieldReader::Close(1);
  } catch (const RunFailure& failure) {
    std::fprintf(stderr, "%s: %.*s\n", target.c_str(), static_cast<int>(failure.message.size()),
                 failure.message.data());
    return 1;
  }
  return 0;
}
