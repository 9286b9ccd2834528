#include "terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "signal_chain.h"

namespace Terminal {
namespace {

constexpr int kInputFd = 0;
constexpr int kOutputFd = 1;

// Settings to put back, shared with the signal handler.
termios g_saved_settings{};
volatile sig_atomic_t g_raw_active = 0;

SignalChain::Chain terminating_signals = {{SIGINT, SIGTERM, SIGHUP, SIGQUIT}, 4, {}, {}};

// Puts the terminal back, then lets the signal do what it would have done
// without raw mode.
void RestoreAndReraise(int signal_number) {
  if (g_raw_active) tcsetattr(kInputFd, TCSANOW, &g_saved_settings);
  g_raw_active = 0;
  SignalChain::PassOn(terminating_signals, signal_number);
}

void InstallSignalHandlers() { SignalChain::Install(terminating_signals, RestoreAndReraise); }
void RemoveSignalHandlers() { SignalChain::Remove(terminating_signals); }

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
  // Handlers first, so that no moment passes in raw mode without them.
  InstallSignalHandlers();
  g_raw_active = 1;
  // TCSADRAIN keeps keys typed ahead: they belong to this line.
  if (tcsetattr(kInputFd, TCSADRAIN, &settings) != 0) {
    g_raw_active = 0;
    RemoveSignalHandlers();
    return;
  }
  entered_ = true;
}

RawMode::~RawMode() {
  if (!entered_) return;
  // A signal handled meanwhile may have put the settings back already.
  if (g_raw_active) tcsetattr(kInputFd, TCSADRAIN, &g_saved_settings);
  g_raw_active = 0;
  RemoveSignalHandlers();
}

int ReadByte() {
  InputBuffer& in = g_input;
  while (in.next == in.end) {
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
  return in.bytes[in.next++];
}

void DiscardTypedAhead() {
  g_input.next = g_input.end = 0;
  if (InputIsTerminal()) tcflush(kInputFd, TCIFLUSH);
}

void ReadKey() {
  ReadByte();
  DiscardTypedAhead();
}

int Columns() {
  winsize size{};
  if (ioctl(kOutputFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

}  // namespace Terminal
