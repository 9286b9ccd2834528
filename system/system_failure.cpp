/*
 * Splits paths and throws open failures the same way on each platform, with the code and wording
 * taken from the platform's ForOpen, Reason and RefusedTo.
 */
#include "system_failure.h"

#include <string>
#include <utility>

#include "run_failure.h"

namespace SystemFailure {

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // "/XFRATE.DAT" gives "/", "PCB/XFRATE.DAT" gives "PCB".
  return slash == 0 ? "/" : path.substr(0, slash);
}

void RaiseForOpen(int error, const std::string& path, bool writing, const std::string& object) {
  const FailureCode code = ForOpen(error, path, writing);
  std::string reason = Reason(error);
  if (IsAccessRefused(error)) reason += ": " + RefusedTo(writing, object);
  throw Failure(code, {}, std::move(reason));
}

}  // namespace SystemFailure
