// Arbitrary bytes as XFRATE.CFG: reading must not crash, must close the file,
// and must build a node list that ten slots can give.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "config_file.h"
#include "field_reader.h"
#include "fuzz_support.h"
#include "rating_tables.h"

using FuzzSupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const RunPlace& scratch = FuzzSupport::ScratchPlace();
  FILE* file = std::fopen(FuzzSupport::ScratchPath("XFRATE.CFG").c_str(), "wb");
  Check(file != nullptr && std::fwrite(data, 1, size, file) == size, "can't write XFRATE.CFG");
  std::fclose(file);

  RunState state;
  try {
    ReadConfiguration(scratch, state);
  } catch (const RunFailure&) {
    Check(state.node_list.empty(), "a missing configuration left a node list");
    return 0;
  }
  // At most two characters per slot, the last of each a blank (an empty
  // path gives the blank alone).
  Check(state.node_list.size() <= 2 * kLogSlotCount, "a node list longer than ten slots give");
  Check(state.node_list.empty() || state.node_list.back() == ' ', "a node list without its last blank");
  for (const std::string& slot : state.log_slots)
    Check(slot.size() <= FieldReader::kMaxTextLength, "a slot past the text limit");
  // The file is closed again: the channel opens.
  FieldReader::OpenForReading(1, scratch, "XFRATE.CFG");
  FieldReader::Close(1);
  return 0;
}
