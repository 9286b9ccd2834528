#include "protocol_legend.h"

#include <array>
#include <string>

#include "console_writer.h"
#include "field_reader.h"
#include "file_channels.h"
#include "run_failure.h"

namespace {

constexpr int kItemsPerEntry = 7;

void PrintEntries(LegendReport& report) {
  std::array<std::string, kItemsPerEntry> items;
  for (;;) {
    for (std::string& item : items) item = FieldReader::ReadText(kFileChannel);
    ConsoleWriter::WritePiece(items[0]);
    ConsoleWriter::WritePiece(" = ");
    ConsoleWriter::WriteLine(items[3]);
    ++report.entries;
  }
}

}  // namespace

LegendReport PrintProtocolLegend(const RunState& state) {
  ConsoleWriter::WriteLine("");
  ConsoleWriter::WriteLine("Protocol  Letters and their Descriptions");
  ConsoleWriter::WriteLine(std::string(40, '\xC4'));
  LegendReport report;
  try {
    FieldReader::OpenForSharedReading(kFileChannel, state.protocol_file_path);
    report.opened = true;
    PrintEntries(report);
  } catch (const RunFailure& failure) {
    // The end of the protocol file (or no file at all) is the end of the run.
    if (!report.opened) report.failure = failure.message;
  }
  try {
    FieldReader::CloseAll();
  } catch (const RunFailure&) {
  }
  return report;
}
