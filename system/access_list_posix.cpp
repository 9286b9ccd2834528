/*
 * Reduces a file's owner, mode bits and POSIX ACL to one list of entries, and answers from that
 * list who may write or read. AccessOf fetches the attribute with ReadAttribute and decodes it
 * with Parse, or takes FromMode where there is none; either way the result is an Access, so the
 * questions asked of it need not know its source. Writers, MayRead and MayUserRead do no I/O and
 * keep no state. They take permissions through Granted, the one place where the mask is applied.
 */
#include "access_list_posix.h"

#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>

#include "user_database_posix.h"

namespace AccessList {
namespace {

constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr std::uint32_t kVersion = 2;
constexpr std::size_t kHeaderSize = 4;
constexpr std::size_t kEntrySize = 8;
constexpr int kReadAttempts = 3;

std::uint32_t LittleEndian(std::string_view bytes, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  // Goes from the last byte down, so the bytes 34 12 give 0x12 and then 0x1234. Without the cast a
  // signed char of 0x80 or more would be sign-extended and set the higher bits.
  for (std::size_t i = size; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

bool IsKnownTag(std::uint16_t tag) {
  return tag == kUserObj || tag == kUser || tag == kGroupObj || tag == kGroup || tag == kMask || tag == kOther;
}

// The ACL's bytes: its size asked first, then read; again when it grew in
// between. 0, or the error: ENODATA for none.
int ReadAttribute(int fd, std::string& bytes) {
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    const ssize_t size = fgetxattr(fd, kAccessAcl, nullptr, 0);
    if (size < 0) return errno;
    bytes.resize(static_cast<std::size_t>(size));
    const ssize_t got = fgetxattr(fd, kAccessAcl, bytes.data(), bytes.size());
    if (got >= 0) {
      // The ACL may also have shrunk since its size was asked; an uncut tail would reach Parse as
      // further entries.
      bytes.resize(static_cast<std::size_t>(got));
      return 0;
    }
    // ERANGE means that the buffer is now too small, so the next round asks the size anew.
    if (errno != ERANGE) return errno;
  }
  return ERANGE;
}

// The permissions that `entry` gives, as far as the mask lets a named user
// or any group have them.
std::uint16_t Granted(const Access& access, const Entry& entry) {
  if (entry.tag == kUserObj || entry.tag == kOther) return entry.permissions;
  // Stays 07 when the list has no mask entry, as from FromMode, and then takes nothing away.
  std::uint16_t mask = 07;
  for (const Entry& other : access.entries) {
    if (other.tag == kMask) mask = other.permissions;
  }
  // Permissions 6 under a mask of 5 leave 4: reading stays, writing goes.
  return entry.permissions & mask;
}

bool Reads(const Access& access, const Entry& entry) { return (Granted(access, entry) & kRead) != 0; }

bool IsGroupClass(const Entry& entry) { return entry.tag == kGroupObj || entry.tag == kGroup; }

// The entry of `who`'s own: a named user's, or the owning or a named group's.
const Entry* EntryOf(const Access& access, const Principal& who) {
  // The first match wins, and kEveryone matches no entry. The pointer is into access.entries and
  // lasts no longer than that list.
  for (const Entry& entry : access.entries) {
    const bool user = who.kind == Principal::Kind::kUser && entry.tag == kUser && entry.id == who.id;
    const bool group = who.kind == Principal::Kind::kGroup && ((entry.tag == kGroupObj && access.group == who.id) ||
                                                               (entry.tag == kGroup && entry.id == who.id));
    if (user || group) return &entry;
  }
  return nullptr;
}

}  // namespace

std::optional<std::vector<Entry>> Parse(std::string_view bytes) {
  // The size is compared first because the subtraction is unsigned and would wrap below 4 bytes.
  // Exactly 4 bytes pass and give an empty list.
  if (bytes.size() < kHeaderSize || (bytes.size() - kHeaderSize) % kEntrySize != 0) return std::nullopt;
  if (LittleEndian(bytes, 0, 4) != kVersion) return std::nullopt;
  std::vector<Entry> entries;
  entries.reserve((bytes.size() - kHeaderSize) / kEntrySize);
  for (std::size_t at = kHeaderSize; at < bytes.size(); at += kEntrySize) {
    const Entry entry{static_cast<std::uint16_t>(LittleEndian(bytes, at, 2)),
                      static_cast<std::uint16_t>(LittleEndian(bytes, at + 2, 2)), LittleEndian(bytes, at + 4, 4)};
    if (!IsKnownTag(entry.tag)) return std::nullopt;
    entries.push_back(entry);
  }
  return entries;
}

Access FromMode(const struct stat& status) {
  // 0640 gives 6, 4 and 0.
  const auto bits = [&](int shift) { return static_cast<std::uint16_t>((status.st_mode >> shift) & 07); };
  return {status.st_uid, status.st_gid, {{kUserObj, bits(6), 0}, {kGroupObj, bits(3), 0}, {kOther, bits(0), 0}}};
}

std::optional<Access> AccessOf(int fd, const struct stat& status, int& error) {
  std::string bytes;
  error = ReadAttribute(fd, bytes);
  // No ACL, or a file system that keeps none (vfat, NFSv3, 9p): the mode
  // bits are all there is.
  if (error == ENODATA || error == ENOTSUP || error == EOPNOTSUPP) {
    // The mode bits are a full answer, so the caller must not see the code that led to them.
    error = 0;
    return FromMode(status);
  }
  if (error != 0) return std::nullopt;
  std::optional<std::vector<Entry>> entries = Parse(bytes);
  if (!entries) {
    error = EINVAL;
    return std::nullopt;
  }
  // With an ACL the mode's group bits show the mask, so only the owner and group ids are taken
  // from `status`.
  return Access{status.st_uid, status.st_gid, std::move(*entries)};
}

std::vector<Principal> Writers(const Access& access) {
  std::vector<Principal> writers;
  if (access.owner != 0) writers.push_back({Principal::Kind::kUser, access.owner});
  for (const Entry& entry : access.entries) {
    if ((Granted(access, entry) & kWrite) == 0) continue;
    Principal writer;
    if (entry.tag == kUser) {
      writer = {Principal::Kind::kUser, entry.id};
    } else if (entry.tag == kGroupObj || entry.tag == kGroup) {
      // The owning group's entry carries no usable id; its group is the file's.
      writer = {Principal::Kind::kGroup, entry.tag == kGroupObj ? access.group : entry.id};
    } else if (entry.tag == kOther) {
      writer = {Principal::Kind::kEveryone, 0};
    } else {
      continue;  // the owner, counted above; the mask, which gives nothing itself
    }
    // kEveryone has id 0 as well and must not be dropped as root.
    const bool root = writer.kind != Principal::Kind::kEveryone && writer.id == 0;
    // An owner who is also a named user, or an owning group that is also named, is listed once.
    if (!root && std::find(writers.begin(), writers.end(), writer) == writers.end()) writers.push_back(writer);
  }
  return writers;
}

bool MayRead(const Access& access, const Principal& who) {
  if (who.kind == Principal::Kind::kUser && who.id == access.owner) return true;
  const Entry* own = EntryOf(access, who);
  // Its own entry settles it both ways: a refusal here is not made good by a group or by others.
  if (who.kind == Principal::Kind::kUser && own != nullptr) return Reads(access, *own);
  // A member of a group, or any user, may be one of the named users, whose
  // entries come before every group's.
  for (const Entry& entry : access.entries) {
    if (who.kind != Principal::Kind::kUser && entry.tag == kUser && !Reads(access, entry)) return false;
  }
  if (own != nullptr && Reads(access, *own)) return true;
  // Groups no one can tell: each of the file's groups and others must let them read.
  for (const Entry& entry : access.entries) {
    if ((IsGroupClass(entry) || entry.tag == kOther) && !Reads(access, entry)) return false;
  }
  // With no entry for others, as in an empty list, nothing above refused, yet nothing grants
  // reading either.
  return std::any_of(access.entries.begin(), access.entries.end(),
                     [](const Entry& entry) { return entry.tag == kOther; });
}

bool MayUserRead(const Access& access, std::uint32_t uid, const std::vector<std::uint32_t>& groups) {
  if (uid == access.owner) return true;
  const auto member = [&groups](std::uint32_t gid) {
    return std::find(groups.begin(), groups.end(), gid) != groups.end();
  };
  bool in_a_group = false;
  for (const Entry& entry : access.entries) {
    // This pass must end before groups are looked at: a named user's entry decides even where a
    // group would give more.
    if (entry.tag == kUser && entry.id == uid) return Reads(access, entry);
  }
  for (const Entry& entry : access.entries) {
    const bool matches = (entry.tag == kGroupObj && member(access.group)) || (entry.tag == kGroup && member(entry.id));
    if (!matches) continue;
    if (Reads(access, entry)) return true;
    // One group that may read is enough, so a refusal is only remembered until the rest are tried.
    // It then bars the way to others: 0604 keeps out a member of the file's group.
    in_a_group = true;
  }
  if (in_a_group) return false;
  return std::any_of(access.entries.begin(), access.entries.end(),
                     [&access](const Entry& entry) { return entry.tag == kOther && Reads(access, entry); });
}

std::string NameOf(const Principal& who) {
  switch (who.kind) {
    case Principal::Kind::kUser:
      return UserDatabase::NameOfUser(who.id);
    case Principal::Kind::kGroup:
      return "group " + UserDatabase::NameOfGroup(who.id);
    case Principal::Kind::kEveryone:
      break;
  }
  return "every user";
}

}  // namespace AccessList
