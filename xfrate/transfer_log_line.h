// A line of a transfer log, the file of its own in which a modern host
// writes one line for each file a caller sent or received whole:
//   (D),JOHN DOE,08-14-2026,21:05,GAME.ZIP,Z,2,1150
// direction, user, date MM-DD-YYYY, time HH:MM, file, protocol code,
// errors and CPS, split by commas with no quoting. Errors and CPS are the
// whole batch's, repeated on each of its files; there is no speed and no
// node. A comma in the user's or the file's name shifts the fields, so the
// line is read by its form: it starts "(D)," or "(U),", its last three
// fields are a code and two whole numbers, and the first field that is a
// date MM-DD-YYYY followed by one that is a time HH:MM (between the first
// field and the last three) gives the date; the user is what stands
// between the direction and that date.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

struct TransferLogLine {
  char direction = 0;        // 'D' or 'U'
  std::string_view user;     // commas and all
  std::string_view date;     // MM-DD-YYYY
  std::string_view code;     // the protocol's: a letter, or a longer code of the sysop's
  std::uint32_t errors = 0;  // no more than 999999999, which is as many as matter
  std::int32_t cps = 0;
};

// Whether the line starts as a transfer log's does: "(D)," or "(U),". Such a
// line is a transfer log's, or one that can't be taken apart.
inline bool StartsAsTransferLogLine(std::string_view line) {
  return line.size() >= 4 && line[0] == '(' && (line[1] == 'D' || line[1] == 'U') && line[2] == ')' && line[3] == ',';
}

// The line's parts, or none when it is no line of a transfer log (a CPS
// too large for 32 bits among them). The views are into `line`.
std::optional<TransferLogLine> ReadTransferLogLine(std::string_view line);

// A transfer log's date as a logon line writes one, MM-DD-YY: 08-14-2026
// is 08-14-26.
std::array<char, 8> ShortDate(std::string_view date);
