/*
 * Runs a child with its output in files and turns its end into an Outcome. Start forks and hands
 * back a Running; Finish reaps that child and removes the files the run made, so it must be called
 * once for each Start. WaitUntilStopped may come between, and when it finds the child ended it
 * leaves the status in the Running, so that Finish doesn't wait for a process already reaped.
 */
#include "fault_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

#include "test_files.h"

namespace FaultProcess {
namespace {

double Seconds(const timeval& time) { return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6; }

}  // namespace

Running Start(const ChildProcess::Options& options, const std::string& output_stem) {
  Running running{-1, output_stem + ".out", output_stem + ".err"};
  if (!options.output_file.empty()) {
    running.out_path = options.output_file;
    // The caller's file is opened below without O_CREAT or O_TRUNC: it must exist already and
    // keeps its content, and Finish neither reads nor removes it.
    running.own_output = false;
  }
  std::string in_path = "/dev/null";
  if (!options.input.empty()) {
    in_path = output_stem + ".in";
    TestFiles::WriteFile(in_path, options.input);
  }
  // Opened here, so that they exist however early the child is killed.
  int in = open(in_path.c_str(), O_RDONLY | O_CLOEXEC);
  int out = running.own_output ? open(running.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)
                               : open(running.out_path.c_str(), O_WRONLY | O_CLOEXEC);
  int err = open(running.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (in < 0 || out < 0 || err < 0) throw std::runtime_error("can't open " + output_stem + ".in/.out/.err");
  // The open descriptor keeps the input readable after its name is gone.
  if (in_path != "/dev/null") unlink(in_path.c_str());
  const ChildProcess::Options reachable = ChildProcess::WithReachableProgram(options);
  running.pid = fork();
  if (running.pid == 0) ChildProcess::ExecInChild(reachable, in, out, err);
  close(in);
  close(out);
  close(err);
  if (running.pid < 0) throw std::runtime_error("fork failed");
  return running;
}

Outcome Finish(const Running& running) {
  int status = running.status;
  rusage usage{};
  // A child already reaped skips the wait, which leaves usage zero, so memory and processor time
  // are then reported as 0.
  while (!running.ended && wait4(running.pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) throw std::runtime_error("wait4 failed");
  }
  Outcome outcome;
  if (WIFEXITED(status)) outcome.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  outcome.max_rss_kib = usage.ru_maxrss;
  outcome.cpu_seconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  if (running.own_output) {
    outcome.out = TestFiles::ReadFile(running.out_path);
    unlink(running.out_path.c_str());
  }
  outcome.err = TestFiles::ReadFile(running.err_path);
  unlink(running.err_path.c_str());
  return outcome;
}

bool WaitUntilStopped(Running& running) {
  int status = 0;
  // WUNTRACED makes a stop count as well as an end. In the second case this call has reaped the
  // child, so its status must be kept here.
  while (waitpid(running.pid, &status, WUNTRACED) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  if (WIFSTOPPED(status)) return true;
  running.ended = true;
  running.status = status;
  return false;
}

void Continue(const Running& running) { kill(running.pid, SIGCONT); }

Outcome Run(const ChildProcess::Options& options, const std::string& output_stem) {
  // Through the small helper, so that the peak is the program's alone.
  ChildProcess::Options measured = options;
  const std::string peak_path = output_stem + ".peak";
  measured.program = PEAK_MEMORY;
  // The helper gets the file for its figure first, then the program and that program's own
  // arguments.
  measured.arguments = {peak_path, options.program};
  measured.arguments.insert(measured.arguments.end(), options.arguments.begin(), options.arguments.end());
  Outcome outcome = Finish(Start(measured, output_stem));
  outcome.max_rss_kib = std::stol(TestFiles::ReadFile(peak_path));
  unlink(peak_path.c_str());
  return outcome;
}

Outcome RunAndKill(const ChildProcess::Options& options, const std::string& output_stem,
                   std::chrono::microseconds delay) {
  Running running = Start(options, output_stem);
  timespec pause{static_cast<time_t>(delay.count() / 1000000), static_cast<long>(delay.count() % 1000000) * 1000};
  // An interrupting signal leaves the remaining time in pause, so the sleep goes on instead of
  // starting again.
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
  kill(running.pid, SIGKILL);  // harmless when it has exited: it is a zombie until reaped
  return Finish(running);
}

}  // namespace FaultProcess
