/*
 * Builds a temporary's name from its target's name, a pid and random bytes, and parses such a name
 * back to the pid, so a change to the form must be made on both sides.
 */
#include "file_replace.h"

#include <string>
#include <string_view>

namespace FileReplace {
namespace {

constexpr std::string_view kSuffixLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool IsSuffix(std::string_view text) {
  if (text.size() != 6) return false;
  for (char c : text) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

}  // namespace

std::string TemporaryName(std::string_view name, long pid, const unsigned char (&random)[6]) {
  std::string temporary = ".";
  temporary.append(name).append(".").append(std::to_string(pid)).append(".");
  for (unsigned char byte : random) temporary += kSuffixLetters[byte % kSuffixLetters.size()];
  return temporary;
}

// Gives -1 for an entry that is not a temporary of `name`, and 0 for the older form, which carries
// no pid.
long PidOfTemporary(std::string_view name, std::string_view entry) {
  // ".NAME." then "PID.XXXXXX", or "XXXXXX" in the older form.
  if (entry.size() <= name.size() + 2 || entry[0] != '.' || entry.substr(1, name.size()) != name ||
      entry[name.size() + 1] != '.') {
    return -1;
  }
  const std::string_view rest = entry.substr(name.size() + 2);
  if (IsSuffix(rest)) return 0;
  std::size_t dot = rest.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot > 10 || !IsSuffix(rest.substr(dot + 1))) return -1;
  // Pids fit in 31 bits on both systems (and in a long, which is 32 bits on
  // Windows).
  constexpr long kMaxPid = 2147483647;
  long pid = 0;
  for (char c : rest.substr(0, dot)) {
    // Tested before multiplying, so `pid` can't overflow: after 214748364 a 7 passes, but an 8 is
    // refused, since (2147483647 - 8) / 10 is 214748363.
    if (c < '0' || c > '9' || pid > (kMaxPid - (c - '0')) / 10) return -1;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

}  // namespace FileReplace
