// Arbitrary bytes as what a terminal sends while the operator types an
// answer to the setup tool, or as a redirected answer line: key decoding,
// line editing and the one-item rule. The line never passes 255
// characters, the cursor stays inside it, an unfinished escape sequence
// holds little, and the item taken is a part of the line that the history
// file can store as it is. No control byte is ever typed into a line; a
// redirected line holds only those that came as themselves.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "history_file.h"
#include "line_editing.h"
#include "setup_dialogue.h"

using FuzzSupport::Check;

namespace {

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

void CheckItem(const std::string& line) {
  std::optional<std::string> item = TakeOneItem(line);
  if (item) {
    Check(item->size() <= line.size(), "an item longer than its line");
    Check(CanStoreFromDate(*item), "an answer that the history file can't store as it is");
  }
  MeansNo(item ? *item : line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool utf8 = data[0] & 1;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  // Typed at a terminal.
  LineEditor::KeyDecoder decoder;
  decoder.utf8 = utf8;
  LineEditor::EditLine line;
  std::vector<LineEditor::Key> keys;
  for (char byte : bytes) {
    keys.clear();
    LineEditor::Feed(decoder, static_cast<unsigned char>(byte), keys);
    Check(keys.size() <= 2, "one byte gave more than two keys");
    Check(decoder.parameters.size() <= 64, "an escape sequence gathers without bound");
    for (const LineEditor::Key& key : keys) {
      LineEditor::EditOutcome outcome = LineEditor::ApplyKey(line, key);
      Check(line.text.size() <= LineEditor::kMaxLineLength, "a line past 255 characters");
      Check(line.cursor <= line.text.size(), "the cursor outside the line");
      if (outcome == LineEditor::EditOutcome::kEnter) {
        for (char c : line.text) Check(!IsControl(c), "a control byte typed into a line");
        CheckItem(line.text);
        line = {};
      }
    }
  }
  CheckItem(line.text);

  // Redirected: the line is what comes before its line end or a Ctrl-Z.
  std::string_view line_bytes = bytes.substr(0, bytes.find_first_of("\r\n\x1A"));
  std::string unedited = LineEditor::DecodeUneditedLine(line_bytes, utf8);
  Check(unedited.size() <= LineEditor::kMaxLineLength, "a redirected line past 255 characters");
  for (char c : unedited) {
    Check(!IsControl(c) || line_bytes.find(c) != std::string_view::npos, "a character became a control byte");
  }
  CheckItem(unedited);
  return 0;
}
