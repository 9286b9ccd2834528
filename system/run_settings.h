// What a run takes from its surroundings: the environment variables the
// tools know, the locale's character set and the current directory. Read
// once, at the start of main, and handed to the parts that use them, so that
// nothing below main reads the environment or depends on the current
// directory, and a test can give any value without setenv or chdir. The
// values are kept as they were found: each part judges its own, and warns
// about one it can't use when it comes to use it.
#pragma once

#include <optional>
#include <string>

#include "run_place.h"

struct RunSettings {
  std::optional<std::string> charset;    // XFRATE_CHARSET, when set
  std::optional<std::string> lock_wait;  // XFRATE_LOCK_WAIT, when set
  // SOURCE_DATE_EPOCH, when set: the time the web page says it was made.
  std::optional<std::string> source_date_epoch;
  // The user's locale gives UTF-8 text (LC_ALL, LC_CTYPE, LANG).
  bool utf8_locale = false;
  // The current directory, with the drives that XFRATE_DRIVE_A to
  // XFRATE_DRIVE_Z map: where the run's names lead from.
  RunPlace place;
  // The current directory's name for lines: absolute, links resolved; empty
  // when the directory has none (removed) or is out of the user's reach.
  std::string current_directory;
};

RunSettings ReadRunSettings();
