#include "user_database_posix.h"

#include <grp.h>
#include <pwd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace UserDatabase {
namespace {

constexpr std::size_t kFirstBuffer = 16384;
constexpr std::size_t kLargestBuffer = std::size_t{1} << 20;
constexpr std::size_t kMostGroups = 65536;  // Linux's NGROUPS_MAX

// Runs `look_up` (getpwuid_r or getgrgid_r over `buffer`) with a buffer
// that grows while the entry doesn't fit: 0 with `found` set or not, or the
// error. The lookups say "no such entry" in several ways; all are one here.
template <typename LookUp>
Outcome Run(LookUp look_up, bool& found, int& error) {
  std::vector<char> buffer(kFirstBuffer);
  for (;;) {
    error = look_up(buffer);
    if (error == ERANGE && buffer.size() < kLargestBuffer) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (error == 0) return found ? Outcome::kFound : Outcome::kNoEntry;
    if (error == ENOENT || error == ESRCH || error == EBADF || error == EPERM) return Outcome::kNoEntry;
    return error == ENOMEM ? Outcome::kOutOfMemory : Outcome::kFailed;
  }
}

}  // namespace

UserLookup LookUpUser(uid_t uid) {
  UserLookup lookup;
  bool found = false;
  lookup.outcome = Run(
      [&](std::vector<char>& buffer) {
        passwd entry{};
        passwd* result = nullptr;
        const int error = getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &result);
        found = error == 0 && result != nullptr;
        if (found) lookup.user = {entry.pw_name, entry.pw_uid, entry.pw_gid};
        return error;
      },
      found, lookup.error);
  return lookup;
}

GroupsLookup GroupsOf(const User& user) {
  GroupsLookup lookup;
  std::vector<gid_t> groups(32);
  for (;;) {
    int count = static_cast<int>(groups.size());
    errno = 0;
    if (getgrouplist(user.name.c_str(), user.gid, groups.data(), &count) >= 0) {
      groups.resize(static_cast<std::size_t>(count));
      lookup.outcome = Outcome::kFound;
      lookup.groups = std::move(groups);
      return lookup;
    }
    // Too few places gives the count needed; a count that didn't grow is a
    // lookup that failed, which glibc does only when its memory ran out.
    const auto needed = static_cast<std::size_t>(count);
    if (needed <= groups.size() || needed > kMostGroups) {
      lookup.error = needed > kMostGroups ? EINVAL : errno != 0 ? errno : ENOMEM;
      lookup.outcome = lookup.error == ENOMEM ? Outcome::kOutOfMemory : Outcome::kFailed;
      return lookup;
    }
    groups.resize(needed);
  }
}

std::string NameOfUser(uid_t uid) {
  const UserLookup lookup = LookUpUser(uid);
  return lookup.outcome == Outcome::kFound ? lookup.user.name : "user " + std::to_string(uid);
}

std::string NameOfGroup(gid_t gid) {
  std::string name;
  bool found = false;
  int error = 0;
  const Outcome outcome = Run(
      [&](std::vector<char>& buffer) {
        group entry{};
        group* result = nullptr;
        const int failure = getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &result);
        found = failure == 0 && result != nullptr;
        if (found) name = entry.gr_name;
        return failure;
      },
      found, error);
  return outcome == Outcome::kFound ? name : std::to_string(gid);
}

std::string Failure(Outcome outcome, int error) {
  return outcome == Outcome::kOutOfMemory ? "memory ran out" : std::strerror(error);
}

}  // namespace UserDatabase
