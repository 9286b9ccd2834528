// Who other than root may change a directory or read a file: its owner, its
// mode bits and its POSIX access ACL, which Linux keeps in the extended
// attribute system.posix_acl_access. The kernel lets a run of root's do
// anything, so such a run asks this of what other users could have done:
// whether they could have written a file it trusts, or put an entry into
// the directory it reads a file from.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace AccessList {

enum Tag : std::uint16_t {
  kUserObj = 0x01,   // the owner
  kUser = 0x02,      // a named user
  kGroupObj = 0x04,  // the owning group
  kGroup = 0x08,     // a named group
  kMask = 0x10,      // the most that named users and every group may have
  kOther = 0x20,
};
inline constexpr std::uint16_t kRead = 4;
inline constexpr std::uint16_t kWrite = 2;

struct Entry {
  std::uint16_t tag = 0;
  std::uint16_t permissions = 0;
  std::uint32_t id = 0;  // of a named user or group
  bool operator==(const Entry&) const = default;
};

// The entries of an attribute's bytes, as the kernel writes them: a version
// word (2), then one entry of 8 bytes each, little-endian. Nothing for bytes
// of any other form.
std::optional<std::vector<Entry>> Parse(std::string_view bytes);

// A file's access: its ACL's entries, or the owner, group and other
// entries that its mode bits stand for when it has none.
struct Access {
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::vector<Entry> entries;
};

Access FromMode(const struct stat& status);

// The access of the file open on `fd` (not an O_PATH descriptor): its ACL
// of whatever size, or its mode bits when it has none or its file system
// keeps none. Nothing when it has one that can't be read whole, with the
// reason's code in `error`.
std::optional<Access> AccessOf(int fd, const struct stat& status, int& error);

// Someone other than root.
struct Principal {
  enum class Kind { kUser, kGroup, kEveryone };
  Kind kind = Kind::kEveryone;
  std::uint32_t id = 0;
  bool operator==(const Principal&) const = default;
};

// Those other than root who may write to it: its owner when not root (who
// may change its mode), a group other than root's, a named user or group
// other than root as far as the mask lets them, everyone for others.
std::vector<Principal> Writers(const Access& access);

// Whether every user that `who` stands for may read it. Its owner may (and
// may change its mode anyway); a named user as its own entry says. Whose
// groups no one can tell: any other user, and everyone, only where each
// group entry and others may; the members of a group where the group's
// entry may, or else as everyone, and only where no named user (any member
// may be one) is kept from reading.
bool MayRead(const Access& access, const Principal& who);

// Whether the user `uid`, a member of `groups` (the primary one among
// them), may read it: the kernel's own order of owner, named user, the
// groups it belongs to, then others.
bool MayUserRead(const Access& access, std::uint32_t uid, const std::vector<std::uint32_t>& groups);

// "bbs", "group bbs", "every user": for a message.
std::string NameOf(const Principal& who);

}  // namespace AccessList
