// Preloaded into a tool under test (LD_PRELOAD), makes one lookup in the
// user database fail as it does when the name service's memory runs out:
//   XFRATE_TEST_FAIL_USER_LOOKUP=getpwuid_r    it gives ENOMEM, no entry
//   XFRATE_TEST_FAIL_USER_LOOKUP=getgrouplist  it gives -1 with errno
//     ENOMEM and the count as it was (glibc's own way for that)
// Every other call goes to glibc's function. Failing the allocations
// themselves is no way to get there: glibc's name service aborts when its
// first setting up runs out of memory.
#include <dlfcn.h>
#include <errno.h>
#include <grp.h>
#include <pwd.h>

#include <cstdlib>
#include <cstring>

namespace {

bool Fails(const char* function) {
  const char* setting = std::getenv("XFRATE_TEST_FAIL_USER_LOOKUP");
  return setting != nullptr && std::strcmp(setting, function) == 0;
}

template <typename Function>
Function Real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int getpwuid_r(uid_t uid, passwd* entry, char* buffer, size_t size, passwd** result) {
  if (Fails("getpwuid_r")) {
    *result = nullptr;
    return ENOMEM;
  }
  using Function = int (*)(uid_t, passwd*, char*, size_t, passwd**);
  static const Function real = Real<Function>("getpwuid_r");
  return real(uid, entry, buffer, size, result);
}

extern "C" int getgrouplist(const char* user, gid_t group, gid_t* groups, int* count) {
  if (Fails("getgrouplist")) {
    errno = ENOMEM;
    return -1;
  }
  using Function = int (*)(const char*, gid_t, gid_t*, int*);
  static const Function real = Real<Function>("getgrouplist");
  return real(user, group, groups, count);
}
