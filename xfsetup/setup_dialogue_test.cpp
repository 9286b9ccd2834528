#include "setup_dialogue.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "field_reader.h"
#include "test_files.h"

namespace {

struct ItemCase {
  const char* name;
  std::string_view line;
  std::optional<std::string_view> item;  // nothing: "Redo from start"
};

class OneItemRule : public testing::TestWithParam<ItemCase> {};

TEST_P(OneItemRule, TakesTheItem) {
  std::optional<std::string> item = TakeOneItem(GetParam().line);
  ASSERT_EQ(item.has_value(), GetParam().item.has_value());
  if (item) {
    EXPECT_EQ(*item, *GetParam().item);
  }
}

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
};

INSTANTIATE_TEST_SUITE_P(SetupDialogue, OneItemRule, testing::ValuesIn(kItemCases),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(SetupDialogue, OnlyACapitalNFirstMeansNo) {
  for (std::string_view no : {"N", "No", "NO", "N,Y", "Nonsense"}) EXPECT_TRUE(MeansNo(no)) << no;
  for (std::string_view yes : {"", "n", "no", "Y", "Yes", " N", "\"N\""}) EXPECT_FALSE(MeansNo(yes)) << yes;
}

std::string ZeroRows() {
  std::string rows;
  for (int row = 0; row < 26; ++row) {
    for (int column = 0; column < 9; ++column) rows += " 0 ";
    rows += "\r\n";
  }
  return rows;
}

TEST(SetupDialogue, InitialHistoryByteForByte) {
  for (std::string_view date : {"04-16-91", "", " a, \"b\" "}) {
    TestFiles::TempDir dir;
    TestFiles::InDirectory(dir.path, [&] {
      WriteInitialHistory(date);
      FieldReader::CloseAll();
    });
    std::string content = TestFiles::ReadFile(dir.File("XFRATE.DAT"));
    EXPECT_EQ(content, ZeroRows() + std::string(date) + "\r\n");
    EXPECT_EQ(content.size(), 756 + date.size());
  }
}

TEST(SetupDialogue, InitialHistoryReplacesALongerFileWhole) {
  TestFiles::TempDir dir;
  TestFiles::WriteFile(dir.File("XFRATE.DAT"), std::string(5000, '9'));
  TestFiles::InDirectory(dir.path, [&] {
    WriteInitialHistory("04-16-91");
    FieldReader::CloseAll();
  });
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), ZeroRows() + "04-16-91\r\n");
}

}  // namespace
