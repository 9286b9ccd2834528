#include "run_identity.h"

namespace RunIdentity {

// Windows has no root to give up and no identity a program may take from a
// directory's owner: a scheduled task runs as the account it was created
// for, and that account's rights decide what the run may read and write.
// So a run keeps its own identity and refuses nothing here.
Outcome TakeBoardUsersIdentity(std::string_view /*tool*/, std::initializer_list<std::string_view> /*trusted_files*/,
                               const RunPlace& /*where*/, const std::string& /*current_directory*/) {
  return {};
}

std::string RunningAs(const Outcome& outcome) { return outcome.note; }

}  // namespace RunIdentity
