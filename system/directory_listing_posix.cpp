/*
 * Walks an open directory with readdir, handing each name to the callback and telling a failed
 * read from the list's end.
 */
#include "directory_listing_posix.h"

#include <dirent.h>

#include <cerrno>
#include <memory>

#include "native_handle_posix.h"
#include "run_failure.h"
#include "system_failure.h"

namespace DirectoryListing {

bool ForEachName(UniqueHandle directory, const std::function<void(std::string_view name)>& each) {
  if (!directory) return false;
  // fdopendir takes the descriptor over only when it succeeds; after a failure `directory` still
  // owns it.
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(fdopendir(Fd(directory)), closedir);
  if (!listing) return false;
  directory.Release();  // the listing's now
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(listing.get());
    if (entry == nullptr) break;
    each(entry->d_name);
  }
  const int error = errno;  // readdir's own: 0 at the end of the list
  if (error != 0) throw Failure(SystemFailure::ForTransfer(error, false), {}, SystemFailure::Reason(error));
  return true;
}

}  // namespace DirectoryListing
