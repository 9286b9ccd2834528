/*
 * Checks how a typed line becomes one item, which items mean no, and which bytes a new history
 * puts on disk. The item rules run over a table of cases without a console or files. The history
 * tests write into temporary directories and compare the result with text built by HistoryText.
 */
#include "setup_dialogue.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "field_reader.h"
#include "history_text.h"
#include "run_place.h"
#include "test_files.h"

namespace {

struct ItemCase {
  const char* name;
  std::string_view line;
  std::optional<std::string_view> item;  // nothing: "Redo from start"
};
// Shown by its name, so that the test's name stays the same from build to build.
void PrintTo(const ItemCase& tested, std::ostream* out) { *out << tested.name; }

class OneItemRule : public testing::TestWithParam<ItemCase> {};

TEST_P(OneItemRule, TakesTheItem) {
  std::optional<std::string> item = TakeOneItem(GetParam().line);
  // A mismatch ends the test here, so checking item alone below is enough to dereference both
  // optionals.
  ASSERT_EQ(item.has_value(), GetParam().item.has_value());
  if (item) {
    EXPECT_EQ(*item, *GetParam().item);
  }
}

// Spaces, tabs and line feeds are dropped in front but only spaces at the end, and a quote counts
// only as the first character left. The mark cases split their literals because a hex escape takes
// in every hex digit after it: \xBF joined to 5 would read as \xBF5.
constexpr ItemCase kItemCases[] = {
    {"Empty", "", ""},
    {"BlanksOnly", " \t \n", ""},
    {"Plain", "Y", "Y"},
    {"LeadingBlanksSkipped", " \t No", "No"},
    {"TrailingSpacesDropped", "04-16-91   ", "04-16-91"},
    {"TrailingTabKept", "04-16-91\t", "04-16-91\t"},
    {"InnerBlanksKept", "Apr 16  91", "Apr 16  91"},
    {"InnerQuoteKept", "ab\"cd", "ab\"cd"},
    {"CommaIsASecondItem", "N,Y", std::nullopt},
    {"LoneComma", ",", std::nullopt},
    {"TrailingComma", "Y,", std::nullopt},
    {"QuotedCommaTakenWhole", "\"N,Y\"", "N,Y"},
    {"QuotedBlanksKept", "  \" 04, 16 \"  \t", " 04, 16 "},
    {"QuotedEmpty", "\"\"", ""},
    {"UnclosedQuoteRunsToTheEnd", "\"04-16-91 ", "04-16-91 "},
    {"TextAfterClosingQuote", "\"04\" 16", std::nullopt},
    {"CommaAfterClosingQuote", "\"04\",", std::nullopt},
    {"QuoteAfterTab", "\t\"x\"", "x"},
    // Stored at a line's start, a mark would be lost on reading: passed over.
    {"ByteOrderMarksSkipped",
     "\xEF\xBB\xBF \xEF\xBB\xBF"
     "5\" disks",
     "5\" disks"},
    {"MarkInsideQuotesKept",
     "\"\xEF\xBB\xBF"
     "04\"",
     "\xEF\xBB\xBF"
     "04"},
};

INSTANTIATE_TEST_SUITE_P(SetupDialogue, OneItemRule, testing::ValuesIn(kItemCases),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(SetupDialogue, AnAnswerStartingWithNMeansNo) {
  for (std::string_view no : {"N", "No", "NO", "N,Y", "Nonsense", "n", "no", "nope"}) EXPECT_TRUE(MeansNo(no)) << no;
  // Only the first character counts. At the prompt TakeOneItem strips leading blanks and quotes
  // first, so a typed " N" arrives as N and does mean no.
  for (std::string_view yes : {"", "Y", "Yes", "y", " N", "\"N\"", "Okay, no"}) EXPECT_FALSE(MeansNo(yes)) << yes;
}

TEST(SetupDialogue, InitialHistoryByteForByte) {
  const struct {
    std::string_view date;
    std::string_view line;
  } cases[] = {{"04-16-91", "04-16-91"}, {"", ""}, {" a, b ", "\" a, b \""}, {"a\"b", "a\"b"}};
  for (const auto& c : cases) {
    TestFiles::TempDir dir;
    const RunPlace here = PlaceAt(dir.path);
    WriteInitialHistory(here, c.date, StandardSpeedColumns(), std::nullopt);
    FieldReader::CloseAll();
    std::string content = TestFiles::ReadFile(dir.File("XFRATE.DAT"));
    EXPECT_EQ(content, HistoryText::History(HistoryText::Table{}, c.line));
    // The date adds its stored length, quotes included: " a, b " has 6 characters, 8 once quoted,
    // which makes 764 bytes.
    EXPECT_EQ(content.size(), 756 + c.line.size());
    EXPECT_FALSE(TestFiles::FileExists(dir.File("XFRATE.BAK")));
  }
}

TEST(SetupDialogue, InitialHistoryReplacesALongerFileWholeAndKeepsIt) {
  TestFiles::TempDir dir;
  const RunPlace here = PlaceAt(dir.path);
  // Longer than the new history's 764 bytes, so a leftover tail would show. The explicit 4 keeps
  // the bytes from the NUL on, where the literal would otherwise end.
  const std::string old_history = std::string(5000, '9') + std::string("\0\x1A\r\n", 4);
  TestFiles::WriteFile(dir.File("XFRATE.DAT"), old_history);
  WriteInitialHistory(here, "04-16-91", StandardSpeedColumns(), std::nullopt);
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), HistoryText::History(HistoryText::Table{}, "04-16-91"));
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.BAK")), old_history);
}

}  // namespace
