/*
 * Runs PrintProtocolLegend over small protocol files and compares the captured console text, and
 * in one test the returned report, with what the items should pair up to. The Legend helper gives
 * each run a temporary directory of its own, so no run sees another's file. Expected texts start
 * with the fixed head, which is printed before the file is opened and so appears even when nothing
 * can be read.
 */
#include "protocol_legend.h"

#include <gtest/gtest.h>

#include <string>

#include "console_capture.h"
#include "cp437_text.h"
#include "field_reader.h"
#include "run_place.h"
#include "test_files.h"

namespace {

const std::string kHead = Cp437Text::FromUtf8(
    "\n"
    "Protocol  Letters and their Descriptions\n"
    "────────────────────────────────────────\n");

std::string Legend(const std::string* protocol_file, const std::string& path = "PCBPROT.DAT",
                   LegendReport* report = nullptr) {
  TestFiles::TempDir dir;
  const RunPlace here = PlaceAt(dir.path);
  if (protocol_file != nullptr) TestFiles::WriteFile(dir.File("PCBPROT.DAT"), *protocol_file);
  RunState state;
  state.protocol_file_path = path;
  ConsoleCapture console;
  const LegendReport legend = PrintProtocolLegend(here, state);
  if (report != nullptr) *report = legend;
  return console.Text();
}

TEST(ProtocolLegendTest, LetterAndDescriptionOfEachEntry) {
  // The comma in the last description isn't quoted, so that line holds eight items: the
  // description stops at "external", and the left-over N begins a fourth entry that the end of the
  // file cuts short.
  const std::string file =
      "X,I,128,Xmodem (Checksum),N,N,N\r\n"
      "G,I,1024,Ymodem/G (Batch),Y,N,N\r\n"
      "Z,D,1024,Zmodem (external, batch),N,Y,N\r\n";
  EXPECT_EQ(Legend(&file), kHead +
                               "X = Xmodem (Checksum)\r\n"
                               "G = Ymodem/G (Batch)\r\n"
                               "Z = Zmodem (external\r\n");
}

TEST(ProtocolLegendTest, OnlyTheItemCountMatters) {
  // Old four-field entries pair up wrongly; a trailing part entry prints nothing.
  const std::string old_format =
      "X,I,128,Xmodem\r\n"
      "C,I,128,Xmodem/CRC\r\n"
      "O,I,1024,1K-Xmodem\r\n";
  // The first seven of the twelve items make X's entry. The five left, from Xmodem/CRC on, don't
  // fill another, and an entry is printed only once all its items are read.
  EXPECT_EQ(Legend(&old_format), kHead + "X = Xmodem\r\n");
  const std::string one_item_a_line = "A\r\nI\r\n128\r\nAscii\r\nN\r\nN\r\nN\r\n";
  EXPECT_EQ(Legend(&one_item_a_line), kHead + "A = Ascii\r\n");
}

// Lines that all hold the same number of items, other than an entry's
// seven, are an older host's file (four a line): the report says so, for a
// warning, and the legend stays as the items pair up. Entries may span
// lines: lines of different counts are no sign, nor is one item a line or
// two entries a line.
TEST(ProtocolLegendTest, LinesOfAnotherCountThanSevenAreTold) {
  // A blank line counts as one empty item, which EndLine passes over. Lines of four, three, four
  // and three items are mixed and give 0; fourteen on one line is a multiple of seven.
  const struct {
    std::string_view what;
    std::string file;
    int odd_items_per_line;
  } cases[] = {
      {"four a line", "X,I,128,Xmodem\r\nC,I,128,Xmodem/CRC\r\nO,I,1024,1K-Xmodem\r\n", 4},
      {"four, blank lines and no last line end", "\r\nX,I,128,Xmodem\r\n\r\n  \r\nC,I,128,Xmodem/CRC", 4},
      {"one line of five", "X,I,128,Xmodem,N\r\n", 5},
      {"four and a quoted line end", "X,I,128,\"Xmodem\r\n(Checksum)\"\r\nC,I,128,Xmodem/CRC\r\n", 4},
      {"seven a line", "X,I,128,Xmodem (Checksum),N,N,N\r\nG,I,1024,Ymodem/G (Batch),Y,N,N\r\n", 0},
      {"entries across lines", "X,I,128,Xmodem (Checksum)\r\nN,N,N\r\nG,I,1024,Ymodem/G (Batch)\r\nY,N,N\r\n", 0},
      {"one a line", "A\r\nI\r\n128\r\nAscii\r\nN\r\nN\r\nN\r\n", 0},
      {"two entries a line", "A,I,128,Ascii,N,N,N,X,I,128,Xmodem,N,N,N\r\n", 0},
      {"empty", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LegendReport report;
    Legend(&c.file, "PCBPROT.DAT", &report);
    EXPECT_EQ(report.odd_items_per_line, c.odd_items_per_line);
  }
  const std::string old_format = cases[0].file;
  EXPECT_EQ(Legend(&old_format), kHead + "X = Xmodem\r\n");
}

TEST(ProtocolLegendTest, EveryLineEndFormGivesTheSameLegend) {
  const std::string crlf =
      "X,I,128,Xmodem (Checksum),N,N,N\r\n"
      "G,I,1024,Ymodem/G (Batch),Y,N,N\r\n"
      "Z,D,1024,\"Zmodem, batch\",N,Y,N\r\n";
  const std::string expected = kHead + "X = Xmodem (Checksum)\r\nG = Ymodem/G (Batch)\r\nZ = Zmodem, batch\r\n";
  for (const TestFiles::Variant& variant : TestFiles::kLineEndVariants) {
    SCOPED_TRACE(TestFiles::Describe(variant));
    const std::string file = TestFiles::Converted(crlf, variant);
    EXPECT_EQ(Legend(&file), expected);
  }
}

TEST(ProtocolLegendTest, HeadOnlyWithoutEntries) {
  const std::string empty;
  EXPECT_EQ(Legend(&empty), kHead);
  EXPECT_EQ(Legend(nullptr), kHead);      // no such file
  EXPECT_EQ(Legend(nullptr, ""), kHead);  // no path configured
}

TEST(ProtocolLegendTest, LeavesItsChannelFree) {
  TestFiles::TempDir dir;
  const RunPlace here = PlaceAt(dir.path);
  TestFiles::WriteFile(dir.File("log"), "x\r\n");
  const std::string file = "X,I,128,Xmodem,N,N,N\r\n";
  Legend(&file);
  // Reading ends by an exception when the file runs out, so the channel is freed by the guard as
  // the stack unwinds.
  EXPECT_NO_THROW(FieldReader::OpenForReading(1, here, "log"));
  FieldReader::Close(1);
}

}  // namespace
