#include "console_output.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "console_device.h"
#include "console_encoding.h"

namespace ConsoleOutput {
namespace {

using ConsoleEncoding::kLineEndCp437;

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
  ConsoleEncoding::Buffer<8192> pending;
};
OutputState state;

// The bulletin's copy; not the exit-time flush's business.
bool copying = false;
std::string copy;
ColourCodes::Mode copy_colour = ColourCodes::Mode::kNone;

// After the first failure nothing more is written: a report with a hole in
// it is no better than a cut one. A reader that went away (`| head`) is no
// failure: what it didn't want is simply not sent.
void FlushBuffer() {
  const std::size_t used = state.pending.used;
  state.pending.used = 0;
  if (state.stopped || used == 0 || state.settings.quiet) return;
  const int error = ConsoleDevice::WriteAll(state.settings.handle, state.pending.bytes, used);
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
  Adopt(DetectSettings(std::nullopt, ConsoleDevice::LocaleUsesUtf8()));
}

void Append(std::string_view bytes) { ConsoleEncoding::Append(state.pending, bytes, FlushBuffer); }

void WarnUnknownCharset(std::string_view value, Charset fallback) {
  std::string message = SettingWarning(kCharsetVariable, value, "is not a known character set (use utf-8 or cp437)",
                                       ConsoleEncoding::CharsetName(fallback)) +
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

Settings DetectSettings(const std::optional<std::string>& charset_setting, bool utf8_locale) {
  Settings settings;
  settings.handle = ConsoleDevice::StandardOutput();
  settings.terminal = ConsoleDevice::IsTerminal(settings.handle);
  const std::string_view value = charset_setting ? std::string_view(*charset_setting) : std::string_view();
  if (const std::optional<Charset> named = ConsoleEncoding::CharsetNamed(value)) {
    settings.charset = *named;
  } else {
    // Unset or empty: the locale decides.
    settings.charset = utf8_locale ? Charset::kUtf8 : Charset::kCp437;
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

void UseColour(bool wanted) {
  EnsureConfigured();
  Settings settings = state.settings;
  const bool shown = wanted && settings.terminal && ConsoleDevice::ShowsColour(settings.handle);
  settings.colour = shown ? ColourCodes::Mode::kAnsi : ColourCodes::Mode::kNone;
  Configure(settings);
}

// The codes are ASCII, the same bytes in either character set.
void WriteTint(ColourCodes::Tint tint) {
  EnsureConfigured();
  if (copying) copy.append(ColourCodes::StartCode(copy_colour, tint));
  Append(ColourCodes::StartCode(state.settings.colour, tint));
}

void WriteTintEnd() {
  EnsureConfigured();
  if (copying) copy.append(ColourCodes::ResetCode(copy_colour));
  Append(ColourCodes::ResetCode(state.settings.colour));
}

void WriteText(std::string_view cp437_text) {
  EnsureConfigured();
  // No text may start a sequence in the bulletin: only the tints do.
  if (copying) ColourCodes::AppendWithoutEscape(copy, cp437_text);
  ConsoleEncoding::AppendText(state.pending, cp437_text, state.settings.charset, FlushBuffer);
}

void WriteLineEnd() {
  EnsureConfigured();
  if (copying) copy.append(kLineEndCp437);
  Append(ConsoleEncoding::LineEnd(state.settings.charset));
  if (state.settings.terminal) FlushBuffer();
}

void WriteClearScreen() {
  EnsureConfigured();
  if (state.settings.terminal) Append(ConsoleEncoding::kClearScreen);
}

// The bell answers a key the operator just typed, so it goes out at once.
void WriteBell() {
  EnsureConfigured();
  Append(ConsoleEncoding::kBell);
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
  ConsoleEncoding::Buffer<1024> line;
  auto flush = [&line] {
    ConsoleDevice::WriteAll(ConsoleDevice::StandardError(), line.bytes, line.used);
    line.used = 0;
  };
  ConsoleEncoding::AppendText(line, cp437_text, state.settings.charset, flush);
  ConsoleEncoding::Append(line, "\n", flush);
  flush();
}

void Flush() {
  EnsureConfigured();
  FlushBuffer();
}

void StartCopy(ColourCodes::Mode colour) {
  copy.clear();
  copy_colour = colour;
  copying = true;
}

std::string TakeCopy() {
  copying = false;
  const std::string_view reset = ColourCodes::ResetCode(copy_colour);
  if (!reset.empty()) {
    const bool ended = std::string_view(copy).ends_with(kLineEndCp437);
    copy.insert(ended ? copy.size() - kLineEndCp437.size() : copy.size(), reset);
  }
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
