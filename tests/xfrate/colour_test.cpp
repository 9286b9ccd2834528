// The bulletin in colour: --colour ansi or atx puts the scheme's codes
// around the report's pieces and nothing else in it changes (stripped of
// them, it is the plain bulletin byte for byte); text from the board's files
// forms no code; standard output gets ANSI colour on a terminal only.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "board.h"
#include "caller_log_text.h"
#include "child_process.h"
#include "history_text.h"
#include "pty_session.h"
#include "test_files.h"

namespace {

using CallerLogText::Download;
using CallerLogText::Record;
using TestFiles::ReadFile;

// A description that would colour a caller's screen if it went out as it
// is: an @X code and an ANSI sequence.
const std::string kProtocols =
    "X,I,128,Xmodem @X4Fhot@x0e,N,N,N\r\n"
    "Y,I,1024,Ymodem \x1b[5;31mflash,N,N,N\r\n"
    "Z,D,1024,Zmodem batch (external),N,Y,N\r\n";

const std::string kLog = Record(std::string(62, '*')) +
                         Record("05-02-26 (21:40) (1) MAVIS QUENNELL (9600E) LARCH FORD, ME") +
                         Download("TIDES.ZIP", 'Z', "T/E=0  CPS=1088") + Download("BUOYS.TXT", 'Y', "T/E=0  CPS=930") +
                         Record("05-02-26 (21:52) (1) MAVIS QUENNELL Off Normally");

TestBoard::Files ColourBoard() {
  return {.config = "PCBPROT.DAT\r\nCALLER1\r\n",
          .protocols = kProtocols,
          .logs = {{"CALLER1", kLog}},
          .history = HistoryText::WithRates({{'Z', 7, 1011}, {'X', 4, 231}}, "05-01-26"),
          .speeds = std::nullopt};
}

// The bulletin of a run with `arguments` after -b, and the run.
struct Published {
  ChildProcess::Result run;
  std::string bulletin;
};
Published RunWithBulletin(const std::vector<std::string>& arguments, std::string_view charset = "cp437") {
  const TestBoard::Board board(ColourBoard());
  ChildProcess::Options options = board.Options(charset);
  options.arguments = {"-b", board.output.File("XFRATE.BLT")};
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  Published published{.run = ChildProcess::Run(options), .bulletin = {}};
  published.bulletin = ReadFile(board.output.File("XFRATE.BLT"));
  return published;
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// The text without the codes of `mode`: ESC [ digits and semicolons m, or
// @X and two upper-case hex digits. Each code found is added to `codes`.
std::string Stripped(const std::string& text, std::string_view mode, std::vector<std::string>* codes = nullptr) {
  std::string plain;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = at;
    if (mode == "ansi" && text.compare(at, 2, "\x1b[") == 0) {
      end = text.find_first_not_of("0123456789;", at + 2);
      end = end != std::string::npos && text[end] == 'm' ? end + 1 : at;
    } else if (mode == "atx" && text.compare(at, 2, "@X") == 0 && at + 3 < text.size() && IsHex(text[at + 2]) &&
               IsHex(text[at + 3])) {
      end = at + 4;
    }
    if (end == at) {
      plain += text[at++];
    } else {
      if (codes != nullptr) codes->push_back(text.substr(at, end - at));
      at = end;
    }
  }
  return plain;
}

TEST(ColourTest, StrippedOfItsCodesTheBulletinIsThePlainOne) {
  const Published plain = RunWithBulletin({});
  ASSERT_EQ(plain.run.exit_status, 0) << plain.run.err;
  EXPECT_EQ(plain.bulletin, RunWithBulletin({"--colour", "none"}).bulletin);
  // Text from the protocol file forms no code, in any mode.
  EXPECT_NE(plain.bulletin.find("X = Xmodem @ X4Fhot@ x0e\r\n"), std::string::npos) << plain.bulletin;
  EXPECT_NE(plain.bulletin.find("Y = Ymodem ?[5;31mflash\r\n"), std::string::npos) << plain.bulletin;
  EXPECT_EQ(plain.bulletin.find('\x1b'), std::string::npos);

  for (const std::string mode : {"ansi", "atx"}) {
    SCOPED_TRACE(mode);
    const Published coloured = RunWithBulletin({"--colour", mode});
    ASSERT_EQ(coloured.run.exit_status, 0) << coloured.run.err;
    std::vector<std::string> codes;
    EXPECT_EQ(Stripped(coloured.bulletin, mode, &codes), plain.bulletin);
    const std::string reset = mode == "ansi" ? "\x1b[0m" : "@X07";
    ASSERT_GT(codes.size(), 100U);
    // Every coloured piece ends with the default attribute before the line
    // does; the reset is the last code, and only the last line end follows.
    for (std::size_t i = 0; i + 1 < codes.size(); i += 2) {
      EXPECT_NE(codes[i], reset) << "code " << i;
      EXPECT_EQ(codes[i + 1], reset) << "code " << i + 1;
    }
    EXPECT_EQ(codes.back(), reset);
    EXPECT_TRUE(coloured.bulletin.ends_with(reset + "\r\n"));
    for (std::size_t start = 0; (start = coloured.bulletin.find(codes[0].substr(0, 2), start)) != std::string::npos;) {
      const std::size_t line_end = coloured.bulletin.find("\r\n", start);
      const std::size_t reset_at = coloured.bulletin.find(reset, start);
      EXPECT_LT(reset_at, line_end) << "a code open across a line end at " << start;
      start = reset_at + reset.size();
    }
    // Standard output is no terminal: no colour at all there.
    EXPECT_EQ(coloured.run.out, plain.run.out);
  }
}

// Only the bulletin is written so that no host reads a code in a file's
// text: the web page, which escapes it as HTML, shows it as it is.
TEST(ColourTest, ThePageShowsTheFilesTextAsItIs) {
  const TestBoard::Board board(ColourBoard());
  ChildProcess::Options options = board.Options("cp437");
  options.arguments = {"-b", board.output.File("XFRATE.BLT"), "--html", board.output.File("xfrate.html")};
  const ChildProcess::Result run = ChildProcess::Run(options);
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_NE(ReadFile(board.output.File("XFRATE.BLT")).find("Xmodem @ X4Fhot@ x0e"), std::string::npos);
  const std::string page = ReadFile(board.output.File("xfrate.html"));
  EXPECT_NE(page.find("Xmodem @X4Fhot@x0e"), std::string::npos) << page;
  EXPECT_EQ(page.find("@ X"), std::string::npos) << page;
}

// Which piece has which code: the scheme of the man page.
TEST(ColourTest, EachPieceHasItsColour) {
  const Published ansi = RunWithBulletin({"--colour=ansi"});
  const Published atx = RunWithBulletin({"--colour=atx"});
  const struct Case {
    const char* piece;
    std::string ansi;
    std::string atx;
  } cases[] = {
      {"title", "\x1b[0;1;36mPCBoard  File Transfer CPS  Ratings for Node(s) \x1b[0m",
       "@X0BPCBoard  File Transfer CPS  Ratings for Node(s) @X07"},
      {"leader text", "\x1b[0;1;36mThe best rate in each speed column is in (parentheses)\x1b[0m\r\n",
       "@X0BThe best rate in each speed column is in (parentheses)@X07\r\n"},
      {"top rule", "\x1b[0;36m\xDA\x1b[0m\x1b[0;36m\xC4\xC4", "@X03\xDA@X07@X03\xC4\xC4"},
      {"column head", "\x1b[0;1;37m  2400 \x1b[0m", "@X0F  2400 @X07"},
      {"from-date", "\x1b[0;1;37m05-01-26\x1b[0m", "@X0F05-01-26@X07"},
      {"letter", "\x1b[0;36m\xB3 \x1b[0m\x1b[0;1;33mZ\x1b[0m      ", "@X03\xB3 @X07@X0EZ@X07      "},
      {"leader", "\x1b[0;1;32m(\x1b[0m\x1b[0;1;32m1088\x1b[0m\x1b[0;1;32m)\x1b[0m", "@X0A(@X07@X0A1088@X07@X0A)@X07"},
      {"plain rate", "\x1b[0;36m\xB3\x1b[0m  930 ", "@X03\xB3@X07  930 "},
      {"averages", "\x1b[0;1;35mAVERAGES\x1b[0m", "@X0DAVERAGES@X07"},
      {"an average", "\x1b[0;1;35m 1010\x1b[0m\x1b[0;36m \xB3\x1b[0m", "@X0D 1010@X07@X03 \xB3@X07"},
      {"legend head", "\x1b[0;1;36mProtocol  Letters and their Descriptions\x1b[0m",
       "@X0BProtocol  Letters and their Descriptions@X07"},
      {"legend letter", "\x1b[0;1;33mZ\x1b[0m = Zmodem batch (external)", "@X0EZ@X07 = Zmodem batch (external)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.piece);
    EXPECT_NE(ansi.bulletin.find(c.ansi), std::string::npos) << ansi.bulletin;
    EXPECT_NE(atx.bulletin.find(c.atx), std::string::npos) << atx.bulletin;
  }
}

// On a terminal, the report on screen is in ANSI colour whatever the
// bulletin's codes; a pipe gets none (tested above).
TEST(ColourTest, ATerminalGetsAnsiColourAndNeverAtx) {
  for (const std::string mode : {"atx", "ansi"}) {
    SCOPED_TRACE(mode);
    const TestBoard::Board board(ColourBoard());
    PtySession::Options terminal;
    terminal.program = XFRATE_BINARY;
    terminal.arguments = {"--colour", mode, "-b", board.output.File("XFRATE.BLT")};
    terminal.directory = board.dir.path;
    terminal.environment = ChildProcess::BaseEnvironment({"XFRATE_CHARSET=utf-8", "TERM=vt100"});
    PtySession::Session session(terminal);
    ASSERT_TRUE(session.WaitForExit());
    EXPECT_EQ(session.exit_status, 0);
    EXPECT_NE(session.output.find("\x1b[0;1;33mZ\x1b[0m = Zmodem"), std::string::npos) << session.output;
    EXPECT_EQ(session.output.find("@X0"), std::string::npos);
    // Text from a file starts no sequence on the terminal either: ESC shows
    // as its arrow glyph.
    EXPECT_NE(session.output.find("Ymodem \xE2\x86\x90[5;31mflash"), std::string::npos);
  }
  // Without --colour, a terminal gets today's plain report.
  const TestBoard::Board board(ColourBoard());
  PtySession::Options terminal;
  terminal.program = XFRATE_BINARY;
  terminal.directory = board.dir.path;
  terminal.environment = ChildProcess::BaseEnvironment({"XFRATE_CHARSET=utf-8", "TERM=vt100"});
  PtySession::Session session(terminal);
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_EQ(session.output.find("\x1b[0"), std::string::npos) << session.output;
}

}  // namespace
