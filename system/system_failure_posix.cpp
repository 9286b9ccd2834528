/*
 * Translates errno values into the tools' failure codes and words the reason for a refusal.
 * Opening and transferring have separate tables because one error can mean different things:
 * ENOSPC is kTooManyFiles when a file is being created but kDiskFull when a write fails.
 */
#include "system_failure.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "native_handle_posix.h"
#include "run_failure.h"
#include "user_database_posix.h"

namespace SystemFailure {
namespace {

// stat follows symbolic links, so a link to a directory counts; when stat fails, for whatever
// reason, the answer is no.
bool IsDirectory(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

FailureCode ForOpen(int error, const std::string& path, bool writing) {
  switch (error) {
    case ENOENT:
      // ENOENT doesn't say which part is missing, so the directory is looked up after the failure:
      // for "PCB/XFRATE.DAT" an existing PCB means the file is missing, otherwise the path is.
      return IsDirectory(DirectoryOf(path)) ? FailureCode::kFileNotFound : FailureCode::kPathNotFound;
    case ENOTDIR:
    case ELOOP:
      return FailureCode::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return FailureCode::kPathFileAccess;
    case EROFS:
    case ETXTBSY:
    case EWOULDBLOCK:
      return FailureCode::kPermissionDenied;
    case EMFILE:
    case ENFILE:
      return FailureCode::kTooManyFiles;
    case ENOSPC:
    case EDQUOT:
      return writing ? FailureCode::kTooManyFiles : FailureCode::kDeviceIo;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
      return FailureCode::kBadFileName;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return FailureCode::kDiskNotReady;
    case EIO:
      return FailureCode::kDeviceIo;
    default:
      return writing ? FailureCode::kPathFileAccess : FailureCode::kFileNotFound;
  }
}

FailureCode ForTransfer(int error, bool writing) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return FailureCode::kDiskFull;
    case EROFS:
      return FailureCode::kPermissionDenied;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EBADF:
      return FailureCode::kPathFileAccess;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return FailureCode::kDiskNotReady;
    case EBADMSG:
    case EUCLEAN:
      return FailureCode::kDiskMedia;
    default:
      // Error 0 on a write means that nothing was stored, which counts as a full disk; on a read
      // it falls to kDeviceIo.
      return writing && error == 0 ? FailureCode::kDiskFull : FailureCode::kDeviceIo;
  }
}

bool IsAccessRefused(int error) { return error == EACCES || error == EPERM; }

// A run of root's may have become the board's user: the line says whose run it was.
std::string RefusedTo(bool writing, const std::string& object) {
  // The effective user, not the real one, is whose rights decide file access.
  return "running as " + UserDatabase::NameOfUser(geteuid()) + (writing ? ", who can't write " : ", who can't read ") +
         object;
}

std::string DirectoryPath(NativeHandle directory, const std::string& fallback) {
  char target[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(Fd(directory));
  const ssize_t size = readlink(link.c_str(), target, sizeof target);
  // readlink adds no terminating null and doesn't report a cut name, so a completely filled buffer
  // is taken as possibly cut and gives the fallback.
  if (size <= 0 || static_cast<std::size_t>(size) >= sizeof target || target[0] != '/') return fallback;
  return std::string(target, static_cast<std::size_t>(size));
}

std::string Reason(int error) { return std::strerror(error); }

}  // namespace SystemFailure
