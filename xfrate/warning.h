// Notes to the sysop that are not part of the report: one line each on
// standard error, so that a redirected report stays clean.
#pragma once

#include <string_view>

// Writes "xfrate: ", the text and a line feed to standard error, after the
// console's pending text so that the two appear in order on a terminal.
void Warn(std::string_view text);
