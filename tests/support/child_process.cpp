/*
 * Forks and executes programs for tests, in two ways that meet in ExecInChild. Run connects the
 * child by pipes, pumps them until both outputs end, then reaps it. Start connects it to files and
 * returns at once; Finish reaps it later and reads those files back, and RunMeasured and
 * RunAndKill are built on this pair. Both ways pass the options through WithReachableProgram
 * before the fork, so that a copy of the program is made in the parent. A Running is good for one
 * Finish, which reaps the child and removes its files.
 */
#include "child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>

extern char** environ;

#include "emulator.h"
#include "test_files.h"

namespace ChildProcess {
namespace {

// Close-on-exec keeps the parent's ends out of the executed program: one that held the write end
// of its own input would never see end of file there. The copies that dup2 makes in ExecInChild
// don't carry the flag.
void Pipe(int fds[2]) {
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

// Feeds the input and drains both outputs without deadlocking on full pipes.
void Pump(const std::string& input, int in_fd, int out_fd, int err_fd, Result& result) {
  std::size_t written = 0;
  // Closing at once gives a child without input an immediate end of file.
  if (input.empty()) {
    close(in_fd);
    in_fd = -1;
  }
  // Ends when both outputs are at end of file, not when the child exits: a process that inherited
  // them from the child keeps the loop going.
  while (out_fd >= 0 || err_fd >= 0) {
    // poll skips negative descriptors and reports no events for them, so closed ends can keep
    // their places in the array.
    pollfd fds[3] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}, {in_fd, POLLOUT, 0}};
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
      int& fd = i == 0 ? out_fd : err_fd;
      // Any event counts, not just POLLIN: a writer that has gone may show only as POLLHUP, and
      // the read then returns 0.
      if (fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = read(fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fd);
        fd = -1;
      }
    }
    if (in_fd >= 0 && fds[2].revents != 0) {
      ssize_t n = write(in_fd, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      // An error such as EPIPE, from a child that closed its input, counts as everything written,
      // so that the end is closed below.
      if (n < 0 && errno != EINTR && errno != EAGAIN) written = input.size();
      if (written == input.size()) {
        close(in_fd);
        in_fd = -1;
      }
    }
  }
  if (in_fd >= 0) close(in_fd);
}

// The order matters: once the user id is given up, the process may no longer change its groups.
// Real, effective and saved ids all change, so there is no way back; call it only in a forked
// child.
bool BecomeUser(const Credentials& user) {
  return setgroups(user.groups.size(), user.groups.data()) == 0 && setresgid(user.gid, user.gid, user.gid) == 0 &&
         setresuid(user.uid, user.uid, user.uid) == 0;
}

// Copies of programs for other users, by the program they copy; their
// directories go at the end of the test run.
struct ProgramCopies {
  std::map<std::string, std::string> by_program;
  std::vector<std::string> directories;
  ~ProgramCopies() {
    std::error_code ignored;
    for (const std::string& directory : directories) std::filesystem::remove_all(directory, ignored);
  }
};

std::string CopyForOthers(const std::string& program, ProgramCopies& copies) {
  const char* base = std::getenv("TMPDIR");
  std::string directory = std::string(base && *base ? base : "/tmp") + "/xfrate-tools-XXXXXX";
  if (mkdtemp(directory.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  // Recorded before the copy is made, so that the directory is removed even when copying throws.
  copies.directories.push_back(directory);
  const std::filesystem::path copy = std::filesystem::path(directory) / std::filesystem::path(program).filename();
  std::filesystem::copy_file(program, copy);
  using std::filesystem::perms;
  // mkdtemp makes the directory for its owner alone; other users need to search it to reach the
  // copy.
  std::filesystem::permissions(
      directory, perms::owner_all | perms::group_read | perms::group_exec | perms::others_read | perms::others_exec);
  std::filesystem::permissions(
      copy, perms::owner_all | perms::group_read | perms::group_exec | perms::others_read | perms::others_exec);
  return copy.string();
}

}  // namespace

bool UserCanExecute(const std::string& program, const Credentials& user) {
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  // access checks with the real ids, which BecomeUser has set as well. _exit skips static
  // destructors: that of ProgramCopies, run in this forked child, would remove directories that
  // the parent still uses.
  if (pid == 0) _exit(BecomeUser(user) && access(program.c_str(), X_OK) == 0 ? 0 : 1);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string ProgramFor(const std::string& program, const Credentials& user) {
  if (UserCanExecute(program, user)) return program;
  static ProgramCopies copies;
  auto [entry, made] = copies.by_program.try_emplace(program);
  // Made for the first user who needs it; others later share the same copy, which is open to all.
  if (made) entry->second = CopyForOthers(program, copies);
  // Asked again, because the copy can be out of reach too, for instance with TMPDIR inside a
  // private directory.
  return UserCanExecute(entry->second, user) ? entry->second : std::string();
}

Options WithReachableProgram(const Options& options) {
  Options reachable = options;
  if (options.credentials) {
    if (std::string program = ProgramFor(options.program, *options.credentials); !program.empty()) {
      reachable.program = std::move(program);
    }
  }
  return reachable;
}

[[noreturn]] void ExecInChild(const Options& options, int in_fd, int out_fd, int err_fd) {
  // Everything that allocates comes first: under RLIMIT_AS the forked copy
  // of a test process may not get any more memory.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(options.program.c_str()));
  for (const auto& argument : options.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const std::vector<char*> emulated = Emulator::Behind(argv);
  std::vector<char*> envp;
  if (options.environment) {
    for (const auto& entry : *options.environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
  }
  dup2(in_fd, 0);
  dup2(out_fd, 1);
  dup2(err_fd, 2);
  // Entered before the user changes, so with the test process's own rights. A relative program
  // path is resolved against this directory from here on.
  if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
  if (options.file_size_limit) {
    // An ignored signal stays ignored across execve, so the program sees its write fail with EFBIG
    // instead of being killed.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{*options.file_size_limit, *options.file_size_limit};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (options.credentials && !BecomeUser(*options.credentials)) _exit(126);
  // After the dup2 calls, which would open these numbers again.
  for (int fd : options.closed_descriptors) close(fd);
  if (options.address_space_limit) {
    rlimit limit{*options.address_space_limit, *options.address_space_limit};
    setrlimit(RLIMIT_AS, &limit);
  }
  char** const environment = options.environment ? envp.data() : environ;
  execve(options.program.c_str(), argv.data(), environment);
  // A target's program in a cross build's test run.
  if (errno == ENOEXEC && !emulated.empty()) execve(emulated[0], emulated.data(), environment);
  // Reached only when execve has failed; _exit leaves the stdio buffers copied from the parent
  // unflushed.
  _exit(127);
}

Result Run(const Options& given) {
  const Options options = WithReachableProgram(given);
  int in[2], out[2], err[2];
  Pipe(in);
  Pipe(out);
  Pipe(err);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) ExecInChild(options, in[0], out[1], err[1]);
  // The parent's copies of the child's ends have to go before pumping: with out[1] or err[1] still
  // open here, Pump would never see end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // A child that stops reading early must not kill the test with SIGPIPE.
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  // Set only after the fork, so that the program doesn't inherit the ignored signal.
  sigaction(SIGPIPE, &ignore, &previous);
  Result result;
  Pump(options.input, in[1], out[0], err[0], result);
  sigaction(SIGPIPE, &previous, nullptr);
  int status = 0;
  // Reaped only after pumping: a child blocked on a full pipe would never exit.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

std::vector<std::string> BaseEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "LANG=C", "LC_ALL=C"};
  environment.insert(environment.end(), extra.begin(), extra.end());
  return environment;
}

void NoCoreFiles() {
  rlimit limit{};
  getrlimit(RLIMIT_CORE, &limit);
  // Only the soft limit drops, which needs no privilege; children inherit it through fork and
  // execve.
  limit.rlim_cur = 0;
  setrlimit(RLIMIT_CORE, &limit);
}

namespace {

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

}  // namespace

Running Start(const Options& options, const std::string& output_stem) {
  Running running{-1, output_stem + ".out", output_stem + ".err"};
  if (!options.output_file.empty()) {
    running.out_path = options.output_file;
    // Keeps Finish from reading or removing a file that isn't the run's own.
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
  // The open descriptor still reads the content, so no .in file is left behind, however the child
  // ends.
  if (in_path != "/dev/null") unlink(in_path.c_str());
  const Options reachable = WithReachableProgram(options);
  running.pid = fork();
  if (running.pid == 0) ExecInChild(reachable, in, out, err);
  close(in);
  close(out);
  close(err);
  // Checked after the closes, so that a failed fork leaks no descriptors.
  if (running.pid < 0) throw std::runtime_error("fork failed");
  return running;
}

Result Finish(const Running& running) {
  int status = running.status;
  rusage usage{};
  // A child that WaitUntilStopped has reaped isn't waited for again: its saved status is used, and
  // the resource figures stay 0. A stopped child doesn't end this wait, so Continue has to come
  // first.
  while (!running.ended && wait4(running.pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) throw std::runtime_error("wait4 failed");
  }
  Result result;
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.max_rss_kib = usage.ru_maxrss;
  result.cpu_seconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  if (running.own_output) {
    result.out = TestFiles::ReadFile(running.out_path);
    unlink(running.out_path.c_str());
  }
  result.err = TestFiles::ReadFile(running.err_path);
  unlink(running.err_path.c_str());
  return result;
}

bool WaitUntilStopped(Running& running) {
  int status = 0;
  while (waitpid(running.pid, &status, WUNTRACED) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  if (WIFSTOPPED(status)) return true;
  // The process id is free for reuse now, so Continue must not follow a false result.
  running.ended = true;
  running.status = status;
  return false;
}

void Continue(const Running& running) { kill(running.pid, SIGCONT); }

Result RunMeasured(const Options& options, const std::string& output_stem) {
  if (Emulator::Active()) {
    Result result = Finish(Start(options, output_stem));
    result.max_rss_kib = 0;
    return result;
  }
  // Through the small helper, so that the peak is the program's alone.
  Options measured = options;
  const std::string peak_path = output_stem + ".peak";
  measured.program = PEAK_MEMORY;
  // The helper gets the file for its figure first, then the real program and its arguments.
  measured.arguments = {peak_path, options.program};
  measured.arguments.insert(measured.arguments.end(), options.arguments.begin(), options.arguments.end());
  Result result = Finish(Start(measured, output_stem));
  // Replaces the figure from Finish, which is for the helper process; stol throws if the file
  // doesn't start with a number.
  result.max_rss_kib = std::stol(TestFiles::ReadFile(peak_path));
  unlink(peak_path.c_str());
  return result;
}

bool MeasuresPeakMemory() {
  if (!Emulator::Active()) return true;
  std::printf("peak memory not checked: %s\n", std::string(Emulator::kMemoryIsTheEmulators).c_str());
  return false;
}

Result RunAndKill(const Options& options, const std::string& output_stem, std::chrono::microseconds delay) {
  Running running = Start(options, output_stem);
  // Splits microseconds into seconds and nanoseconds: 1500000 gives 1 and 500000000. The delay
  // runs from the fork, so a very short one can end the child before it has executed the program.
  timespec pause{static_cast<time_t>(delay.count() / 1000000), static_cast<long>(delay.count() % 1000000) * 1000};
  // nanosleep writes the time left back into pause, so an interrupted sleep goes on with the rest.
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
  kill(running.pid, SIGKILL);  // harmless when it has exited: it is a zombie until reaped
  return Finish(running);
}

}  // namespace ChildProcess
