#include "transfer_log_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A line's parts as the tests write them: "D|user|date|code|errors|cps".
std::string Described(const TransferLogLine& line) {
  return std::string(1, line.direction) + "|" + std::string(line.user) + "|" + std::string(line.date) + "|" +
         std::string(line.code) + "|" + std::to_string(line.errors) + "|" + std::to_string(line.cps);
}

// The first date followed by a time splits the line, so commas in the
// user's or the file's name shift nothing that counts.
TEST(TransferLogLineTest, ReadsTheFieldsByTheirForm) {
  const struct {
    std::string_view line;
    std::string_view parts;  // "" when it is no transfer log's line
  } cases[] = {
      {"(D),JOHN DOE,08-14-2026,21:05,GAME.ZIP,Z,2,1150", "D|JOHN DOE|08-14-2026|Z|2|1150"},
      {"(U),DOE, JOHN,08-14-2026,21:05,GAME,V2.ZIP,ZMODEM8K,0,4100", "U|DOE, JOHN|08-14-2026|ZMODEM8K|0|4100"},
      {"(D),A 01-02-2003,04-05-2006,07:08,09-10-2011,12:13,F,0,1", "D|A 01-02-2003|04-05-2006|F|0|1"},
      {"(D),,08-14-2026,21:05,,Z,0,1150", "D||08-14-2026|Z|0|1150"},
      {"(D),JOHN DOE,08-14-2026,21:05,GAME.ZIP,Z,0,2147483647", "D|JOHN DOE|08-14-2026|Z|0|2147483647"},
      {"(D),JOHN DOE,08-14-2026,21:05,GAME.ZIP,Z,99999999999,10", "D|JOHN DOE|08-14-2026|Z|999999999|10"},
      {"(D),JOHN DOE,08-14-2026,21:05,GAME.ZIP,Z,0,2147483648", ""},
      {"(D),JOHN DOE,08-14-2026,21:05,Z,0,1150", "D|JOHN DOE|08-14-2026|Z|0|1150"},  // no file
      {"(D),JOHN DOE,08-14-2026,21:05,0,1150", ""},                                  // the time can't be the code
      {"(D),08-14-2026,21:05", ""},
      {"(D),JOHN DOE,08-14-2026,,21:05,GAME.ZIP,Z,0,1150", ""},
      {"(D),JOHN DOE,08/14/2026,21:05,GAME.ZIP,Z,0,1150", ""},
      {"(D),JOHN DOE,08-14-2026,21:5,GAME.ZIP,Z,0,1150", ""},
      {"(D),JOHN DOE,08-14-2026,21:05,GAME.ZIP,Z,+0,1150", ""},
      {"(D),JOHN DOE,08-14-2026,21:05,GAME.ZIP,Z,0,1150\r", ""},
      {"(d),JOHN DOE,08-14-2026,21:05,GAME.ZIP,Z,0,1150", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::optional<TransferLogLine> read = ReadTransferLogLine(c.line);
    EXPECT_EQ(read ? Described(*read) : "", c.parts);
  }
}

TEST(TransferLogLineTest, TheDateIsWrittenAsALogonLineWritesIt) {
  const std::array<char, 8> date = ShortDate("08-14-2026");
  EXPECT_EQ(std::string(date.data(), date.size()), "08-14-26");
  EXPECT_TRUE(StartsAsTransferLogLine("(U),"));
  EXPECT_FALSE(StartsAsTransferLogLine("(U)"));
  EXPECT_FALSE(StartsAsTransferLogLine("(B),"));
}

}  // namespace
