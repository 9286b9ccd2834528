// Whose run this is. Root's crontab may run the tools in a board's
// directory, where the files they read are named by whoever can write
// XFRATE.CFG. So, as Linux's own services do (logrotate's su, cron's tables
// per user), a run as root in a current directory that another user owns
// becomes that user: it takes the user's identity (its groups from the
// user database, its primary group, then the user) before it opens any
// file, and reads only what that user could. A run as root in a directory
// of root's stays root, and refuses to go on when the directory, or a file
// it trusts (XFRATE.CFG, XFRATE.SPD), or the directory that holds such a
// file, can be written by a user other than root.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "run_failure.h"
#include "run_place.h"

namespace RunIdentity {

struct Outcome {
  std::string note;  // whose identity the run took; empty when it kept its own
  // The run must not go on: the line says why and what to change.
  std::optional<RunFailure> refusal;  // a refusal (Refused)
};

// Does the above for the tool named `tool` (for the refusal's advice to run
// it as the board's user), whose trusted files are `trusted_files` (names
// as the field reader takes them). Nothing at all for a run that isn't
// root's. A board directory whose owner has no entry in the user database
// is refused, since there is no group to take; so is one whose owner or
// owner's groups can't be looked up (memory that ran out says so), whose
// owner's identity can't be taken, or root's regained after it was given
// up.
// The board directory is the run's (`where`, whose names the trusted files
// are), and `current_directory` names it in those lines (as RunSettings
// found it; "." when it is empty).
Outcome TakeBoardUsersIdentity(std::string_view tool, std::initializer_list<std::string_view> trusted_files,
                               const RunPlace& where, const std::string& current_directory);

// As which user the run goes on, for --verbose: the note of an identity it
// took, else its own ("running as alice (uid 1002, gid 1002)"); empty where
// the system has no identity to tell. The user database is asked only here,
// when the note is wanted.
std::string RunningAs(const Outcome& outcome);

}  // namespace RunIdentity
