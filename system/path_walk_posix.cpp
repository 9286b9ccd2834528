#include "path_walk.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "dos_path.h"
#include "dos_path_posix.h"
#include "file_status_posix.h"
#include "native_handle_posix.h"
#include "path_walk_platform.h"
#include "run_failure.h"
#include "system_failure.h"

namespace PathWalk {
namespace {

struct Component {
  std::string text;
  bool any_case;  // a component of the DOS name itself, not of a link or a drive
};

// Components still to walk, the next one last.
using Pending = std::vector<Component>;

// Puts the components of `text` (a link's or a drive's directory, split at
// slashes only) in front of those pending; "" and "." go.
void PushComponents(Pending& pending, std::string_view text) {
  std::vector<Component> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t stop = text.find('/', start);
    if (stop == std::string_view::npos) stop = text.size();
    const std::string_view part = text.substr(start, stop - start);
    if (!part.empty() && part != ".") parts.push_back({std::string(part), false});
    start = stop + 1;
  }
  pending.insert(pending.end(), parts.rbegin(), parts.rend());
}

bool StartsAtRoot(std::string_view text) { return !text.empty() && text.front() == '/'; }

UniqueHandle OpenDirectory(int at, const char* path) {
  return UniqueHandle(openat(at, path, O_PATH | O_DIRECTORY | O_CLOEXEC));
}

UniqueHandle OpenRootOrRaise() {
  UniqueHandle root = OpenDirectory(AT_FDCWD, "/");
  if (!root) RaiseFailure(FailureCode::kPathNotFound);
  return root;
}

// The run's directory, looked up anew as "." in it, so that a run's user who
// may not search it is refused there at every walk, as from a current
// directory; or the error it couldn't be opened with.
UniqueHandle OpenRunDirectory(const RunPlace& where) {
  if (!where.directory) {
    errno = where.open_error;
    return {};
  }
  return OpenDirectory(Fd(where.directory), ".");
}

// The walk's start for `name`, with its components pending, and the local
// name as written.
UniqueHandle Start(const RunPlace& where, std::string_view name, Pending& pending, std::string& path) {
  const DosPath::NameParts parts = DosPath::Split(where.drive_roots, name);
  for (auto part = parts.components.rbegin(); part != parts.components.rend(); ++part) {
    pending.push_back({std::string(*part), true});
  }
  if (parts.drive != 0) {
    const std::string& root = DosPath::DriveRoot(where.drive_roots, parts.drive);
    PushComponents(pending, root);
    path = root + "/" + std::string(parts.rest);
    std::replace(path.begin() + static_cast<std::ptrdiff_t>(root.size()), path.end(), '\\', '/');
    return StartsAtRoot(root) ? OpenRootOrRaise() : OpenRunDirectory(where);
  }
  path = name;
  std::replace(path.begin(), path.end(), '\\', '/');
  return parts.from_root ? OpenRootOrRaise() : OpenRunDirectory(where);
}

// The entry `component` of `directory`, itself (a link is not followed);
// a DOS component that isn't there under its exact name is looked for
// ignoring case, and takes the entry's name. 0 or the errno.
int OpenEntry(int directory, Component& component, UniqueHandle& entry) {
  entry = UniqueHandle(openat(directory, component.text.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (entry) return 0;
  const int error = errno;
  if (error != ENOENT || !component.any_case) return error;
  const std::optional<std::string> match = DosPath::MatchIgnoringCase(directory, component.text);
  if (!match) return ENOENT;
  entry = UniqueHandle(openat(directory, match->c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!entry) return errno;
  component.text = *match;
  return 0;
}

// Another user's link could name any file.
bool MayFollow(const struct stat& link) { return link.st_uid == geteuid() || link.st_uid == 0; }

std::string LinkText(int link_fd) {
  std::vector<char> text(PATH_MAX);
  ssize_t size = readlinkat(link_fd, "", text.data(), text.size());
  if (size < 0) RaiseFailure(FailureCode::kPathNotFound);
  if (static_cast<std::size_t>(size) >= text.size()) RaiseFailure(FailureCode::kBadFileName);
  return std::string(text.data(), static_cast<std::size_t>(size));
}

// Puts the components of the link open on `link` in front of those
// pending, from the root when its text is absolute; false when it has none
// (a link to "." or "/").
bool FollowLink(const UniqueHandle& link, const struct stat& status, UniqueHandle& at, Pending& pending, int& links) {
  if (!MayFollow(status)) RaiseFailure(FailureCode::kPathFileAccess, FailureDetail::kForeignLink);
  if (++links > kMaxLinks) RaiseFailure(FailureCode::kPathNotFound);
  const std::string text = LinkText(Fd(link));
  if (StartsAtRoot(text)) at = OpenRootOrRaise();
  const std::size_t before = pending.size();
  PushComponents(pending, text);
  return pending.size() != before;
}

void Arrive(Target& target, UniqueHandle directory, std::string name, const struct stat* status) {
  target.directory = std::move(directory);
  target.name = std::move(name);
  target.exists = status != nullptr;
  if (status != nullptr) target.status = StatusFrom(*status);
}

// A directory on the way that this run's user may not search: the line
// says whose run it is and which directory.
[[noreturn]] void RaiseRefusedDirectory(int error, const UniqueHandle& directory, const std::string& path) {
  SystemFailure::RaiseForOpen(error, path, false,
                              SystemFailure::DirectoryPath(directory.handle, SystemFailure::DirectoryOf(path)));
}

}  // namespace

Target Find(const RunPlace& where, std::string_view name) {
  Target target;
  Pending pending;
  UniqueHandle at = Start(where, name, pending, target.path);
  if (!at) RaiseFailure(SystemFailure::ForOpen(errno, ".", false));
  int links = 0;
  while (!pending.empty()) {
    Component component = std::move(pending.back());
    pending.pop_back();
    const bool last = pending.empty();
    if (component.text == "..") {
      if (last) break;
      at = UniqueHandle(openat(Fd(at), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (!at) RaiseFailure(SystemFailure::ForOpen(errno, target.path, false));
      continue;
    }
    UniqueHandle entry;
    if (const int error = OpenEntry(Fd(at), component, entry); error != 0) {
      if (SystemFailure::IsAccessRefused(error)) RaiseRefusedDirectory(error, at, target.path);
      if (error != ENOENT) RaiseFailure(SystemFailure::ForOpen(error, target.path, false));
      if (!last) RaiseFailure(FailureCode::kPathNotFound);
      Arrive(target, std::move(at), std::move(component.text), nullptr);
      return target;
    }
    struct stat status {};
    if (fstat(Fd(entry), &status) != 0) RaiseFailure(SystemFailure::ForTransfer(errno, false));
    if (S_ISLNK(status.st_mode)) {
      if (!FollowLink(entry, status, at, pending, links) && last) break;
      continue;
    }
    if (last) {
      Arrive(target, std::move(at), std::move(component.text), &status);
      return target;
    }
    if (!S_ISDIR(status.st_mode)) RaiseFailure(FailureCode::kPathNotFound);
    at = std::move(entry);
  }
  // "/", ".", "..", a name ending in ".." or a link to a directory: never a file.
  RaiseFailure(FailureCode::kPathFileAccess);
}

UniqueHandle DuplicateDirectory(const UniqueHandle& directory) {
  UniqueHandle copy(fcntl(Fd(directory), F_DUPFD_CLOEXEC, 0));
  if (!copy) RaiseFailure(FailureCode::kTooManyFiles);
  return copy;
}

Entry EntryNow(const Target& target) {
  struct stat status {};
  if (fstatat(Fd(target.directory), target.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) RaiseFailure(SystemFailure::ForOpen(errno, target.path, false));
    return {};
  }
  return {.exists = true, .is_link = S_ISLNK(status.st_mode), .status = StatusFrom(status)};
}

}  // namespace PathWalk
