// Preloaded into a tool under test (LD_PRELOAD), makes one allocation fail
// the way it does when memory has run out:
//   XFRATE_TEST_FAIL_ALLOCATION=N  the N-th call of malloc, calloc or realloc
//     in the process (counted from its start, the loader's own included)
//     returns null with ENOMEM; every other one goes through.
//   XFRATE_TEST_COUNT_ALLOCATIONS=1  at exit, "allocations: COUNT" on
//     standard error, so that a test knows how far a whole run goes.
// The real allocator is glibc's, called by its own names: no dlsym, which
// may itself allocate.
#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* block, size_t size);

namespace {

long calls = 0;
long failing_call = -1;  // -1: not read yet; 0: none

bool ThisCallFails() {
  if (failing_call < 0) {
    const char* setting = std::getenv("XFRATE_TEST_FAIL_ALLOCATION");
    failing_call = setting != nullptr ? std::atol(setting) : 0;
  }
  if (++calls != failing_call) return false;
  errno = ENOMEM;
  return true;
}

__attribute__((destructor)) void SayCount() {
  if (std::getenv("XFRATE_TEST_COUNT_ALLOCATIONS") == nullptr) return;
  char line[64];
  const int length = std::snprintf(line, sizeof line, "allocations: %ld\n", calls);
  if (write(2, line, static_cast<size_t>(length)) < 0) return;
}

}  // namespace

extern "C" void* malloc(size_t size) { return ThisCallFails() ? nullptr : __libc_malloc(size); }
extern "C" void* calloc(size_t count, size_t size) { return ThisCallFails() ? nullptr : __libc_calloc(count, size); }
extern "C" void* realloc(void* block, size_t size) { return ThisCallFails() ? nullptr : __libc_realloc(block, size); }
