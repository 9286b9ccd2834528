// A board's own speed columns, for a test: the first ones as given, the
// rest unused.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "speed_columns.h"

inline SpeedColumns SpeedColumnsOf(std::initializer_list<SpeedColumn> given) {
  SpeedColumns columns;
  std::size_t i = 0;
  for (const SpeedColumn& column : given) columns.column.at(i++) = column;
  return columns;
}
