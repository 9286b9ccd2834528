/*
 * Stops the process, until SIGCONT, where an environment variable names the point.
 */
#include "test_hook.h"

#include <signal.h>

#include <cstdlib>

namespace TestHook {

void StopAt(std::string_view point) {
  const char* wanted = std::getenv("XFRATE_TEST_STOP");
  if (wanted != nullptr && point == wanted) raise(SIGSTOP);
}

}  // namespace TestHook
