// Files for fault tests: caller-log records in the host's format and
// directory listings to prove that no temporary file was left behind (the
// history's bytes are history_text.h's).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace FaultFiles {

// One caller-log record: the text cut or padded to 62 characters, CR LF.
std::string Record(std::string_view text);
// The separator and the dated logon line of a session at `speed` ("2400E").
std::string SessionStart(std::string_view date, std::string_view caller, std::string_view speed);
// A completed download, as the host logs it.
std::string TransferLine(std::string_view file, char letter, int errors, std::int32_t rate);
std::string SessionEnd(std::string_view date, std::string_view caller);

// A log of `sessions` sessions at `speed`, each with `transfers` downloads
// of `letter` at `rate`.
std::string Sessions(int sessions, int transfers, std::string_view speed, char letter, std::int32_t rate);

// A POSIX access ACL as the kernel stores it in system.posix_acl_access:
// user::rw-, user:<named_user>:rw-, group::---, mask::rw-, other::---.
std::string AccessAcl(uid_t named_user);
// A directory's: user::rwx, `count` named users from `first` on who may
// read and search it, the last of them write too, group::r-x, mask::rwx,
// other::r-x. About 600 of them take more than 4 096 bytes.
std::string ManyUsersAccessAcl(uid_t first, int count);

// Names in `directory`, sorted, without "." and "..".
std::vector<std::string> ListDirectory(const std::string& directory);

// Appends `count` copies of `chunk` to the file, without holding them all.
void AppendRepeated(const std::string& path, std::string_view chunk, std::size_t count);

// Delays for killing a run at random moments, under a bound that follows
// the moment the file is replaced: it shrinks after a run that got its new
// file in place and grows after one that left the old file. A run timed
// undisturbed on a machine that is busier or idler later (other jobs come
// and go) still gives both outcomes.
struct KillDelays {
  std::mt19937 random;
  double bound_us;  // delays are drawn from 0 up to this

  KillDelays(std::uint32_t seed, std::chrono::microseconds run_time)
      : random(seed), bound_us(static_cast<double>(run_time.count()) * 1.2) {}
  std::chrono::microseconds Next() {
    return std::chrono::microseconds(static_cast<long>(std::uniform_real_distribution<double>(0, bound_us)(random)));
  }
  void Saw(bool old_kept) { bound_us *= old_kept ? 1.1 : 0.9; }
};

}  // namespace FaultFiles
