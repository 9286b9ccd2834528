// Preloaded into a tool under test (LD_PRELOAD), makes the listing of one
// directory fail part-way, as a failing disk does (or a 32-bit program that
// reads 64-bit entry offsets without large-file reads):
//   XFRATE_TEST_DIRECTORY_READ_FAULT=PATH  a read of PATH's entries fails
//     with EIO once its listing has given two of them
// PATH is as the kernel names the directory (no symbolic links). Both of
// glibc's names for the read are taken over: a 32-bit build with 64-bit
// offsets calls readdir64.
#undef _FILE_OFFSET_BITS
#undef _TIME_BITS
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

template <typename Function>
Function Real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool IsFaultyDirectory(DIR* listing) {
  const char* path = std::getenv("XFRATE_TEST_DIRECTORY_READ_FAULT");
  if (path == nullptr) return false;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd(listing));
  char target[PATH_MAX];
  const ssize_t length = readlink(link, target, sizeof target - 1);
  if (length <= 0) return false;
  target[length] = '\0';
  return std::strcmp(path, target) == 0;
}

// How many entries each open listing of that directory has given.
struct Given {
  DIR* listing;
  int entries;
};
Given given[16];

// Whether this read of `listing` fails: the third and every later one of
// the faulty directory's.
bool FailsNow(DIR* listing) {
  if (!IsFaultyDirectory(listing)) return false;
  Given* free_slot = nullptr;
  for (Given& slot : given) {
    if (slot.listing == listing) return ++slot.entries > 2;
    if (slot.listing == nullptr && free_slot == nullptr) free_slot = &slot;
  }
  if (free_slot == nullptr) return true;
  *free_slot = {listing, 1};
  return false;
}

template <typename Entry>
Entry* ReadOrFail(const char* name, DIR* listing) {
  if (FailsNow(listing)) {
    errno = EIO;
    return nullptr;
  }
  static const auto real = Real<Entry* (*)(DIR*)>(name);
  return real(listing);
}

}  // namespace

extern "C" dirent* readdir(DIR* listing) { return ReadOrFail<dirent>("readdir", listing); }

extern "C" dirent64* readdir64(DIR* listing) { return ReadOrFail<dirent64>("readdir64", listing); }

extern "C" int closedir(DIR* listing) {
  for (Given& slot : given) {
    if (slot.listing == listing) slot = {nullptr, 0};
  }
  static const auto real = Real<int (*)(DIR*)>("closedir");
  return real(listing);
}
