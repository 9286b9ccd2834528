/*
 * Builds the HTML page as one string, from the head through the table, the legend and the chart to
 * the time it was made. Text from the configuration, the protocol file and the run state goes
 * through Escaped before it is joined to the page. The table and the choice of the chart's column
 * share one list of columns with a head, so the chart can't show a column the table lacks. The
 * leaders must be marked in the tables beforehand, because the table and the chart just read them.
 */
#include "web_page.h"

#include <chrono>
#include <string_view>

#include "cp437.h"
#include "rating_report.h"

namespace {

// The bulletin's colours on a CGA screen, for those who know the board.
constexpr std::string_view kStyle =
    "body{background:#000;color:#aaa;font-family:\"DejaVu Sans Mono\",monospace;margin:1.5em auto;"
    "max-width:62em;padding:0 1em}\n"
    "h1,h2,p.credit{color:#5ff;font-size:1.1em;font-weight:normal;margin:.3em 0}\n"
    "table{border-collapse:collapse;border:2px solid #0aa;margin:1em 0}\n"
    "caption{color:#5ff;text-align:left;padding:.4em 0}\n"
    "th,td{border:1px solid #0aa;padding:.15em .5em;text-align:right}\n"
    "thead th{color:#fff}\ntbody th{color:#ff5;text-align:center}\n"
    "strong{color:#5f5}\ntfoot th,tfoot td{color:#f5f;border-top:3px double #0aa}\n"
    "dl{display:grid;grid-template-columns:2em auto;gap:.1em .5em}\ndt{color:#ff5}\ndd{margin:0}\n"
    "svg{background:#000}\nsvg text{fill:#aaa;font:13px monospace}\nsvg rect{fill:#0aa}\n"
    "svg rect.best{fill:#5f5}\nfigcaption,p.made{font-size:.9em}\n";

// Code page 437 text in UTF-8, escaped for HTML text and attribute values.
std::string Escaped(std::string_view cp437_text) {
  // Conversion comes first, since Escaped compares single characters: the bytes of a longer UTF-8
  // sequence are all above 0x7F, so none can be mistaken for one of the five escaped here.
  std::string utf8;
  Cp437::AppendUtf8(utf8, cp437_text);
  std::string escaped;
  escaped.reserve(utf8.size());
  for (const char c : utf8) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// Without the blanks at its ends (a padded date, the node list's last).
std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  // Text of blanks alone has no first character to start from and gives an empty string.
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') + 1 - first));
}

// Column numbers start at 1 and come out in rising order, which ChartColumn relies on to settle
// ties.
std::vector<int> ShownColumns(const SpeedColumns& columns) {
  std::vector<int> shown;
  for (int column = 1; column <= kSpeedColumnCount; ++column) {
    if (!ColumnHead(columns, column).empty()) shown.push_back(column);
  }
  return shown;
}

// The dates are escaped here already, so callers add the result as it stands; escaping it again
// would show "&amp;quot;" for a quotation mark.
std::string Dates(const RunState& state) {
  return "from " + Escaped(Trimmed(state.from_date)) + " to " + Escaped(Trimmed(state.to_date));
}

// The head, the rows and the foot all walk the same `columns`, which keeps the cells under their
// heads.
void AddTable(std::string& page, const PageContent& content, const std::vector<int>& columns) {
  const RatingTables& tables = content.tables;
  const SpeedColumns& speeds = content.state.speed_columns;
  page += "<table>\n<caption>Best CPS by protocol letter and link speed, " + Dates(content.state) +
          ". The best rate in each speed column is in (parentheses).</caption>\n";
  page += "<thead><tr><th scope=\"col\">" + Escaped(kLetterHead) + "</th>";
  for (const int column : columns) page += "<th scope=\"col\">" + Escaped(ColumnHead(speeds, column)) + "</th>";
  page += "</tr></thead>\n<tbody>\n";
  for (int row = 1; row <= kProtocolRowCount; ++row) {
    if (!RowShown(tables, speeds, row)) continue;
    page += "<tr><th scope=\"row\">" + Escaped(std::string(1, LetterForRow(row))) + "</th>";
    for (const int column : columns) {
      const std::int32_t rate = ShownRate(tables, speeds, column, row);
      const std::string number = std::to_string(rate);
      // A rate of 0 still gets an empty cell, or the later rates in the row would move one column
      // to the left. A nonzero leader mark puts the rate in bold and parentheses.
      page += rate == 0                             ? "<td></td>"
              : tables.leaders.At(column, row) != 0 ? "<td><strong>(" + number + ")</strong></td>"
                                                    : "<td>" + number + "</td>";
    }
    page += "</tr>\n";
  }
  page += "</tbody>\n<tfoot><tr><th scope=\"row\">" + Escaped(kAveragesHead) + "</th>";
  for (const int column : columns) page += "<td>" + Escaped(AverageText(tables, column)) + "</td>";
  page += "</tr></tfoot>\n</table>\n";
}

void AddLegend(std::string& page, const std::vector<LegendEntry>& legend) {
  page += "<h2>Protocol letters</h2>\n";
  if (legend.empty()) {
    page += "<p>The protocol file gave no letters.</p>\n";
    return;
  }
  page += "<dl>\n";
  for (const LegendEntry& entry : legend) {
    page += "<dt>" + Escaped(entry.letter) + "</dt><dd>" + Escaped(entry.description) + "</dd>\n";
  }
  page += "</dl>\n";
}

// One bar a protocol with a rate there, the longest for the best.
void AddChart(std::string& page, const PageContent& content, int column) {
  const RatingTables& tables = content.tables;
  const SpeedColumns& speeds = content.state.speed_columns;
  // 0 is ChartColumn's answer when it found nothing to show, and the page then has no figure.
  if (column == 0) return;
  std::int32_t best = 0;
  std::vector<int> rows;
  for (int row = 1; row <= kProtocolRowCount; ++row) {
    const std::int32_t rate = ShownRate(tables, speeds, column, row);
    // Rows without a rate get no bar. The rows kept have rates above 0, so `best` is above 0
    // whenever the drawing loop divides by it.
    if (rate <= 0) continue;
    rows.push_back(row);
    best = rate > best ? rate : best;
  }
  constexpr int kBarHeight = 18;
  constexpr int kStep = 24;
  constexpr int kLongest = 360;
  const std::string head = Escaped(ColumnHead(speeds, column));
  // 24 units a row and 4 spare above and below: two rows make a height of 56.
  const int height = static_cast<int>(rows.size()) * kStep + 8;
  page += "<figure>\n<svg width=\"480\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 480 " +
          std::to_string(height) + "\" role=\"img\" aria-labelledby=\"chart-title\">\n<title id=\"chart-title\">" +
          "Best CPS of each protocol at " + head + "</title>\n";
  int y = 4;
  for (const int row : rows) {
    const std::int32_t rate = ShownRate(tables, speeds, column, row);
    // The product is taken in 64 bits because rate * 360 passes 32 bits from a rate of 5965233 on.
    // With a best of 1050, a rate of 232 gives 83520 / 1050, a bar of 79.
    const auto width = static_cast<int>(static_cast<std::int64_t>(rate) * kLongest / best);
    const std::string bar_y = std::to_string(y);
    const std::string text_y = std::to_string(y + 14);
    // A width that rounds down to 0 is drawn as 1, so a small rate still shows. The number starts
    // 6 units past the bar's end, as the bar starts at 24 and the number at 30 + width: 390 for
    // the longest.
    page += "<text x=\"4\" y=\"" + text_y + "\">" + std::string(1, LetterForRow(row)) + "</text><rect x=\"24\" y=\"" +
            bar_y + "\" width=\"" + std::to_string(width < 1 ? 1 : width) + "\" height=\"" +
            std::to_string(kBarHeight) + "\"" + (tables.leaders.At(column, row) != 0 ? " class=\"best\"" : "") +
            "/><text x=\"" + std::to_string(30 + width) + "\" y=\"" + text_y + "\">" + std::to_string(rate) +
            "</text>\n";
    y += kStep;
  }
  page += "</svg>\n<figcaption>The best rate of each protocol at " + head;
  const std::int64_t scanned = content.scanned.At(column);
  // A count above 0 means ChartColumn chose by transfers; otherwise it fell back on stored rates,
  // and the caption says which.
  page += scanned > 0 ? ", the speed with the most transfers in this run (" + std::to_string(scanned) + ")"
                      : ", the speed with the most rates kept";
  page += ".</figcaption>\n</figure>\n";
}

std::string TwoDigits(std::int64_t value) { return (value < 10 ? "0" : "") + std::to_string(value); }

}  // namespace

int ChartColumn(const RatingTables& tables, const SpeedColumns& columns, const SpeedCounts& scanned) {
  int busiest = 0;
  std::int64_t most = 0;
  for (const int column : ShownColumns(columns)) {
    // Strictly greater, so the earlier column keeps a tie, and a column with no transfers can't be
    // chosen.
    if (scanned.At(column) > most) {
      busiest = column;
      most = scanned.At(column);
    }
  }
  if (busiest != 0) return busiest;
  // `most` is still 0 here, since the first pass chose nothing. It now counts protocols with a
  // rate, not transfers, and one such protocol is enough to be chosen.
  for (const int column : ShownColumns(columns)) {
    std::int64_t stored = 0;
    for (int row = 1; row <= kProtocolRowCount; ++row) stored += ShownRate(tables, columns, column, row) > 0 ? 1 : 0;
    if (stored > most) {
      busiest = column;
      most = stored;
    }
  }
  return busiest;
}

std::optional<std::int64_t> SourceDateEpoch(const std::optional<std::string>& setting) {
  // Twelve digits hold the largest value accepted and can't overflow 64 bits in the loop below.
  // Longer text is refused even if it is just padded with zeros.
  if (!setting || setting->empty() || setting->size() > 12) return std::nullopt;
  std::int64_t seconds = 0;
  for (const char c : *setting) {
    if (c < '0' || c > '9') return std::nullopt;
    seconds = seconds * 10 + (c - '0');
  }
  constexpr std::int64_t kLastSecondOf9999 = 253402300799;
  if (seconds > kLastSecondOf9999) return std::nullopt;
  return seconds;
}

std::string UtcTimestamp(std::int64_t seconds) {
  using namespace std::chrono;
  const sys_seconds time{std::chrono::seconds(seconds)};
  // floor, not a cast that cuts toward zero, keeps the time of day from going negative before
  // 1970: -1 gives 1969-12-31T23:59:59Z.
  const sys_days day = floor<days>(time);
  const year_month_day date(day);
  const hh_mm_ss of_day(time - day);
  // The year isn't padded, so the fixed width of the result holds for the years 1000 to 9999.
  return std::to_string(static_cast<int>(date.year())) + "-" + TwoDigits(static_cast<unsigned>(date.month())) + "-" +
         TwoDigits(static_cast<unsigned>(date.day())) + "T" + TwoDigits(of_day.hours().count()) + ":" +
         TwoDigits(of_day.minutes().count()) + ":" + TwoDigits(of_day.seconds().count()) + "Z";
}

std::string WebPage(const PageContent& content) {
  const RunState& state = content.state;
  const std::vector<int> columns = ShownColumns(state.speed_columns);
  // The node list can end in a blank, so it is joined to the title before the trimming. The result
  // is escaped once and serves both <title> and <h1>.
  const std::string title = Escaped(Trimmed(std::string(kTitleText) + state.node_list));
  const std::string made = UtcTimestamp(content.made_at);
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
      title + "</title>\n<style>\n" + std::string(kStyle) + "</style>\n</head>\n<body>\n";
  page += "<h1>" + title + "</h1>\n<p class=\"credit\">" + Escaped(std::string(kCreditText) + state.version) + " " +
          Escaped(state.version_date) + "</p>\n<p class=\"dates\">Transfers " + Dates(state) + "</p>\n";
  AddTable(page, content, columns);
  AddLegend(page, content.legend);
  AddChart(page, content, ChartColumn(content.tables, state.speed_columns, content.scanned));
  // Cuts the date and HH:MM out of the timestamp by position, which needs a year of four digits:
  // characters 0 to 9 and 11 to 15.
  page += "<p class=\"made\">Made <time datetime=\"" + made + "\">" + made.substr(0, 10) + " " + made.substr(11, 5) +
          " UTC</time>.</p>\n</body>\n</html>\n";
  return page;
}
