/*
 * Checks the colour codes and the treatment of report text by comparing exact strings. The
 * sequences are written out here again, not read from the scheme, so a change to the scheme has to
 * be made in both places. One test also splits the ANSI sequences into their numbers and holds
 * these to a fixed set.
 */
#include "colour_codes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ColourCodes::Mode;
using ColourCodes::Tint;

// The scheme as the man page gives it: each piece's ANSI sequence and @X
// code, and the default attribute that ends every piece.
TEST(ColourCodes, EachPieceHasItsCode) {
  const struct Case {
    Tint tint;
    std::string ansi;
    std::string atx;
  } cases[] = {
      {Tint::kPlain, "", ""},
      {Tint::kTitle, "\x1b[0;1;36m", "@X0B"},
      {Tint::kRule, "\x1b[0;36m", "@X03"},
      {Tint::kHead, "\x1b[0;1;37m", "@X0F"},
      {Tint::kLetter, "\x1b[0;1;33m", "@X0E"},
      {Tint::kLeader, "\x1b[0;1;32m", "@X0A"},
      {Tint::kAverages, "\x1b[0;1;35m", "@X0D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.atx);
    EXPECT_EQ(ColourCodes::StartCode(Mode::kAnsi, c.tint), c.ansi);
    EXPECT_EQ(ColourCodes::StartCode(Mode::kAtx, c.tint), c.atx);
    EXPECT_EQ(ColourCodes::StartCode(Mode::kNone, c.tint), "");
  }
  EXPECT_EQ(ColourCodes::ResetCode(Mode::kAnsi), "\x1b[0m");
  EXPECT_EQ(ColourCodes::ResetCode(Mode::kAtx), "@X07");
  EXPECT_EQ(ColourCodes::ResetCode(Mode::kNone), "");
}

// Only the SGR parameters every ANSI terminal of the boards' callers knows.
TEST(ColourCodes, AnsiUsesOnlyTheOldParameters) {
  // kPlain is left out: its code is empty and would fail the assertion on the sequence's form.
  for (const Tint tint : {Tint::kTitle, Tint::kRule, Tint::kHead, Tint::kLetter, Tint::kLeader, Tint::kAverages}) {
    std::string code(ColourCodes::StartCode(Mode::kAnsi, tint));
    ASSERT_TRUE(code.starts_with("\x1b[") && code.ends_with("m")) << code;
    // Cuts off ESC [ and the final m, and adds a semicolon so that the last parameter ends like
    // the others: ESC [0;1;36m becomes "0;1;36;", read as 0, 1 and 36.
    code = code.substr(2, code.size() - 3) + ";";
    for (std::size_t from = 0, semicolon; (semicolon = code.find(';', from)) != std::string::npos;
         from = semicolon + 1) {
      const int parameter = std::stoi(code.substr(from, semicolon - from));
      EXPECT_TRUE(parameter == 0 || parameter == 1 || parameter == 5 || (parameter >= 30 && parameter <= 37) ||
                  (parameter >= 40 && parameter <= 47))
          << parameter;
    }
  }
}

TEST(ColourCodes, ModesByName) {
  EXPECT_EQ(ColourCodes::ModeNamed("none"), Mode::kNone);
  EXPECT_EQ(ColourCodes::ModeNamed("ANSI"), Mode::kAnsi);
  EXPECT_EQ(ColourCodes::ModeNamed("Atx"), Mode::kAtx);
  EXPECT_EQ(ColourCodes::ModeNamed(""), std::nullopt);
  EXPECT_EQ(ColourCodes::ModeNamed("ansi "), std::nullopt);
}

// A space goes in only where two hex digits follow the X. In "@X@X4E" the first "@X" has none
// after it and stays whole, and "@X0" at the end of a text is too short to be a code.
TEST(ColourCodes, FileTextFormsNoCode) {
  const struct Case {
    std::string text;
    std::string shown;
  } cases[] = {
      {"Zmodem 8k", "Zmodem 8k"},
      {"\x1b[5;31mFlash", "\x1b[5;31mFlash"},
      {"Ymodem @X1F edition", "Ymodem @ X1F edition"},
      {"@x0e@Xa7", "@ x0e@ Xa7"},
      {"@X@X4E", "@X@ X4E"},
      {"me@X.example 50% @X0", "me@X.example 50% @X0"},
      {"@X0G @@X07", "@X0G @@ X07"},
      {std::string("A\0B", 3), std::string("A\0B", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ColourCodes::Neutralised(c.text), c.shown);
    // Neutralised once, it is left as it is.
    EXPECT_EQ(ColourCodes::Neutralised(c.shown), c.shown);
  }
}

// The ESC already in `out` stays, as only the appended text is changed; "@X1F" passes through,
// since this step looks at ESC alone.
TEST(ColourCodes, ABulletinHoldsNoEscapeFromText) {
  std::string out = "\x1b[0m";
  ColourCodes::AppendWithoutEscape(out, "\x1b[2J\x1b\x1b@X1F");
  EXPECT_EQ(out, "\x1b[0m?[2J??@X1F");
}

}  // namespace
