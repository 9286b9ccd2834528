// xfrate on files saved by editors that write Unicode: UTF-16 (a Windows
// editor's "Unicode") is refused before anything is written, and a protocol
// file marked as UTF-8 shows its descriptions as the characters they are.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "board.h"
#include "history_text.h"
#include "test_files.h"

namespace {

using TestBoard::Board;
using TestFiles::ReadFile;
using TestFiles::WriteFile;

const std::string kUtf8Mark = "\xEF\xBB\xBF";

// ASCII text as UTF-16 with its byte-order mark.
std::string Utf16(std::string_view text, bool big_endian) {
  std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : text) {
    bytes += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
  }
  return bytes;
}

// Every file of the directory with its content.
std::map<std::string, std::string> Contents(const std::string& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    files[entry.path().filename().string()] = ReadFile(entry.path().string());
  }
  return files;
}

// Two nodes' logs of one transfer each, over a history with one rate.
TestBoard::Files TwoNodes() {
  const std::string log =
      "04-20-91 (09:12) (1) NELL OKAFOR (9600E) YUMA, AZ\r\n"
      "      (D) TIDES.ZIP     Completed using Z  T/E=0  CPS=1090\r\n";
  return {.config = "PCBPROT.DAT\r\nCALLER1\r\nCALLER2\r\n",
          .protocols = "Z,D,1024,Zmodem,N,Y,N\r\n",
          .protocol_file = "PCBPROT.DAT",
          .logs = {{"CALLER1", log}, {"CALLER2", log}},
          .history = HistoryText::WithRates({{'Z', 7, 1020}}, "04-16-91"),
          .speeds = std::nullopt};
}

TEST(FileEncoding, Utf16FilesAreRefusedWithNothingWritten) {
  const struct {
    const char* file;
    std::string text;  // what the sysop meant to save
    std::string line;  // the history's lines say that it was left as it is
    bool after_title;  // the report's title is out already when it is met
  } cases[] = {
      {"XFRATE.CFG", "PCBPROT.DAT\r\nCALLER1\r\n", "The XFRATE.CFG File is UTF-16 text: save it as plain text", false},
      {"PCBPROT.DAT", "Z,D,1024,Zmodem,N,Y,N\r\n",
       "The protocol file PCBPROT.DAT is UTF-16 text: save it as plain text", false},
      {"XFRATE.SPD", "9600E,1100\r\n", "The XFRATE.SPD File is UTF-16 text: save it as plain text", false},
      {"XFRATE.DAT", HistoryText::WithRates({}, "04-16-91"),
       "The XFRATE.DAT File is UTF-16 text: save it as plain text (file left as it is)", true},
      {"CALLER2", "04-21-91 (10:00) (2) LEON VOSS (9600E) ENID, OK\r\n",
       "The caller log CALLER2 is UTF-16 text: save it as plain text", true},
  };
  for (const auto& c : cases) {
    for (bool big_endian : {false, true}) {
      SCOPED_TRACE(std::string(c.file) + (big_endian ? ", big-endian" : ", little-endian"));
      Board board(TwoNodes());
      WriteFile(board.dir.File(c.file), Utf16(c.text, big_endian));
      const auto before = Contents(board.dir.path);
      const auto result = board.Run();
      const std::string& line = c.line;
      EXPECT_EQ(result.exit_status, 1);
      if (c.after_title) {
        EXPECT_TRUE(result.out.ends_with(line + "\r\n")) << result.out;
        EXPECT_EQ(result.out.find("OVERALL"), std::string::npos) << "no box";
      } else {
        EXPECT_EQ(result.out, line + "\r\n");
      }
      EXPECT_EQ(result.err, "xfrate: " + line + "\n");
      EXPECT_EQ(Contents(board.dir.path), before);
    }
  }
}

TEST(FileEncoding, ProtocolFileInUtf8ShowsItsCharacters) {
  const std::string entries =
      "Z,D,1024,Zmodem f\u00FCr B\u00FCros \u2013 schnell,N,Y,N\r\n"
      "\u00C4,I,128,\u00C4lteres Protokoll,N,N,N\r\n"
      "K,I,1024,Kermit \xC3(kaputt,N,N,N\r\n";
  const struct {
    const char* what;
    bool marked;
    const char* charset;
    std::string legend;
  } cases[] = {
      {"UTF-8 into a bulletin", true, "cp437",
       "Z = Zmodem f\x81r B\x81ros ? schnell\r\n"
       "\x8E = \x8Elteres Protokoll\r\n"
       "K = Kermit ?(kaputt\r\n"},
      {"UTF-8 on a UTF-8 terminal", true, "utf-8",
       "Z = Zmodem f\u00FCr B\u00FCros ? schnell\n"
       "\u00C4 = \u00C4lteres Protokoll\n"
       "K = Kermit ?(kaputt\n"},
      // Unmarked, the bytes are code page 437's, as the host's own files are.
      {"unmarked on a UTF-8 terminal", false, "utf-8",
       "Z = Zmodem f\u251C\u255Dr B\u251C\u255Dros \u0393\u00C7\u00F4 schnell\n"
       "\u251C\u00E4 = \u251C\u00E4lteres Protokoll\n"
       "K = Kermit \u251C(kaputt\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Board board(TwoNodes());
    WriteFile(board.dir.File("PCBPROT.DAT"), (c.marked ? kUtf8Mark : "") + entries);
    const auto result = board.Run(c.charset);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_TRUE(result.out.ends_with(c.legend)) << result.out;
  }
}

}  // namespace
