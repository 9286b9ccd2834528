/*
 * Builds history file text from a table of rates or from raw rows, and reads such text back into a
 * table. The builders end in Rows, which fixes the number layout, and add the date line after it.
 */
#include "history_text.h"

#include <sstream>

namespace HistoryText {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Sign position, digits, one blank.
std::string FreeNumber(std::int32_t value) {
  const std::string digits = std::to_string(value);
  return (value < 0 ? digits : " " + digits) + " ";
}

}  // namespace

Table TableOf(const std::vector<Rate>& rates) {
  Table table{};
  for (const Rate& stored : rates) {
    // Letter 'B' with column 3 lands in [1][2]. Nothing checks the range, and a later entry for
    // the same place wins.
    table[static_cast<std::size_t>(stored.letter - 'A')][static_cast<std::size_t>(stored.column - 1)] = stored.rate;
  }
  return table;
}

std::string Rows(const Table& table) {
  std::string text;
  for (const auto& row : table) {
    for (std::int32_t value : row) text += FreeNumber(value);
    text += kLineEnd;
  }
  return text;
}

std::string History(const Table& table, std::string_view date_line) {
  return Rows(table) + std::string(date_line) + std::string(kLineEnd);
}

std::string WithRates(const std::vector<Rate>& rates, std::string_view date_line) {
  return History(TableOf(rates), date_line);
}

std::string WithRows(const std::vector<std::string>& rows, std::string_view date_line) {
  std::string text;
  for (const std::string& row : rows) text += row + std::string(kLineEnd);
  const std::string zeros = Rows(Table{});
  // Rows of zeros are equally long: nine times " 0 " and CR LF make 29 characters, so two given
  // rows skip 58.
  const std::size_t row_length = zeros.size() / kRows;
  if (rows.size() < kRows) text += zeros.substr(rows.size() * row_length);
  return text + std::string(date_line) + std::string(kLineEnd);
}

// On false, the table may be partly overwritten.
bool Parse(const std::string& text, Table& table) {
  std::istringstream in(text);
  for (auto& row : table) {
    for (std::int32_t& value : row) {
      if (!(in >> value)) return false;
    }
  }
  std::string date;
  return static_cast<bool>(in >> date);
}

}  // namespace HistoryText
