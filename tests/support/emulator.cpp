/*
 * Keeps the emulator command fixed at build time and puts it in front of whatever has to run
 * through it. Command is the one source that the other functions read, so without
 * XFRATE_TEST_EMULATOR they add nothing.
 */
#include "emulator.h"

#include <gtest/gtest.h>

namespace Emulator {

const std::vector<std::string>& Command() {
#ifdef XFRATE_TEST_EMULATOR
  static const std::vector<std::string> command = {XFRATE_TEST_EMULATOR};
#else
  static const std::vector<std::string> command;
#endif
  return command;
}

bool Active() { return !Command().empty(); }

std::vector<char*> Behind(const std::vector<char*>& argv) {
  std::vector<char*> emulated;
  if (!Active()) return emulated;
  for (const std::string& word : Command()) emulated.push_back(const_cast<char*>(word.c_str()));
  // Brings the closing null of argv along, so the result is ready for execve.
  emulated.insert(emulated.end(), argv.begin(), argv.end());
  return emulated;
}

std::string_view SignalReport() {
  // qemu-user says so whether or not a core file was written.
  return Active() ? "(qemu: uncaught target signal [0-9]+ \\([^)]*\\) - core dumped\n)?" : "";
}

namespace {

std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  // A single quote can't stand inside single quotes, so the quoting is closed, an escaped quote
  // added and the quoting reopened: it's becomes 'it'\''s'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::string ShellWords(const std::string& program) {
  std::string words;
  for (const std::string& word : Command()) words += Quoted(word) + " ";
  return words + Quoted(program);
}

void StartDeathTestsThroughIt() {
  if (!Active()) return;
  // The test program's own command line, as the emulator's program.
  static const std::vector<std::string> arguments = [] {
    std::vector<std::string> words = Command();
    const std::vector<std::string> own = testing::internal::GetArgvs();
    words.insert(words.end(), own.begin(), own.end());
    return words;
  }();
  testing::internal::SetInjectableArgvs(arguments);
}

}  // namespace Emulator
