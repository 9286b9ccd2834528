#include "protocol_legend.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "colour_codes.h"
#include "console_writer.h"
#include "cp437.h"
#include "field_reader.h"
#include "file_channels.h"
#include "run_failure.h"

namespace {

constexpr int kItemsPerEntry = 7;

constexpr std::string_view kLegendHead = "Protocol  Letters and their Descriptions";
static_assert(kLegendHead.size() == 40);

// How many items each line of the file holds, as the items go by.
struct LineItems {
  int on_line = 0;  // of the line being read
  bool line_has_text = false;
  int every_line = 0;  // what every line so far held; 0 before the first
  bool mixed = false;

  void Count(const std::string& item) {
    ++on_line;
    line_has_text = line_has_text || !item.empty();
    if (FieldReader::AtLineStart(kFileChannel)) EndLine();
  }
  // A blank line (one empty item) is no line of entries.
  void EndLine() {
    if (on_line > 1 || line_has_text) {
      if (every_line == 0) every_line = on_line;
      mixed = mixed || every_line != on_line;
    }
    on_line = 0;
    line_has_text = false;
  }
  // At the end of the file: a count that pairs the legend wrongly, or 0.
  int OddCount() {
    if (on_line > 0) EndLine();
    if (mixed || every_line == 1 || every_line % kItemsPerEntry == 0) return 0;
    return every_line;
  }
};

void PrintEntries(LegendReport& report, LineItems& line_items) {
  std::array<std::string, kItemsPerEntry> items;
  for (;;) {
    for (std::string& item : items) {
      item = FieldReader::ReadText(kFileChannel);
      line_items.Count(item);
    }
    // The report is code page 437 text; a file marked as UTF-8 is shown as
    // the characters it holds, as far as the code page has them.
    if (FieldReader::StartsWithUtf8Mark(kFileChannel)) {
      for (std::string* shown : {&items[0], &items[3]}) *shown = Cp437::FromUtf8(*shown);
    }
    // No host may read a colour code in a file's text; the page, which
    // escapes its text as HTML, shows the text as it is.
    LegendEntry entry{.letter = items[0], .description = items[3]};
    ConsoleWriter::WritePiece(ColourCodes::Neutralised(entry.letter), ColourCodes::Tint::kLetter);
    ConsoleWriter::WritePiece(" = ");
    ConsoleWriter::WriteLine(ColourCodes::Neutralised(entry.description));
    report.shown.push_back(std::move(entry));
    ++report.entries;
  }
}

}  // namespace

void RefuseUtf16ProtocolFile(const RunPlace& where, const RunState& state) {
  bool utf16 = false;
  try {
    FieldReader::OpenForSharedReading(kFileChannel, where, state.protocol_file_path);
    const FieldReader::ChannelGuard protocols(kFileChannel);
    FieldReader::BufferedLines(kFileChannel);
  } catch (const RunFailure& failure) {
    // Any other trouble is the legend's to tell, at the end of the run.
    utf16 = failure.code == FailureCode::kUtf16Text;
  }
  if (utf16) throw Refused(Utf16Refusal("The protocol file " + state.protocol_file_path));
}

LegendReport PrintProtocolLegend(const RunPlace& where, const RunState& state) {
  ConsoleWriter::WriteLine("");
  ConsoleWriter::WriteLine(kLegendHead, ColourCodes::Tint::kTitle);
  ConsoleWriter::WriteLine(std::string(kLegendHead.size(), '\xC4'), ColourCodes::Tint::kRule);
  LegendReport report;
  LineItems line_items;
  try {
    FieldReader::OpenForSharedReading(kFileChannel, where, state.protocol_file_path);
    const FieldReader::ChannelGuard protocols(kFileChannel);
    report.opened = true;
    PrintEntries(report, line_items);
  } catch (const RunFailure& failure) {
    // The end of the protocol file (or no file at all) is the end of the run.
    if (!report.opened) report.open_failure = Explained(failure);
    if (report.opened && failure.code == FailureCode::kInputPastEnd) {
      report.odd_items_per_line = line_items.OddCount();
    }
  }
  return report;
}
