// What a run takes from its surroundings: the environment variables the
// tools know and the current directory. Read once, at the start of main,
// and handed to the parts that use them, so that nothing below main reads
// the environment and a test can give any value without setenv or chdir.
// The values are kept as they were found: each part judges its own, and
// warns about one it can't use when it comes to use it.
#pragma once

#include <array>
#include <optional>
#include <string>

// The drive roots by letter, 'A' to 'Z': what XFRATE_DRIVE_A and so on
// hold, empty for a drive not mapped (unset or set empty).
using DriveRoots = std::array<std::string, 26>;

struct RunSettings {
  std::optional<std::string> charset;    // XFRATE_CHARSET, when set
  std::optional<std::string> lock_wait;  // XFRATE_LOCK_WAIT, when set
  DriveRoots drive_roots;
  // Absolute, links resolved; empty when the directory has none (removed)
  // or is out of the user's reach.
  std::string current_directory;
};

RunSettings ReadRunSettings();
