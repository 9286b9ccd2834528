#include "directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

#include "native_handle_posix.h"
#include "run_failure.h"
#include "system_failure.h"

namespace DirectoryLock {
namespace {

// Errors by which a file system says it has no directory locks.
bool LocksUnsupported(int error) { return error == EBADF || error == ENOLCK || error == EINVAL || error == EOPNOTSUPP; }

}  // namespace

Directory Open(const PathWalk::Target& place) {
  // The place's descriptor only finds; a lock (flock) needs the directory open.
  Directory directory;
  directory.handle = UniqueHandle(openat(Fd(place.directory), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory.handle) RaiseFailure(SystemFailure::ForOpen(errno, place.path, true));
  struct stat status {};
  fstat(Fd(directory.handle), &status);
  directory.device = static_cast<std::uint64_t>(status.st_dev);
  directory.file_number = static_cast<std::uint64_t>(status.st_ino);
  return directory;
}

Attempt TryTake(const Directory& directory, const std::string& path) {
  int error = 0;
  while (flock(Fd(directory.handle), LOCK_EX | LOCK_NB) != 0) {
    error = errno;
    if (error != EINTR) break;
    error = 0;
  }
  if (error == EWOULDBLOCK) return Attempt::kBusy;
  if (error != 0 && !LocksUnsupported(error)) RaiseFailure(SystemFailure::ForOpen(error, path, true));
  return Attempt::kTaken;
}

}  // namespace DirectoryLock
