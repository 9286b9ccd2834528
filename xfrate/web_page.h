// The web page of --html FILE: the day's report as a page that stands
// alone, for the board's web site. UTF-8, one inline style sheet, no
// script, nothing loaded from elsewhere. It holds the title and the dates,
// the box as a table (the column heads as the box has them, the best of
// each column in <strong> and parentheses, the averages in its foot; rows
// and columns left out as the box leaves them out), the legend as a
// definition list, a small chart of each protocol's best rate at the run's
// busiest column, and the time it was made. Every text from a file is code
// page 437, converted with the console's table, then escaped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol_legend.h"
#include "rating_tables.h"

struct PageContent {
  const RatingTables& tables;  // with the leaders the report marked
  const RunState& state;
  const std::vector<LegendEntry>& legend;
  // The transfers this run's scan credited to each column.
  SpeedCounts scanned;
  std::int64_t made_at;  // seconds since 1970-01-01 UTC
};

std::string WebPage(const PageContent& content);

// The column the chart shows: the one with the most transfers scanned this
// run (ties to the earlier), or, with none scanned, the one with the most
// stored rates; 0 when no shown column has a rate.
int ChartColumn(const RatingTables& tables, const SpeedColumns& columns, const SpeedCounts& scanned);

// SOURCE_DATE_EPOCH as seconds: a number from 0 up to the last second of
// the year 9999 (the page writes a year of four digits), digits only; none
// for any other value.
std::optional<std::int64_t> SourceDateEpoch(const std::optional<std::string>& setting);

// "2027-01-04T23:31:46Z".
std::string UtcTimestamp(std::int64_t seconds);
