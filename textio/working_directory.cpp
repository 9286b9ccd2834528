#include "working_directory.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace WorkingDirectory {

std::string Path() {
  // Sized by the system, so that no path is too long for it.
  const std::unique_ptr<char, decltype(&std::free)> path(getcwd(nullptr, 0), &std::free);
  if (!path || path.get()[0] != '/') return {};
  return path.get();
}

}  // namespace WorkingDirectory
