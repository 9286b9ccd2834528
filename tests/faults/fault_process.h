// Child processes for fault tests: started without waiting, killed at a
// chosen moment, and reaped with their resource use, so that a test can kill
// a run mid-way or hold its peak memory to a bound. Output goes to files
// (keep them outside the directory under test), which keeps a killed child
// from blocking on a pipe. A file size limit applies to those files too: use
// ChildProcess::Run for runs under RLIMIT_FSIZE.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include "child_process.h"

namespace FaultProcess {

struct Outcome {
  int exit_status = -1;  // -1 when killed by a signal
  int signal = 0;
  long max_rss_kib = 0;  // peak resident set of the program (Run only)
  double cpu_seconds = 0;
  std::string out;
  std::string err;
};

struct Running {
  pid_t pid = -1;
  std::string out_path;
  std::string err_path;
  bool own_output = true;  // out_path is the run's own file, read and removed by Finish
  bool ended = false;      // reaped already (by WaitUntilStopped), with `status`
  int status = 0;
};

// Starts `options.program` as ChildProcess::Run would (directory,
// environment, file size limit, credentials and where their user can reach
// the program, `input` as standard input, from a file).
// Standard output and error go to `output_stem`.out and .err.
Running Start(const ChildProcess::Options& options, const std::string& output_stem);
// Waits for the child and collects its outcome and output.
Outcome Finish(const Running& running);
// Waits until the child stops itself at a test hook (see textio/test_hook.h,
// XFRATE_TEST_STOP). False when it ended instead; Finish then reports how.
bool WaitUntilStopped(Running& running);
// Lets a stopped child go on.
void Continue(const Running& running);
// Start, then Finish; the peak memory is the program's own, measured by a
// small helper process between.
Outcome Run(const ChildProcess::Options& options, const std::string& output_stem);
// Start, SIGKILL after `delay` unless it has ended by then, then Finish.
Outcome RunAndKill(const ChildProcess::Options& options, const std::string& output_stem,
                   std::chrono::microseconds delay);

}  // namespace FaultProcess
