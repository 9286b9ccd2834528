/*
 * Cuts a path at its last slash, as text only.
 */
#include "system_failure.h"

#include <string>

namespace SystemFailure {

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // "a/b/" gives "a/b".
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace SystemFailure
