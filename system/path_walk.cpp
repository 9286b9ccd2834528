#include "path_walk.h"

#include "path_walk_platform.h"
#include "run_failure.h"

namespace PathWalk {

// A link in the file's place was never walked through: it came since.
Target Again(const Target& target) {
  Target again;
  again.path = target.path;
  again.directory = DuplicateDirectory(target.directory);
  again.name = target.name;
  const Entry now = EntryNow(again);
  if (now.is_link) RaiseFailure(FailureCode::kPermissionDenied, FailureDetail::kChangedMeanwhile);
  again.exists = now.exists;
  again.status = now.status;
  return again;
}

}  // namespace PathWalk
