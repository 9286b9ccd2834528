#include "protocol_legend.h"

#include <array>
#include <string>

#include "console_writer.h"
#include "cp437.h"
#include "field_reader.h"
#include "file_channels.h"
#include "refusal.h"
#include "run_failure.h"

namespace {

constexpr int kItemsPerEntry = 7;

void PrintEntries(LegendReport& report) {
  std::array<std::string, kItemsPerEntry> items;
  for (;;) {
    for (std::string& item : items) item = FieldReader::ReadText(kFileChannel);
    // The report is code page 437 text; a file marked as UTF-8 is shown as
    // the characters it holds, as far as the code page has them.
    if (FieldReader::StartsWithUtf8Mark(kFileChannel)) {
      for (std::string* shown : {&items[0], &items[3]}) *shown = Cp437::FromUtf8(*shown);
    }
    ConsoleWriter::WritePiece(items[0]);
    ConsoleWriter::WritePiece(" = ");
    ConsoleWriter::WriteLine(items[3]);
    ++report.entries;
  }
}

}  // namespace

void RefuseUtf16ProtocolFile(const RunState& state) {
  bool utf16 = false;
  try {
    FieldReader::OpenForSharedReading(kFileChannel, state.protocol_file_path);
    const FieldReader::ChannelGuard protocols(kFileChannel);
    FieldReader::BufferedLines(kFileChannel);
  } catch (const RunFailure& failure) {
    // Any other trouble is the legend's to tell, at the end of the run.
    utf16 = failure.message == FailureMessage::kUtf16Text;
  }
  if (utf16) throw Refusal{Utf16Refusal("The protocol file " + state.protocol_file_path)};
}

LegendReport PrintProtocolLegend(const RunState& state) {
  ConsoleWriter::WriteLine("");
  ConsoleWriter::WriteLine("Protocol  Letters and their Descriptions");
  ConsoleWriter::WriteLine(std::string(40, '\xC4'));
  LegendReport report;
  try {
    FieldReader::OpenForSharedReading(kFileChannel, state.protocol_file_path);
    const FieldReader::ChannelGuard protocols(kFileChannel);
    report.opened = true;
    PrintEntries(report);
  } catch (const RunFailure& failure) {
    // The end of the protocol file (or no file at all) is the end of the run.
    if (!report.opened) {
      report.failure = failure.message;
      report.open_failure = Explained(failure);
    }
  }
  return report;
}
