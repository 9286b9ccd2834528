/*
 * Stops the process at a point the environment names, optionally for one qualifier.
 */
#include "test_hook.h"

#include <signal.h>

#include <cstdlib>

namespace TestHook {

void StopAt(std::string_view point, std::string_view qualifier) {
  const char* variable = std::getenv("XFRATE_TEST_STOP");
  if (variable == nullptr) return;
  std::string_view wanted = variable;
  if (wanted.substr(0, point.size()) != point) return;
  wanted.remove_prefix(point.size());
  // For point "open", "open:a" needs qualifier "a"; "opened" leaves "ed", no match.
  if (wanted.empty() || (wanted.front() == ':' && wanted.substr(1) == qualifier)) raise(SIGSTOP);
}

}  // namespace TestHook
