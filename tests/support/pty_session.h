// Runs a built binary on a pseudo-terminal, the way an operator at a
// terminal runs it: keys are sent to it, everything it shows is collected,
// and the terminal's settings can be read before, during and after the run.
// Either standard stream can instead be a pipe, to try a redirected run with
// the other one still on the terminal.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace PtySession {

struct Options {
  std::string program;
  std::vector<std::string> arguments;  // without the program name
  std::string directory;               // empty: the current one
  std::vector<std::string> environment;  // the whole environment
  unsigned short columns = 80;
  unsigned short rows = 24;
  std::optional<std::string> piped_input;  // standard input from a pipe fed this
  bool pipe_output = false;                // standard output to a pipe (piped_output)
  // In a process group of its own in this process's session, as a shell
  // with job control starts a job, so that a stop signal stops it (a group
  // of a session of its own would be orphaned, and Linux doesn't stop
  // those). The pseudo-terminal is then not its controlling terminal.
  bool own_process_group = false;
};

using Timeout = std::chrono::milliseconds;
inline constexpr Timeout kPatience{15000};

struct Session {
  explicit Session(const Options& options);
  ~Session();  // a child still running is killed
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void Send(std::string_view keys);
  // Waits until `text` is shown after everything matched before; the next
  // wait starts after it. False when it doesn't come in time.
  bool WaitFor(std::string_view text, Timeout timeout = kPatience);
  // Waits for the child to end and collects the rest of its output.
  bool WaitForExit(Timeout timeout = kPatience);
  // Waits until the child has stopped; false when it doesn't, or ends.
  bool WaitForStop(Timeout timeout = kPatience);
  void Signal(int number);  // sends the child a signal
  // Whether the child is still running (it may end meanwhile).
  bool Running();
  // The terminal's settings as the child leaves them.
  termios Settings() const;

  std::string output;         // all the terminal has shown
  std::string piped_output;   // with pipe_output
  std::size_t matched = 0;    // where the next WaitFor looks
  termios initial{};          // the settings the child started with
  int exit_status = -1;       // -1 until it exited normally
  int signal = 0;             // the signal that ended it, if any

 private:
  void ReadAvailable(int wait_ms);
  bool Reap(bool block);
  void Record(int status);
  pid_t pid_ = -1;
  int master_ = -1;
  int slave_ = -1;  // kept open so the settings stay readable after exit
  int output_pipe_ = -1;
};

// Same settings as far as a program can change them.
bool SameSettings(const termios& a, const termios& b);

}  // namespace PtySession
