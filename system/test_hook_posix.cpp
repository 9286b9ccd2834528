#include "test_hook.h"

#include <signal.h>

namespace TestHook {

// Stopped, the process is seen so by the test's waitpid (WUNTRACED); its
// SIGCONT lets the run go on.
void HoldUntilContinued() { raise(SIGSTOP); }

}  // namespace TestHook
