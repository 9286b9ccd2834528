/*
 * Prints the legend from small protocol files and compares the whole console text. Legend writes
 * the file, if there is one, into a temporary directory, makes that directory current and captures
 * what PrintProtocolLegend prints. The expected text is always kHead followed by one line per
 * whole entry of seven items.
 */
#include "protocol_legend.h"

#include <gtest/gtest.h>

#include <string>

#include "console_capture.h"
#include "field_reader.h"
#include "cp437_text.h"
#include "test_files.h"

namespace {

const std::string kHead = Cp437Text::FromUtf8(
    "\n"
    "Protocol  Letters and their Descriptions\n"
    "────────────────────────────────────────\n");

// A null `protocol_file` means that no file is written, while `path` still goes into the state.
std::string Legend(const std::string* protocol_file, const std::string& path = "PCBPROT.DAT") {
  TestFiles::TempDir dir;
  if (protocol_file != nullptr) TestFiles::WriteFile(dir.File("PCBPROT.DAT"), *protocol_file);
  RunState state;
  state.protocol_file_path = path;
  ConsoleCapture console;
  TestFiles::InDirectory(dir.path, [&] { PrintProtocolLegend(state); });
  return console.Text();
}

TEST(ProtocolLegendTest, LetterAndDescriptionOfEachEntry) {
  const std::string file =
      "X,I,128,Xmodem (Checksum),N,N,N\r\n"
      "G,I,1024,Ymodem/G (Batch),Y,N,N\r\n"
      "Z,D,1024,Zmodem (external, batch),N,Y,N\r\n";
  // The unquoted comma in the last description makes eight items of that line. The description
  // ends at the comma, and the leftover N starts an entry that never fills up.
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
  EXPECT_EQ(Legend(&old_format), kHead + "X = Xmodem\r\n");
  const std::string one_item_a_line = "A\r\nI\r\n128\r\nAscii\r\nN\r\nN\r\nN\r\n";
  EXPECT_EQ(Legend(&one_item_a_line), kHead + "A = Ascii\r\n");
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
  // The head is printed before the file is opened, so a failed open still leaves it on the
  // console.
  EXPECT_EQ(Legend(nullptr, ""), kHead);  // no path configured
}

TEST(ProtocolLegendTest, LeavesItsChannelFree) {
  TestFiles::TempDir dir;
  TestFiles::WriteFile(dir.File("log"), "x\r\n");
  const std::string file = "X,I,128,Xmodem,N,N,N\r\n";
  // The loop over the entries ends only by an exception, so the channel has to come free on that
  // path.
  Legend(&file);
  EXPECT_NO_THROW(FieldReader::OpenForReading(1, dir.File("log")));
  FieldReader::Close(1);
}

}  // namespace
