/*
 * Forks a program onto the slave side of a new pseudo-terminal and plays the operator on the
 * master side. No thread reads in the background: output is gathered in ReadAvailable, which the
 * waits call between their checks, so a child that fills the terminal's buffer gets on again once
 * a test waits. A positive pid_ means a child not yet reaped; Record sets it to -1, and kill and
 * waitpid are reached only while it is positive, so a number the system has given to another
 * process is not hit.
 */
#include "pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "emulator.h"

namespace PtySession {
namespace {

// Runs in the forked child and ends in execve or _exit: 126 when the directory can't be entered,
// 127 when nothing could be executed. _exit skips the exit handlers and stdio buffers copied from
// the test runner.
[[noreturn]] void ExecChild(const Options& options, int slave, int input_fd, int output_fd) {
  if (options.own_process_group) {
    setpgid(0, 0);
  } else {
    // TIOCSCTTY needs a session leader without a controlling terminal, which setsid makes of the
    // child.
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
  }
  // A negative descriptor means no pipe was asked for. The copies dup2 makes lack close-on-exec,
  // so 0, 1 and 2 outlive execve while the originals close.
  dup2(input_fd >= 0 ? input_fd : slave, 0);
  dup2(output_fd >= 0 ? output_fd : slave, 1);
  dup2(slave, 2);
  if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(options.program.c_str()));
  for (const auto& argument : options.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& entry : options.environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  const std::vector<char*> emulated = Emulator::Behind(argv);
  // The test runner may ignore or block signals; the tool must see them fresh.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // execve resets caught signals by itself but passes ignored ones on.
  for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGTSTP, SIGCONT, SIGTTIN, SIGTTOU}) {
    ::signal(number, SIG_DFL);
  }
  execve(options.program.c_str(), argv.data(), envp.data());
  // A target's program in a cross build's test run.
  if (errno == ENOEXEC && !emulated.empty()) execve(emulated[0], emulated.data(), envp.data());
  _exit(127);
}

// Without close-on-exec the program would hold a write end of its own input pipe and wait for an
// end of input that can't come.
void MakePipe(int fds[2]) {
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

}  // namespace

Session::Session(const Options& options) {
  winsize size{};
  size.ws_col = options.columns;
  size.ws_row = options.rows;
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  // Read before the fork, so the child can't have changed anything yet.
  tcgetattr(slave_, &initial);
  int input_fds[2] = {-1, -1};
  int output_fds[2] = {-1, -1};
  if (options.piped_input) MakePipe(input_fds);
  if (options.pipe_output) MakePipe(output_fds);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) ExecChild(options, slave_, input_fds[0], output_fds[1]);
  if (options.own_process_group) setpgid(pid_, pid_);  // whichever of the two comes first
  if (options.piped_input) {
    close(input_fds[0]);
    // Small answers fit in the pipe at once.
    ssize_t written = write(input_fds[1], options.piped_input->data(), options.piped_input->size());
    (void)written;
    // This gives the child its end of input after the answers.
    close(input_fds[1]);
  }
  if (options.pipe_output) {
    // While this copy of the write end is open, reading the pipe can't report its end, and
    // WaitForExit would run to its deadline.
    close(output_fds[1]);
    output_pipe_ = output_fds[0];
  }
}

Session::~Session() {
  // Running reaps a child that has already ended; one that hasn't is killed and waited for, so no
  // zombie stays.
  if (pid_ > 0 && Running()) {
    kill(pid_, SIGKILL);
    Reap(true);
  }
  for (int fd : {master_, slave_, output_pipe_}) {
    if (fd >= 0) close(fd);
  }
}

void Session::Send(std::string_view keys) {
  while (!keys.empty()) {
    // A terminal may take part of the keys; the loop sends the rest.
    ssize_t written = write(master_, keys.data(), keys.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw std::runtime_error("writing to the terminal failed");
    keys.remove_prefix(static_cast<std::size_t>(written));
  }
}

void Session::ReadAvailable(int wait_ms) {
  // poll passes over a negative descriptor, so a missing or closed output pipe needs no case of
  // its own.
  pollfd fds[2] = {{master_, POLLIN, 0}, {output_pipe_, POLLIN, 0}};
  if (poll(fds, 2, wait_ms) <= 0) return;
  char buffer[4096];
  if (fds[0].revents & POLLIN) {
    ssize_t count = read(master_, buffer, sizeof buffer);
    if (count > 0) output.append(buffer, static_cast<std::size_t>(count));
  }
  // A hang-up without data reads as 0 bytes, which closes the pipe and marks it finished with -1.
  if (output_pipe_ >= 0 && (fds[1].revents & (POLLIN | POLLHUP))) {
    ssize_t count = read(output_pipe_, buffer, sizeof buffer);
    if (count > 0) {
      piped_output.append(buffer, static_cast<std::size_t>(count));
    } else {
      close(output_pipe_);
      output_pipe_ = -1;
    }
  }
}

bool Session::WaitFor(std::string_view text, Timeout timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Searching again from `matched` finds a text that came split over two reads. With "Go? Go? "
    // shown, two waits for "Go? " leave `matched` at 4, then 8; a wait that fails leaves it alone.
    std::size_t found = output.find(text, matched);
    if (found != std::string::npos) {
      matched = found + text.size();
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    ReadAvailable(20);
  }
}

bool Session::Reap(bool block) {
  int status = 0;
  pid_t done = waitpid(pid_, &status, block ? 0 : WNOHANG);
  if (done != pid_) return false;
  Record(status);
  return true;
}

void Session::Record(int status) {
  // An exit with 3 gives exit_status 3 and signal 0; a SIGKILL leaves exit_status at -1 and sets
  // signal to 9.
  pid_ = -1;
  if (WIFEXITED(status)) exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) signal = WTERMSIG(status);
}

bool Session::WaitForStop(Timeout timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (pid_ > 0) {
    int status = 0;
    if (waitpid(pid_, &status, WUNTRACED | WNOHANG) == pid_) {
      if (WIFSTOPPED(status)) return true;
      // This waitpid has used up the child's end, so it must be recorded here.
      Record(status);
      return false;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    ReadAvailable(20);
  }
  return false;
}

void Session::Signal(int number) {
  if (pid_ > 0) kill(pid_, number);
}

// Asking has an effect: a child found ended is reaped, and its status recorded.
bool Session::Running() { return pid_ > 0 && !Reap(false); }

bool Session::WaitForExit(Timeout timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (Running()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    ReadAvailable(20);
  }
  // What the child wrote just before it ended.
  std::size_t before;
  // Goes on while a round brings something or the pipe is open, within the deadline.
  do {
    before = output.size() + piped_output.size();
    ReadAvailable(50);
  } while ((output.size() + piped_output.size() != before || output_pipe_ >= 0) &&
           std::chrono::steady_clock::now() < deadline);
  return true;
}

termios Session::Settings() const {
  termios settings{};
  tcgetattr(slave_, &settings);
  return settings;
}

// Of the control characters only these three count; a changed VEOF goes unnoticed.
bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME] && a.c_cc[VINTR] == b.c_cc[VINTR];
}

}  // namespace PtySession
