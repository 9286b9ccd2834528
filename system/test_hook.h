// Named points in a run where a test can hold the tool: with
// XFRATE_TEST_STOP set to a point's name, the process stops itself there
// (SIGSTOP) until the test continues it (SIGCONT), so that the test can act
// at exactly that moment (start a second run, change a file, send a signal)
// without depending on timing. Windows can't stop a process from inside it:
// there the run sets the event named "xfrate-test-stop-PID" (PID its
// process id) and waits until the test sets "xfrate-test-continue-PID";
// both are auto-reset events, which either side may create. Set to
// "throw:" and a point's name instead, the run throws an exception there
// that none of the tools' code expects (std::logic_error), the kind of
// fault the run wrapper answers (tool_start.h). Unset, the points cost one
// getenv each. Only test builds have them (XFRATE_TEST_HOOKS, set with
// BUILD_TESTING): elsewhere they are empty, and a shipped tool never reads
// the variable.
//
// The points: "history-loaded" (xfrate, the history read and locked, before
// the scan), "lock-busy" (either tool, the history's lock found held by
// another run, before waiting for it), "before-rename" (the safe replace,
// the temporary complete and synced, before it is checked and renamed; with
// the file's name as "before-rename:XFRATE.DAT", for that file only) and
// "prompt" (xfsetup, each question shown and the terminal in raw mode,
// before the answer is read).
#pragma once

#include <string_view>

namespace TestHook {

// Stops (or throws) when XFRATE_TEST_STOP is `point`, or
// `point`:`qualifier`, with "throw:" before it to throw.
#ifdef XFRATE_TEST_HOOKS
void StopAt(std::string_view point, std::string_view qualifier = {});

// Whether `wanted`, the setting of XFRATE_TEST_STOP, names that point.
bool Names(std::string_view wanted, std::string_view point, std::string_view qualifier);
// What that setting asks of the point.
enum class Stop { kNone, kHold, kThrow };
Stop StopFor(std::string_view wanted, std::string_view point, std::string_view qualifier);
// The system's own way to hold the run until the test lets it go on.
void HoldUntilContinued();
#else
inline void StopAt(std::string_view /*point*/, std::string_view /*qualifier*/ = {}) {}
#endif

}  // namespace TestHook
