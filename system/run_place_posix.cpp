#include "run_place.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

namespace {

RunPlace Open(const char* path, std::string name, const DriveRoots& drive_roots) {
  RunPlace place;
  place.directory = UniqueHandle(open(path, O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!place.directory) place.open_error = errno;
  place.path = std::move(name);
  place.drive_roots = drive_roots;
  return place;
}

// Absolute, links resolved; empty when the directory has none (removed) or
// is out of the user's reach. Sized by the system, so that no path is too
// long for it.
std::string CurrentDirectoryName() {
  const std::unique_ptr<char, decltype(&std::free)> path(getcwd(nullptr, 0), &std::free);
  if (!path || path.get()[0] != '/') return {};
  return path.get();
}

}  // namespace

RunPlace CurrentPlace(const DriveRoots& drive_roots) { return Open(".", CurrentDirectoryName(), drive_roots); }

RunPlace PlaceAt(const std::string& path, const DriveRoots& drive_roots) {
  return Open(path.c_str(), path, drive_roots);
}
