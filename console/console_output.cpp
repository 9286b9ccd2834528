#include "console_output.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "console_device.h"
#include "cp437.h"

namespace ConsoleOutput {
namespace {

// Every control sequence the tools send to a terminal.
constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";  // cursor home, erase display
constexpr std::string_view kBell = "\a";
constexpr std::string_view kLineEndUtf8 = "\n";
constexpr std::string_view kLineEndCp437 = "\r\n";

constexpr const char* kCharsetVariable = "XFRATE_CHARSET";

// Plain data only, so that the exit-time flush finds it intact whatever the
// order of static destruction.
struct OutputState {
  Settings settings;
  bool configured = false;
  bool flush_at_exit_registered = false;
  // Standard output takes nothing more: it failed (`error`, the first
  // failure's system error code), its reader went away, or it was closed by Finish.
  bool stopped = false;
  int error = 0;
  std::size_t used = 0;
  char buffer[8192];
};
OutputState state;

// The bulletin's copy; not the exit-time flush's business.
bool copying = false;
std::string copy;

// After the first failure nothing more is written: a report with a hole in
// it is no better than a cut one. A reader that went away (`| head`) is no
// failure: what it didn't want is simply not sent.
void FlushBuffer() {
  const std::size_t used = state.used;
  state.used = 0;
  if (state.stopped || used == 0 || state.settings.quiet) return;
  const int error = ConsoleDevice::WriteAll(state.settings.handle, state.buffer, used);
  if (error == 0) return;
  state.stopped = true;
  if (!ConsoleDevice::ReaderWentAway(error)) state.error = error;
}

void FlushAtExit() { FlushBuffer(); }

// Once, so that a tool returning from main or calling exit() loses nothing.
void RegisterFlushAtExit() {
  if (state.flush_at_exit_registered) return;
  state.flush_at_exit_registered = true;
  std::atexit(FlushAtExit);
}

void Adopt(const Settings& settings) {
  state.settings = settings;
  state.configured = true;
  ConsoleDevice::UseTextCharset(settings.charset == Charset::kUtf8);
}

void EnsureConfigured() {
  RegisterFlushAtExit();
  if (state.configured) return;
  Adopt(DetectSettings(std::nullopt));
}

void Append(std::string_view bytes) {
  while (!bytes.empty()) {
    if (state.used == sizeof state.buffer) FlushBuffer();
    std::size_t room = sizeof state.buffer - state.used;
    std::size_t n = bytes.size() < room ? bytes.size() : room;
    std::memcpy(state.buffer + state.used, bytes.data(), n);
    state.used += n;
    bytes.remove_prefix(n);
  }
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// `name` is lower case.
bool NameIs(std::string_view value, std::string_view name) {
  if (value.size() != name.size()) return false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (AsciiLower(value[i]) != name[i]) return false;
  }
  return true;
}

Charset CharsetFromLocale() { return ConsoleDevice::LocaleUsesUtf8() ? Charset::kUtf8 : Charset::kCp437; }

const char* CharsetName(Charset charset) { return charset == Charset::kUtf8 ? "utf-8" : "cp437"; }

void WarnUnknownCharset(std::string_view value, Charset fallback) {
  std::string message = SettingWarning(kCharsetVariable, value, "is not a known character set (use utf-8 or cp437)",
                                       CharsetName(fallback)) +
                        "\n";
  // Standard error: nowhere to report its failure.
  ConsoleDevice::WriteAll(ConsoleDevice::StandardError(), message.data(), message.size());
}

}  // namespace

std::string SettingWarning(std::string_view variable, std::string_view value, std::string_view complaint,
                           std::string_view used_instead) {
  // The value is shown tamed: no control bytes to the terminal, no screenful.
  std::string shown;
  for (char c : value.substr(0, 40)) shown += c >= 0x20 && c < 0x7F ? c : '?';
  if (value.size() > 40) shown += "...";
  // Like every note of the tools on standard error, it starts with the
  // tool's name.
  return std::string(ConsoleDevice::ProgramName()) + ": " + std::string(variable) + "=\"" + shown + "\" " +
         std::string(complaint) + "; using " + std::string(used_instead);
}

Settings DetectSettings(const std::optional<std::string>& charset_setting) {
  Settings settings;
  settings.handle = ConsoleDevice::StandardOutput();
  settings.terminal = ConsoleDevice::IsTerminal(settings.handle);
  const std::string_view value = charset_setting ? std::string_view(*charset_setting) : std::string_view();
  if (NameIs(value, "utf-8") || NameIs(value, "utf8")) {
    settings.charset = Charset::kUtf8;
  } else if (NameIs(value, "cp437")) {
    settings.charset = Charset::kCp437;
  } else {
    // Unset or empty: the locale decides.
    settings.charset = CharsetFromLocale();
    if (!value.empty()) WarnUnknownCharset(value, settings.charset);
  }
  return settings;
}

void Configure(const Settings& settings) {
  RegisterFlushAtExit();
  FlushBuffer();
  Adopt(settings);
}

const Settings& Current() {
  EnsureConfigured();
  return state.settings;
}

void WriteText(std::string_view cp437_text) {
  EnsureConfigured();
  if (copying) copy.append(cp437_text);
  if (state.settings.charset == Charset::kCp437) {
    Append(cp437_text);
    return;
  }
  for (char c : cp437_text) {
    std::string_view form = Cp437::ToUtf8(static_cast<unsigned char>(c));
    if (sizeof state.buffer - state.used < form.size()) FlushBuffer();
    std::memcpy(state.buffer + state.used, form.data(), form.size());
    state.used += form.size();
  }
}

void WriteLineEnd() {
  EnsureConfigured();
  if (copying) copy.append(kLineEndCp437);
  Append(state.settings.charset == Charset::kUtf8 ? kLineEndUtf8 : kLineEndCp437);
  if (state.settings.terminal) FlushBuffer();
}

void WriteClearScreen() {
  EnsureConfigured();
  if (state.settings.terminal) Append(kClearScreen);
}

// The bell answers a key the operator just typed, so it goes out at once.
void WriteBell() {
  EnsureConfigured();
  Append(kBell);
  FlushBuffer();
}

void WriteRaw(std::string_view bytes) {
  EnsureConfigured();
  Append(bytes);
  FlushBuffer();
}

// Without allocating: this also reports that memory ran out.
void WriteErrorLine(std::string_view cp437_text) {
  EnsureConfigured();
  FlushBuffer();
  char line[1024];
  std::size_t used = 0;
  auto put = [&](std::string_view bytes) {
    if (sizeof line - used < bytes.size()) {
      ConsoleDevice::WriteAll(ConsoleDevice::StandardError(), line, used);
      used = 0;
    }
    std::memcpy(line + used, bytes.data(), bytes.size());
    used += bytes.size();
  };
  for (char c : cp437_text) {
    put(state.settings.charset == Charset::kUtf8 ? Cp437::ToUtf8(static_cast<unsigned char>(c))
                                                 : std::string_view(&c, 1));
  }
  put("\n");
  ConsoleDevice::WriteAll(ConsoleDevice::StandardError(), line, used);
}

void Flush() {
  EnsureConfigured();
  FlushBuffer();
}

void StartCopy() {
  copy.clear();
  copying = true;
}

std::string TakeCopy() {
  copying = false;
  return std::move(copy);
}

bool FailureNeedsErrorLine() {
  if (Current().quiet) return true;
  if (state.settings.terminal) return false;
  return !ConsoleDevice::SameFile(state.settings.handle, ConsoleDevice::StandardError());
}

bool ErrorIsTerminal() { return ConsoleDevice::IsTerminal(ConsoleDevice::StandardError()); }

int Finish() {
  EnsureConfigured();
  FlushBuffer();
  if (!state.stopped) {
    state.stopped = true;
    // A file system may report a failed write only at the close (NFS).
    if (const int error = ConsoleDevice::Close(state.settings.handle); error != 0) state.error = error;
  }
  return state.error;
}

}  // namespace ConsoleOutput
