/*
 * Turns a DOS-style file name into a local path. MapToLocal picks the starting directory from the
 * drive letter or a leading slash, then walks the components, taking the spelling found on disk
 * where only the case differs. The drive table is the one shared state: MapDrives has to fill it
 * before names with a drive letter can be resolved.
 */
#include "dos_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <optional>

#include "run_failure.h"

namespace DosPath {
namespace {

DriveRoots drive_roots;  // from the run's settings; none mapped until main gives them

// lstat doesn't follow links, so a symbolic link whose target is missing still counts as existing.
bool Exists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // tolower is undefined for negative values, which a plain char above 0x7F can have; hence the
    // casts.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The entry of the directory `path` names from `at` that equals `component`
// but for case, the first in byte order when several do.
std::optional<std::string> MatchIn(int at, const char* path, std::string_view component) {
  const int fd = openat(at, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // On success the listing owns `fd` and closedir closes it; only after a failure must it be
  // closed here.
  DIR* listing = fdopendir(fd);
  if (listing == nullptr) {
    close(fd);
    return std::nullopt;
  }
  std::optional<std::string> best;
  while (dirent* entry = readdir(listing)) {
    std::string_view candidate = entry->d_name;
    // The entry may be overwritten by the next readdir, so the best name is copied. Byte order
    // makes the result independent of the listing order: "LOG" wins over "Log".
    if (EqualIgnoringCase(candidate, component) && (!best || candidate < *best)) best = std::string(candidate);
  }
  closedir(listing);
  return best;
}

std::optional<std::string> FindIgnoringCase(const std::string& directory, std::string_view component) {
  return MatchIn(AT_FDCWD, directory.empty() ? "." : directory.c_str(), component);
}

std::string Join(const std::string& directory, std::string_view component) {
  if (directory.empty()) return std::string(component);
  if (directory.back() == '/') return directory + std::string(component);
  return directory + "/" + std::string(component);
}

}  // namespace

std::optional<std::string> MatchIgnoringCase(int directory_fd, std::string_view component) {
  return MatchIn(directory_fd, ".", component);
}

std::string DriveVariable(char drive) {
  return std::string("XFRATE_DRIVE_") + static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
}

char DriveOf(std::string_view name) {
  if (name.size() < 2 || name[1] != ':' || std::isalpha(static_cast<unsigned char>(name[0])) == 0) return 0;
  return static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
}

void MapDrives(const DriveRoots& roots) { drive_roots = roots; }

const std::string& DriveRoot(char drive) {
  // Gives letters outside A to Z an empty root to refer to, which reads as "not mapped".
  static const std::string kNone;
  const int letter = std::toupper(static_cast<unsigned char>(drive));
  if (letter < 'A' || letter > 'Z') return kNone;
  return drive_roots[static_cast<std::size_t>(letter - 'A')];
}

bool DriveIsMapped(char drive) { return !DriveRoot(drive).empty(); }

std::string MapToLocal(std::string_view name) {
  if (name.empty()) RaiseFailure(FailureMessage::kBadFileNameOrNumber);
  if (name.find('\0') != std::string_view::npos) RaiseFailure(FailureMessage::kBadFileName);

  std::string path;  // what has been resolved so far
  if (const char drive = DriveOf(name)) {
    if (!DriveIsMapped(drive)) RaiseFailure(FailureMessage::kPathNotFound);
    path = DriveRoot(drive);
    name.remove_prefix(2);  // C:NAME and C:\NAME both start at the drive's directory
  } else if (name.front() == '/' || name.front() == '\\') {
    path = "/";
  }

  bool resolving = true;  // once a component is missing, the rest is kept as written
  std::size_t start = 0;
  // `start` may equal the size, after a trailing slash or for a bare "C:"; the empty component is
  // skipped and `start` then passes the size, which ends the loop.
  while (start <= name.size()) {
    std::size_t stop = name.find_first_of("/\\", start);
    if (stop == std::string_view::npos) stop = name.size();
    std::string_view component = name.substr(start, stop - start);
    start = stop + 1;
    if (component.empty() || component == ".") continue;
    std::string exact = Join(path, component);
    // An exact spelling wins over other cases of the same name, and spares reading the directory.
    if (!resolving || component == ".." || Exists(exact)) {
      path = exact;
      continue;
    }
    // With "data/LOG.TXT" on disk, "DATA\log.txt" first becomes "data" and then "data/LOG.TXT".
    if (auto match = FindIgnoringCase(path, component)) {
      path = Join(path, *match);
    } else {
      path = exact;
      resolving = false;
    }
  }
  // Nothing is left of a name such as "." or "./", which means the current directory.
  return path.empty() ? "." : path;
}

}  // namespace DosPath
