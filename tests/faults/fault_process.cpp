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

extern char** environ;

namespace FaultProcess {
namespace {

[[noreturn]] void ExecChild(const ChildProcess::Options& options, int out, int err) {
  int in = open("/dev/null", O_RDONLY);
  if (in < 0) _exit(125);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
  if (options.file_size_limit) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{*options.file_size_limit, *options.file_size_limit};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  std::vector<char*> argv{const_cast<char*>(options.program.c_str())};
  for (const auto& argument : options.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  if (options.environment) {
    for (const auto& entry : *options.environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
  }
  execve(options.program.c_str(), argv.data(), options.environment ? envp.data() : environ);
  _exit(127);
}

double Seconds(const timeval& time) { return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6; }

}  // namespace

Running Start(const ChildProcess::Options& options, const std::string& output_stem) {
  if (!options.input.empty()) throw std::logic_error("FaultProcess gives its children no input");
  Running running{-1, output_stem + ".out", output_stem + ".err"};
  // Opened here, so that they exist however early the child is killed.
  int out = open(running.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int err = open(running.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0 || err < 0) throw std::runtime_error("can't create " + output_stem + ".out/.err");
  running.pid = fork();
  if (running.pid == 0) ExecChild(options, out, err);
  close(out);
  close(err);
  if (running.pid < 0) throw std::runtime_error("fork failed");
  return running;
}

Outcome Finish(const Running& running) {
  int status = 0;
  rusage usage{};
  while (wait4(running.pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) throw std::runtime_error("wait4 failed");
  }
  Outcome outcome;
  if (WIFEXITED(status)) outcome.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  outcome.max_rss_kib = usage.ru_maxrss;
  outcome.cpu_seconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  outcome.out = TestFiles::ReadFile(running.out_path);
  outcome.err = TestFiles::ReadFile(running.err_path);
  unlink(running.out_path.c_str());
  unlink(running.err_path.c_str());
  return outcome;
}

Outcome Run(const ChildProcess::Options& options, const std::string& output_stem) {
  return Finish(Start(options, output_stem));
}

Outcome RunAndKill(const ChildProcess::Options& options, const std::string& output_stem,
                   std::chrono::microseconds delay) {
  Running running = Start(options, output_stem);
  timespec pause{static_cast<time_t>(delay.count() / 1000000), static_cast<long>(delay.count() % 1000000) * 1000};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
  kill(running.pid, SIGKILL);  // harmless when it has exited: it is a zombie until reaped
  return Finish(running);
}

}  // namespace FaultProcess
