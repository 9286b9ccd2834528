// The dates that a logon line starts with, MM-DD-YY as the host writes
// them, in an order that can be compared: the years 80 to 99 are 1980 to
// 1999, 00 to 79 are 2000 to 2079 (a board of today logs 25 for 2025).
#pragma once

#include <optional>
#include <string_view>

// Whether `text` has the form of `form`, in which a 9 stands for any digit
// ("99-99-99" for MM-DD-YY, "99:99" for HH:MM).
bool HasForm(std::string_view text, std::string_view form);

// The date as a number, yyyymmdd, that orders dates as the calendar does;
// none for any text but eight characters MM-DD-YY, a month 01 to 12 and a
// day 01 to 31.
std::optional<int> LogonDateOrder(std::string_view date);
