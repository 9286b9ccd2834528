/*
 * Turns letters into rows and back by plain arithmetic with no range check: 'A' (65) gives 1, 'a'
 * (97) gives 33.
 */
#include "rating_tables.h"

int RowForLetter(unsigned char letter) { return letter - 64; }

char LetterForRow(int row) { return static_cast<char>(row + 64); }
