// Runs a built binary as a child process, the way a sysop's shell or cron
// would: in a given directory, with a given environment, standard input from
// a string, standard output and error captured. Either waited for at once
// (Run, through pipes), or started and finished apart (Start, Finish), for
// fault tests: killed at a chosen moment, held at a test hook, reaped with
// its resource use. Started runs write to files (keep them outside the
// directory under test), which keeps a killed child from blocking on a pipe;
// a file size limit applies to those files too: use Run under RLIMIT_FSIZE.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace ChildProcess {

// Another user to run as (root only): numeric ids need no passwd entry.
struct Credentials {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;  // supplementary groups
};

struct Options {
  std::string program;
  std::vector<std::string> arguments;  // without the program name
  std::string directory;               // empty: the current one
  // Replaces the whole environment when set ("NAME=value" entries).
  std::optional<std::vector<std::string>> environment;
  std::string input;  // fed to standard input, which is then closed
  std::optional<rlim_t> file_size_limit;  // RLIMIT_FSIZE in bytes, SIGXFSZ ignored
  std::optional<rlim_t> address_space_limit;  // RLIMIT_AS in bytes
  std::optional<Credentials> credentials;
  std::vector<int> closed_descriptors;  // of 0, 1, 2: closed before the program starts
  // Start only: standard output to this existing file (such
  // as /dev/full) instead of a file of its own.
  std::string output_file;
};

struct Result {
  int exit_status = -1;  // -1 when killed by a signal
  int signal = 0;
  long max_rss_kib = 0;    // peak resident set of the program (RunMeasured natively only)
  double cpu_seconds = 0;  // Finish only
  std::string out;
  std::string err;
};

// Runs the program and waits for it. With credentials, it runs from where
// that user can reach it (see ProgramFor).
Result Run(const Options& options);

struct Running {
  pid_t pid = -1;
  std::string out_path;
  std::string err_path;
  bool own_output = true;  // out_path is the run's own file, read and removed by Finish
  bool ended = false;      // reaped already (by WaitUntilStopped), with `status`
  int status = 0;
};

// Starts `options.program` as Run would (directory, environment, file size
// limit, credentials and where their user can reach the program, `input` as
// standard input, from a file). Standard output and error go to
// `output_stem`.out and .err.
Running Start(const Options& options, const std::string& output_stem);
// Waits for the child and collects its outcome and output.
Result Finish(const Running& running);
// Waits until the child stops itself at a test hook (see system/test_hook.h,
// XFRATE_TEST_STOP). False when it ended instead; Finish then reports how.
bool WaitUntilStopped(Running& running);
// Lets a stopped child go on.
void Continue(const Running& running);
// Start, then Finish; the peak memory is the program's own, measured by a
// small helper process between. Under an emulator (Emulator::Active) the
// peak would be the emulator's: the run goes without the helper, and
// max_rss_kib is 0.
Result RunMeasured(const Options& options, const std::string& output_stem);
// Whether RunMeasured measures the program's peak memory: natively. Under
// an emulator it prints why not.
bool MeasuresPeakMemory();
// Start, SIGKILL after `delay` unless it has ended by then, then Finish.
Result RunAndKill(const Options& options, const std::string& output_stem, std::chrono::microseconds delay);

// Whether `user` may execute the file, or search the directory, at `path`:
// asked of the user itself, in a child, so every directory on the way counts.
bool UserCanExecute(const std::string& path, const Credentials& user);

// The program as `user` can run it: itself when the user can reach and
// execute it, else a copy (made once per program, removed at exit) in a
// directory of its own under TMPDIR or /tmp, for a build tree in a private
// home; empty when the user can't run that either.
std::string ProgramFor(const std::string& program, const Credentials& user);
// `options` with the program ProgramFor gives when they carry credentials
// (the program as given when there is none).
Options WithReachableProgram(const Options& options);

// In a freshly forked child: makes `in`, `out` and `err` its standard
// streams, applies the directory, environment, limits, credentials and
// closed descriptors of `options`, and executes the program (exit 126/127
// when that fails).
[[noreturn]] void ExecInChild(const Options& options, int in, int out, int err);

// A minimal environment for the tools: PATH, a UTF-8-free locale, plus `extra`.
std::vector<std::string> BaseEnvironment(const std::vector<std::string>& extra = {});

// No core file from this process or its children from now on: a run killed
// by SIGQUIT must leave nothing beside the files a test checks.
void NoCoreFiles();

}  // namespace ChildProcess
