// Notes to the sysop that are not part of the report: one line each on
// standard error, so that a redirected report stays clean.
#pragma once

#include <string_view>

// Writes "xfrate: ", the text and a line feed to standard error, after the
// console's pending text so that the two appear in order on a terminal.
void Warn(std::string_view text);

// A line that tells why the run failed: on the console in its place in the
// report, and, when standard output is not a terminal (a bulletin file, a
// pipe), as a warning too, so that cron mails it. Standard error that is
// the same file as standard output gets it once.
void ReportFailure(std::string_view line);
