// The emulator of a cross build's test run. The tests of an ARM build run
// under qemu-user, and the programs that they start (the tools, a death
// test's fresh copy of the test program) are ARM programs too, which the
// system can't execute itself: only binfmt registration, a setting of the
// whole machine, would let it. So the test support starts them through the
// emulator that the build names. Natively there is none, and nothing
// changes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Emulator {

// The emulator and its options (qemu-arm-static -cpu cortex-a7); empty
// when the tests run natively.
const std::vector<std::string>& Command();
bool Active();

// `argv` (the program first, null-terminated) behind the emulator's
// command, for a program that the system refused to execute; empty
// natively. Its strings are `argv`'s and the command's.
std::vector<char*> Behind(const std::vector<char*>& argv);

// `program` as words of a shell command: quoted, behind the emulator.
std::string ShellWords(const std::string& program);

// GoogleTest's "threadsafe" death tests execute the test program afresh:
// from now on through the emulator.
void StartDeathTestsThroughIt();

// A regular expression for what the emulator itself writes to standard
// error, after all that the program wrote, when a signal whose default is a
// core dump (SIGQUIT) ends the program; empty natively.
std::string_view SignalReport();

// Why a check of a run's peak memory or of its address space limit is left
// out: under qemu-user both are the emulator's.
inline constexpr std::string_view kMemoryIsTheEmulators =
    "under qemu-user a run's peak memory and address space are the emulator's, not the program's";

}  // namespace Emulator
