/*
 * Converts speed labels and letters to 1-based table columns and rows; an unknown label gives
 * column 0, other arguments go unchecked.
 */
#include "rating_tables.h"

int SpeedColumnForLabel(std::string_view label) {
  for (int column = 1; column <= kSpeedColumnCount; ++column) {
    if (kSpeedColumns[static_cast<std::size_t>(column - 1)].label == label) return column;
  }
  return 0;
}

std::int32_t CapForColumn(int column) { return kSpeedColumns[static_cast<std::size_t>(column - 1)].cap; }

int RowForLetter(unsigned char letter) { return letter - 64; }

char LetterForRow(int row) { return static_cast<char>(row + 64); }
