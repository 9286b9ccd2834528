#include "dos_path_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <optional>

#include "directory_listing_posix.h"
#include "dos_path.h"
#include "native_handle_posix.h"

namespace DosPath {
namespace {

bool Exists(int at, const std::string& path) {
  struct stat status {};
  return fstatat(at, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The entry of the directory `path` names from `at` that equals `component`
// but for case, the first in byte order when several do; none in a
// directory that can't be listed. A read of it that fails raises RunFailure.
std::optional<std::string> MatchIn(int at, const char* path, std::string_view component) {
  std::optional<std::string> best;
  DirectoryListing::ForEachName(UniqueHandle(openat(at, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
                                [&](std::string_view candidate) {
                                  if (EqualIgnoringCase(candidate, component) && (!best || candidate < *best)) {
                                    best = std::string(candidate);
                                  }
                                });
  return best;
}

std::optional<std::string> FindIgnoringCase(int at, const std::string& directory, std::string_view component) {
  return MatchIn(at, directory.empty() ? "." : directory.c_str(), component);
}

std::string Join(const std::string& directory, std::string_view component) {
  if (directory.empty()) return std::string(component);
  if (directory.back() == '/') return directory + std::string(component);
  return directory + "/" + std::string(component);
}

}  // namespace

// Linux has no drives of its own: only a variable makes one.
bool DriveIsReachable(const DriveRoots& drive_roots, char drive) { return DriveIsMapped(drive_roots, drive); }

std::optional<std::string> MatchIgnoringCase(int directory_fd, std::string_view component) {
  return MatchIn(directory_fd, ".", component);
}

std::string MapToLocal(const RunPlace& where, std::string_view name) {
  const NameParts parts = Split(where.drive_roots, name);
  // A relative name is looked up from the run's directory; a directory that
  // couldn't be opened has no entries to match.
  const int at = Fd(where.directory);
  std::string path;  // what has been resolved so far
  if (parts.drive != 0) {
    path = DriveRoot(where.drive_roots, parts.drive);
  } else if (parts.from_root) {
    path = "/";
  }
  bool resolving = true;  // once a component is missing, the rest is kept as written
  for (const std::string_view component : parts.components) {
    std::string exact = Join(path, component);
    if (!resolving || component == ".." || Exists(at, exact)) {
      path = exact;
      continue;
    }
    if (auto match = FindIgnoringCase(at, path, component)) {
      path = Join(path, *match);
    } else {
      path = exact;
      resolving = false;
    }
  }
  return path.empty() ? "." : path;
}

}  // namespace DosPath
