// Made-up caller logs in the host's format, for benchmarks: fixed 64-byte
// records (62 characters padded with blanks, then CR LF), sessions of a
// separator, a dated logon line, activity lines, now and then file transfers
// (some batched, some aborted, some with many errors), and a dated logoff.
// Everything follows from the seed, so a log is the same on every machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace CallerLogGenerator {

inline constexpr std::size_t kRecordBytes = 64;  // 62 text + CR LF
inline constexpr std::size_t kTextColumns = 62;

// Bump when the output for a given seed changes, so cached logs are redone.
inline constexpr int kFormatVersion = 1;

// How busy the board is. A quiet board's sessions are long and mostly
// reading; a busy one's (ten nodes trading files) are short, and about a
// quarter of the lines hold a "=", an eighth are transfers, a fifth dated:
// more of the lines a scan has to look into.
enum class Mix { kQuiet, kBusy };

// "quiet" or "busy", as the benchmark programs' --mix option takes it.
std::optional<Mix> ParseMix(std::string_view name);
std::string_view MixName(Mix mix);

struct Random {
  std::uint64_t state = 0;
};

struct Caller {
  std::string name;   // upper case, as the host writes it
  std::string city;
  int speed_index = 0;  // into the generator's speed table
  bool uses_g_flag = false;
};

// One node's log as it is being written: its clock, callers, counters.
struct NodeLog {
  Random random;
  int node = 1;
  Mix mix = Mix::kQuiet;
  int year = 91, month = 1, day = 2;  // two-digit year
  int minute_of_day = 6 * 60;
  std::uint32_t caller_number = 1000;
  std::vector<Caller> callers;  // the board's regulars, the same on every node
};

NodeLog StartNodeLog(std::uint64_t seed, int node, Mix mix = Mix::kQuiet);

// Appends one whole session, record by record, to `out`.
void AppendSession(NodeLog& log, std::string& out);

// Writes a log of `bytes` rounded down to whole records (the last session
// may be cut short, as a log copied while its node is on line would be).
// Throws std::runtime_error when the file can't be written.
void WriteCallerLog(const std::string& path, std::uint64_t bytes, std::uint64_t seed, int node, Mix mix = Mix::kQuiet);

}  // namespace CallerLogGenerator
