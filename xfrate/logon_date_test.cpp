/*
 * Pins LogonDateOrder's exact numbers on both sides of the 79/80 switch, and the texts it must
 * turn down.
 */
#include "logon_date.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace {

TEST(LogonDateTest, OrdersMmDdYyDatesAcrossTheCentury) {
  const struct {
    // In 05-06-9O the last character is the letter O, not a zero.
    std::string_view date;
    std::optional<int> order;
  } cases[] = {
      {"05-06-91", 19910506},     {"12-31-99", 19991231},
      {"01-01-00", 20000101},     {"03-14-25", 20250314},
      {"12-31-79", 20791231},     {"01-01-80", 19800101},
      {"00-06-91", std::nullopt}, {"13-06-91", std::nullopt},
      {"05-00-91", std::nullopt}, {"05-32-91", std::nullopt},
      {"5-06-91", std::nullopt},  {"05-06-1991", std::nullopt},
      {"05/06/91", std::nullopt}, {"05-06-9O", std::nullopt},
      {"", std::nullopt},         {"05-06-91, Monday", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(LogonDateOrder(c.date), c.order) << c.date;
  // An empty optional sorts below any number; the table above proves that both dates have one.
  EXPECT_LT(LogonDateOrder("12-31-99"), LogonDateOrder("01-01-00"));
}

}  // namespace
