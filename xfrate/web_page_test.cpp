/*
 * Checks the page by searching its text for exact fragments and counting tags, and calls
 * ChartColumn, UtcTimestamp and SourceDateEpoch directly for their edge cases. Most page tests
 * start from one small set of tables and one run state, changing just what the case needs. Columns
 * and rows are addressed by number, as the page code does, so an expected row of cells depends on
 * which column numbers were filled.
 */
#include "web_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rating_report.h"
#include "speed_columns_of.h"

namespace {

// G and X tie at 2400 (the earlier leads), Z alone at 9600E.
RatingTables ExampleTables() {
  RatingTables tables;
  tables.best.At(4, RowForLetter('G')) = 232;
  tables.best.At(4, RowForLetter('X')) = 232;
  tables.best.At(5, RowForLetter('X')) = 236;
  tables.best.At(7, RowForLetter('Z')) = 1050;
  // The averages come from totals and counts, not from the best rates: 464 / 2 is 232. Column 5
  // has a best rate but no total, so its average cell is expected empty.
  tables.totals.At(4) = 464;
  tables.counts.At(4) = 2;
  tables.totals.At(7) = 1050;
  tables.counts.At(7) = 1;
  // Has to follow the rates, as it marks the leaders from them.
  MarkLeaders(tables);
  return tables;
}

RunState ExampleState() {
  RunState state;
  state.version = kVersion;
  state.version_date = kVersionDate;
  // The blank at the end is deliberate: the expected title ends right after the 2.
  state.node_list = "1 2 ";
  state.from_date = "04-16-91";
  state.to_date = "04-20-91";
  return state;
}

std::string PageOf(const RatingTables& tables, const RunState& state, const std::vector<LegendEntry>& legend,
                   SpeedCounts scanned = {}) {
  // PageContent holds references to the tables, the state and the legend. They need to last just
  // through this call, because the page comes back as a string of its own.
  return WebPage({.tables = tables, .state = state, .legend = legend, .scanned = scanned, .made_at = 0});
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  // Searching again from at + 1 would count overlapping finds too; the tags counted here can't
  // overlap themselves.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(WebPage, HoldsTheBoxAsATable) {
  const std::string page = PageOf(ExampleTables(), ExampleState(), {{"Z", "Zmodem"}});
  for (const std::string part : {
           "<title>PCBoard  File Transfer CPS  Ratings for Node(s) 1 2</title>",
           "<caption>Best CPS by protocol letter and link speed, from 04-16-91 to 04-20-91.",
           "<thead><tr><th scope=\"col\">LETTER</th><th scope=\"col\">300</th>",
           "<th scope=\"col\">38400E</th></tr></thead>",
           "<tr><th scope=\"row\">G</th><td></td><td></td><td></td><td><strong>(232)</strong></td><td></td>",
           "<tr><th scope=\"row\">X</th><td></td><td></td><td></td><td>232</td><td><strong>(236)</strong></td>",
           "<tfoot><tr><th scope=\"row\">AVERAGES</th><td></td><td></td><td></td><td>232</td><td></td><td></td>"
           "<td>1050</td><td></td><td></td></tr></tfoot>",
           "<dl>\n<dt>Z</dt><dd>Zmodem</dd>\n</dl>",
           "<time datetime=\"1970-01-01T00:00:00Z\">1970-01-01 00:00 UTC</time>",
       }) {
    EXPECT_NE(page.find(part), std::string::npos) << part << "\n" << page;
  }
  // The head row isn't counted, since its cells have scope "col".
  EXPECT_EQ(Count(page, "<tr><th scope=\"row\">"), 4U) << "G, X, Z and the averages: no empty rows";
  // One leader each in columns 4, 5 and 7; X ties with G in column 4 but isn't marked.
  EXPECT_EQ(Count(page, "<strong>"), 3U);
}

TEST(WebPage, StandsAloneAndLoadsNothing) {
  const std::string page = PageOf(ExampleTables(), ExampleState(), {{"Z", "Zmodem"}});
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"));
  EXPECT_TRUE(page.ends_with("</body>\n</html>\n"));
  EXPECT_EQ(Count(page, "<style>"), 1U);
  // Plain substrings, so "http" also rules out a namespace address on the inline svg.
  for (const std::string outside : {"<script", "src=", "href=", "url(", "@import", "http", "<link", "<img"}) {
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  }
}

// Code page 437 to UTF-8 with the console's table, then escaped.
TEST(WebPage, FileTextIsConvertedAndEscaped) {
  RunState state = ExampleState();
  state.node_list = "1 <2> ";
  // Byte 0x82 is an e with an acute accent in code page 437, C3 A9 in UTF-8. The quotation mark
  // and the apostrophe beside it show that the dates are escaped as well.
  state.from_date = "\"04\x82'16";
  const std::string page =
      PageOf(ExampleTables(), state, {{"Z", "<script>alert('x')</script> & Co \x82t\xE9"}, {"<", "\x01 \xB3"}});
  // Both steps in one entry: 0xE9 becomes a capital theta, CE 98, while the markup around it turns
  // into entities.
  EXPECT_NE(page.find("<dt>Z</dt><dd>&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; Co \xC3\xA9t\xCE\x98</dd>"),
            std::string::npos)
      << page;
  // Even the control code 0x01 comes out as its glyph, a smiling face, and 0xB3 as a vertical
  // line.
  EXPECT_NE(page.find("<dt>&lt;</dt><dd>\xE2\x98\xBA \xE2\x94\x82</dd>"), std::string::npos);
  EXPECT_NE(page.find("<h1>PCBoard  File Transfer CPS  Ratings for Node(s) 1 &lt;2&gt;</h1>"), std::string::npos);
  EXPECT_NE(page.find("from &quot;04\xC3\xA9&#39;16 to"), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
}

// The board's own columns: those without a head are left out.
TEST(WebPage, ColumnsWithoutAHeadAreLeftOut) {
  RunState state = ExampleState();
  state.speed_columns = SpeedColumnsOf({{"28800E", 3400}, {"33600E", 3800}});
  RatingTables tables;
  // Column 2 is 33600E, the second head given, so the row expected below has one empty cell before
  // the rate.
  tables.best.At(2, RowForLetter('Z')) = 3560;
  tables.best.At(5, RowForLetter('Y')) = 999;  // an unused column's rate: not shown
  MarkLeaders(tables);
  const std::string page = PageOf(tables, state, {});
  EXPECT_NE(page.find("<thead><tr><th scope=\"col\">LETTER</th><th scope=\"col\">28800E</th><th "
                      "scope=\"col\">33600E</th></tr></thead>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<tr><th scope=\"row\">Z</th><td></td><td><strong>(3560)</strong></td></tr>"), std::string::npos);
  // Neither the rate nor its row may appear: Y has no rate in a column with a head.
  EXPECT_EQ(page.find("999"), std::string::npos);
  EXPECT_EQ(page.find("row\">Y<"), std::string::npos);
}

TEST(WebPage, TheChartShowsTheBusiestColumn) {
  const RatingTables tables = ExampleTables();
  const SpeedColumns standard = StandardSpeedColumns();
  auto scanned = [](std::vector<std::pair<int, std::int64_t>> counts) {
    SpeedCounts result;
    for (const auto& [column, count] : counts) result.At(column) = count;
    return result;
  };
  const struct Case {
    const char* what;
    SpeedCounts scanned;
    int column;
  } cases[] = {
      {"most transfers this run", scanned({{4, 1}, {7, 3}}), 7},
      {"a tie goes to the earlier column", scanned({{5, 2}, {7, 2}}), 5},
      {"none scanned: most stored rates", scanned({}), 4},
      {"one transfer is enough", scanned({{4, 1}}), 4},
  };
  for (const Case& c : cases) EXPECT_EQ(ChartColumn(tables, standard, c.scanned), c.column) << c.what;
  // Nothing scanned and nothing stored leaves no column to choose.
  EXPECT_EQ(ChartColumn(RatingTables{}, standard, {}), 0);
  // Column 1 alone has a head here, so the nine transfers in column 7 don't count.
  EXPECT_EQ(ChartColumn(tables, SpeedColumnsOf({{"300", 70}}), scanned({{7, 9}})), 0)
      << "scanned only in unused columns, no rate in the used one";

  const std::string page = PageOf(tables, ExampleState(), {}, scanned({{4, 5}}));
  EXPECT_NE(page.find("<title id=\"chart-title\">Best CPS of each protocol at 2400</title>"), std::string::npos);
  // G holds the best rate, 232, so its bar has the full 360 and its number stands at 30 + 360. The
  // text's y of 18 is the bar's 4 plus 14.
  EXPECT_NE(page.find("<text x=\"4\" y=\"18\">G</text><rect x=\"24\" y=\"4\" width=\"360\" height=\"18\" "
                      "class=\"best\"/><text x=\"390\" y=\"18\">232</text>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("the speed with the most transfers in this run (5)"), std::string::npos);
  // Looks for the tag with its bracket, because the style sheet names svg on every page.
  EXPECT_EQ(PageOf(RatingTables{}, ExampleState(), {}).find("<svg"), std::string::npos);
}

TEST(WebPage, TimesAndSourceDateEpoch) {
  const struct Case {
    std::int64_t seconds;
    const char* utc;
  } times[] = {
      {0, "1970-01-01T00:00:00Z"},
      {951782400, "2000-02-29T00:00:00Z"},
      {1700000000, "2023-11-14T22:13:20Z"},
      {4102444799, "2099-12-31T23:59:59Z"},
      {253402300799, "9999-12-31T23:59:59Z"},
  };
  for (const Case& c : times) EXPECT_EQ(UtcTimestamp(c.seconds), c.utc);
  EXPECT_EQ(SourceDateEpoch(std::string("1700000000")), 1700000000);
  EXPECT_EQ(SourceDateEpoch(std::string("0")), 0);
  EXPECT_EQ(SourceDateEpoch(std::string("253402300799")), 253402300799);
  // 9999999999999 is refused for its thirteen digits, while 253402300800 passes the length test
  // and fails as one second past the year 9999.
  for (const std::string bad : {"", "-5", "12a", " 1", "1e9", "9999999999999", "253402300800"}) {
    EXPECT_EQ(SourceDateEpoch(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(SourceDateEpoch(std::nullopt), std::nullopt);
}

}  // namespace
