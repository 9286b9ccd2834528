#include "terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "cleanup_registry.h"
#include "cleanup_registry_posix.h"

namespace Terminal {
namespace {

constexpr int kInputFd = 0;
constexpr int kOutputFd = 1;

// Shared with the signal handlers. The settings are written only while no
// handler is in place.
termios g_saved_settings{};  // to put back
termios g_raw_settings{};
volatile sig_atomic_t g_raw_active = 0;   // a RawMode guard holds raw mode
volatile sig_atomic_t g_raw_applied = 0;  // and the terminal has its settings now
volatile sig_atomic_t g_resumed = 0;      // raw mode was put back after a stop

int g_cleanup_slot = -1;  // the restore, in the cleanup registry while raw mode is on

// Whether this process may set the terminal: it is in the foreground, or the
// terminal is not the one that controls its session.
bool SettingsAreOurs() {
  const pid_t foreground = tcgetpgrp(kInputFd);
  return foreground < 0 || foreground == getpgrp();
}

// The settings from before raw mode, if raw mode's are on. Async-signal-safe.
void PutBackSettings(int when) {
  if (g_raw_applied && SettingsAreOurs()) tcsetattr(kInputFd, when, &g_saved_settings);
  g_raw_applied = 0;
}

// A terminating signal's cleanup. Raw mode ends first, so that a resume
// meanwhile doesn't bring it back.
void EndRawModeForGood() {
  g_raw_active = 0;
  PutBackSettings(TCSANOW);
}

// --- Stop and resume ---------------------------------------------------------

struct sigaction g_stop_action {};  // the handler's own, to arm it again after a stop
struct sigaction g_stop_previous {};
struct sigaction g_continue_previous {};
bool g_stop_taken = false;  // false when SIGTSTP was found ignored: no stop then

// SIGTSTP: the terminal as before raw mode, then the stop its default action
// makes, which comes as soon as this handler returns.
void StopWithSettingsPutBack(int) {
  const int saved_errno = errno;
  PutBackSettings(TCSANOW);
  sigaction(SIGTSTP, &g_stop_previous, nullptr);
  raise(SIGTSTP);
  errno = saved_errno;
}

// SIGCONT: raw mode again, when it is still wanted and the terminal is ours.
void ResumeRawMode(int) {
  const int saved_errno = errno;
  if (g_raw_active) {
    if (g_stop_taken) sigaction(SIGTSTP, &g_stop_action, nullptr);
    if (SettingsAreOurs() && tcsetattr(kInputFd, TCSANOW, &g_raw_settings) == 0) {
      g_raw_applied = 1;
      g_resumed = 1;
    }
  }
  errno = saved_errno;
}

// Every signal a raw-mode handler acts on (the cleanup registry's, whose
// action ends raw mode, and the job-control ones); each of those handlers
// runs with all of them blocked.
sigset_t HandledSignals() { return CleanupRegistry::SignalSet({SIGTSTP, SIGCONT}); }

void InstallJobControlHandlers() {
  struct sigaction action {};
  action.sa_mask = HandledSignals();
  action.sa_handler = ResumeRawMode;
  sigaction(SIGCONT, &action, &g_continue_previous);
  sigaction(SIGTSTP, nullptr, &g_stop_previous);
  g_stop_taken = g_stop_previous.sa_handler != SIG_IGN;
  if (!g_stop_taken) return;
  action.sa_handler = StopWithSettingsPutBack;
  g_stop_action = action;
  sigaction(SIGTSTP, &g_stop_action, nullptr);
}

void RemoveJobControlHandlers() {
  if (g_stop_taken) sigaction(SIGTSTP, &g_stop_previous, nullptr);
  sigaction(SIGCONT, &g_continue_previous, nullptr);
}

void InstallSignalHandlers() {
  g_cleanup_slot = CleanupRegistry::Add(EndRawModeForGood);
  InstallJobControlHandlers();
}
void RemoveSignalHandlers() {
  RemoveJobControlHandlers();
  CleanupRegistry::Remove(g_cleanup_slot);
  g_cleanup_slot = -1;
}

bool TakeResumed() {
  if (!g_resumed) return false;
  g_resumed = 0;
  return true;
}

// Bytes read from standard input and not yet handed out.
struct InputBuffer {
  unsigned char bytes[4096];
  std::size_t next = 0;
  std::size_t end = 0;
  bool at_end = false;
};
InputBuffer g_input;

}  // namespace

bool InputIsTerminal() { return isatty(kInputFd) == 1; }
bool OutputIsTerminal() { return isatty(kOutputFd) == 1; }
bool IsInteractive() { return InputIsTerminal() && OutputIsTerminal(); }

RawMode::RawMode() {
  termios settings{};
  if (g_raw_active || !IsInteractive() || tcgetattr(kInputFd, &settings) != 0) return;
  g_saved_settings = settings;
  settings.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  g_raw_settings = settings;
  // Entering and leaving raw mode is one step for every handler.
  const CleanupRegistry::SignalsBlocked held({SIGTSTP, SIGCONT});
  InstallSignalHandlers();
  g_raw_active = 1;
  // TCSADRAIN keeps keys typed ahead: they belong to this line.
  if (tcsetattr(kInputFd, TCSADRAIN, &g_raw_settings) != 0) {
    g_raw_active = 0;
    RemoveSignalHandlers();
    return;
  }
  g_raw_applied = 1;
  entered_ = true;
}

RawMode::~RawMode() {
  if (!entered_) return;
  // Entering and leaving raw mode is one step for every handler.
  const CleanupRegistry::SignalsBlocked held({SIGTSTP, SIGCONT});
  g_raw_active = 0;
  g_resumed = 0;
  // A stop meanwhile may have put the settings back already.
  PutBackSettings(TCSADRAIN);
  RemoveSignalHandlers();
}

int ReadByte() {
  InputBuffer& in = g_input;
  for (;;) {
    if (TakeResumed()) return kResumed;
    if (in.next < in.end) return in.bytes[in.next++];
    if (in.at_end) return -1;
    ssize_t count = read(kInputFd, in.bytes, sizeof in.bytes);
    if (count < 0 && errno == EINTR) continue;
    // Another program may have left the descriptor non-blocking: no input
    // yet is not the end of it.
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready = {kInputFd, POLLIN, 0};
      if (poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
    }
    if (count <= 0) {
      in.at_end = true;
      return -1;
    }
    in.next = 0;
    in.end = static_cast<std::size_t>(count);
  }
}

void Suspend() { kill(0, SIGTSTP); }

void DiscardTypedAhead() {
  g_input.next = g_input.end = 0;
  if (InputIsTerminal()) tcflush(kInputFd, TCIFLUSH);
}

void ReadKey() {
  while (ReadByte() == kResumed) {
  }
  DiscardTypedAhead();
}

int Columns() {
  winsize size{};
  if (ioctl(kOutputFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

}  // namespace Terminal
