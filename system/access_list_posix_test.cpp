/*
 * Checks the parsing of ACL bytes and the answers about writers and readers on tables of made-up
 * files, then AccessOf on a real one. Acl builds entry lists and Encode turns them into the
 * attribute's bytes, so the same list serves as input and as expected result. The tables need no
 * file system, as Status and WithAcl fill in the owner, group and permissions directly. Only the
 * last test touches the disk interface, through TmpfsFile, and it is skipped where the system
 * lacks what it needs.
 */
#include "access_list_posix.h"

#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using AccessList::Entry;
using AccessList::Principal;
using Kind = AccessList::Principal::Kind;

// The same number serves as a user id and as a group id, so a lookup that mixed up the two kinds
// would give a wrong answer in the tables below.
constexpr std::uint32_t kBbs = 64300;
constexpr std::uint32_t kCarol = 64203;
constexpr std::uint32_t kDialout = 64310;
constexpr std::uint32_t kNoId = 0xFFFFFFFF;  // the id of an entry that names no one

// The attribute's bytes, as the kernel writes them.
std::string Encode(const std::vector<Entry>& entries, std::uint32_t version = 2) {
  std::string bytes;
  auto put = [&](std::uint32_t value, int size) {
    // Lowest byte first: 0x0102 in two bytes becomes 02 01, the order that LittleEndian undoes.
    for (int i = 0; i < size; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
  };
  put(version, 4);
  for (const Entry& entry : entries) {
    // Widths and order must match the offsets 0, 2 and 4 at which Parse reads an entry.
    put(entry.tag, 2);
    put(entry.permissions, 2);
    put(entry.id, 4);
  }
  return bytes;
}

// owner, group, mask and other entries around `named` (users, then groups).
std::vector<Entry> Acl(std::uint16_t owner, std::vector<Entry> named, std::uint16_t group, std::uint16_t mask,
                       std::uint16_t other) {
  std::vector<Entry> entries{{AccessList::kUserObj, owner, kNoId}};
  // Two passes, so that users land before the owning group and groups after it, however `named` is
  // mixed. The kernel refuses an ACL whose tags are out of this order, which matters once the list
  // is written to a real file.
  for (const Entry& entry : named) {
    if (entry.tag == AccessList::kUser) entries.push_back(entry);
  }
  entries.push_back({AccessList::kGroupObj, group, kNoId});
  for (const Entry& entry : named) {
    if (entry.tag == AccessList::kGroup) entries.push_back(entry);
  }
  // The mask is put in even when no one is named, so `group` is always cut by it.
  entries.push_back({AccessList::kMask, mask, kNoId});
  entries.push_back({AccessList::kOther, other, kNoId});
  return entries;
}

// About 600 named users who may read, and the last of them may write too:
// more than 4 096 bytes.
std::vector<Entry> ManyUsersTheLastWriting() {
  std::vector<Entry> named;
  // Ids 70000 to 70599, with the four entries that Acl adds, make 604 entries, or 4 + 604 * 8 =
  // 4836 bytes.
  for (std::uint32_t id = 70000; id < 70600; ++id) named.push_back({AccessList::kUser, 4, id});
  // The writer comes last among the users so that a list cut at 4 096 bytes, which holds 511 whole
  // entries, would miss it.
  named.back().permissions = 6;
  return Acl(7, named, 5, 7, 5);
}

struct stat Status(std::uint32_t owner, std::uint32_t group, mode_t mode) {
  struct stat status {};
  status.st_uid = owner;
  status.st_gid = group;
  // FromMode looks at the lowest nine bits only, so the file type has no effect on the entries.
  status.st_mode = S_IFREG | mode;
  return status;
}

AccessList::Access WithAcl(std::uint32_t owner, std::uint32_t group, std::vector<Entry> entries) {
  return {owner, group, std::move(entries)};
}

TEST(AccessListTest, ParsesTheKernelsFormOnly) {
  const std::vector<Entry> five = Acl(6, {{AccessList::kUser, 6, 64201}}, 0, 6, 0);
  const std::vector<Entry> many = ManyUsersTheLastWriting();
  std::string unknown_tag = Encode(five);
  // Byte 4 is the low byte of the first entry's tag, just past the version word. The length stays
  // right, so only the tag check can refuse these bytes.
  unknown_tag[4] = 0x40;
  const struct {
    const char* what;
    std::string bytes;
    // The cut case keeps 41 of 44 bytes, four entries and 5 bytes of the fifth, and fails on the
    // remainder. The version alone is a valid list of no entries, which differs from nullopt.
    std::optional<std::vector<Entry>> entries;
  } cases[] = {
      {"nothing", "", std::nullopt},
      {"the version alone", Encode({}), std::vector<Entry>{}},
      {"another version", Encode(five, 1), std::nullopt},
      {"a cut entry", Encode(five).substr(0, 4 + 8 * 4 + 5), std::nullopt},
      {"an unknown tag", unknown_tag, std::nullopt},
      {"five entries", Encode(five), five},
      {"over 4 096 bytes", Encode(many), many},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AccessList::Parse(c.bytes), c.entries);
  }
  // Keeps the last case honest: should the list ever become shorter, its label would no longer
  // hold.
  EXPECT_GT(Encode(many).size(), 4096u);
}

TEST(AccessListTest, WritersAreEveryoneButRootWhoMayWrite) {
  const Principal bbs{Kind::kUser, kBbs};
  const struct {
    const char* what;
    AccessList::Access access;
    // Root is left out as owner, as owning group and as a named id. In the masked case 6 & 5 is 4,
    // so the named user can't write; the 555 case lists the owner although no write bit is set.
    std::vector<Principal> writers;
  } cases[] = {
      {"root's 755", AccessList::FromMode(Status(0, 0, 0755)), {}},
      {"root's 775 of root's group", AccessList::FromMode(Status(0, 0, 0775)), {}},
      {"a user's 555: its owner may change the mode", AccessList::FromMode(Status(kBbs, 0, 0555)), {bbs}},
      {"root's 775 of another group", AccessList::FromMode(Status(0, kBbs, 0775)), {{Kind::kGroup, kBbs}}},
      {"root's 757", AccessList::FromMode(Status(0, 0, 0757)), {{Kind::kEveryone, 0}}},
      {"a named user who may write", WithAcl(0, 0, Acl(7, {{AccessList::kUser, 6, kBbs}}, 5, 7, 5)), {bbs}},
      {"a named user the mask keeps from writing", WithAcl(0, 0, Acl(7, {{AccessList::kUser, 6, kBbs}}, 5, 5, 5)), {}},
      {"a named group", WithAcl(0, 0, Acl(7, {{AccessList::kGroup, 7, kBbs}}, 5, 7, 5)), {{Kind::kGroup, kBbs}}},
      {"root named", WithAcl(0, 0, Acl(7, {{AccessList::kUser, 7, 0}, {AccessList::kGroup, 7, 0}}, 5, 7, 5)), {}},
      {"the last of 600 named users", WithAcl(0, 0, ManyUsersTheLastWriting()), {{Kind::kUser, 70599}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Compares order too: the owner would come first, then the others as their entries stand.
    EXPECT_EQ(AccessList::Writers(c.access), c.writers);
  }
}

TEST(AccessListTest, ReadersAreCountedOnlyWhereNoGroupOfTheirsCanKeepThemOut) {
  const Principal bbs{Kind::kUser, kBbs};
  const Principal bbs_group{Kind::kGroup, kBbs};
  const Principal everyone{Kind::kEveryone, 0};
  const struct {
    const char* what;
    AccessList::Access access;
    Principal who;
    // For a lone user 0604 is refused because the owning group's entry gives nothing and the user
    // might be in that group. Carol's entry of 0 turns away everyone and a group's members, either
    // of which may include her, but not the user bbs, who is known to be someone else.
    bool may_read;
  } cases[] = {
      {"root's 600, a user", AccessList::FromMode(Status(0, 0, 0600)), bbs, false},
      {"root's 644, a user", AccessList::FromMode(Status(0, 0, 0644)), bbs, true},
      {"the user's own 000", AccessList::FromMode(Status(kBbs, kBbs, 0000)), bbs, true},
      {"root's 604: the user may be in root's group", AccessList::FromMode(Status(0, 0, 0604)), bbs, false},
      {"root's 640 of the user's group: groups are not looked up", AccessList::FromMode(Status(0, kBbs, 0640)), bbs,
       false},
      {"root's 640 of the group, its members", AccessList::FromMode(Status(0, kBbs, 0640)), bbs_group, true},
      {"root's 604 of another group, a group's members", AccessList::FromMode(Status(0, 0, 0604)), bbs_group, false},
      {"root's 644, everyone", AccessList::FromMode(Status(0, 0, 0644)), everyone, true},
      {"root's 640, everyone", AccessList::FromMode(Status(0, 0, 0640)), everyone, false},
      {"the user named, reading", WithAcl(0, 0, Acl(6, {{AccessList::kUser, 4, kBbs}}, 0, 4, 0)), bbs, true},
      {"the user named, masked", WithAcl(0, 0, Acl(6, {{AccessList::kUser, 4, kBbs}}, 0, 0, 0)), bbs, false},
      {"another user named, kept out: everyone", WithAcl(0, 0, Acl(6, {{AccessList::kUser, 0, kCarol}}, 4, 4, 4)),
       everyone, false},
      {"another user named, kept out: a group's members",
       WithAcl(0, kBbs, Acl(6, {{AccessList::kUser, 0, kCarol}}, 4, 4, 4)), bbs_group, false},
      {"another user named, kept out: a user", WithAcl(0, 0, Acl(6, {{AccessList::kUser, 0, kCarol}}, 4, 4, 4)), bbs,
       true},
      {"the group named, its members", WithAcl(0, 0, Acl(6, {{AccessList::kGroup, 4, kBbs}}, 0, 4, 0)), bbs_group,
       true},
      {"the group named, a member alone", WithAcl(0, 0, Acl(6, {{AccessList::kGroup, 4, kBbs}}, 0, 4, 0)), bbs, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AccessList::MayRead(c.access, c.who), c.may_read);
  }
}

TEST(AccessListTest, AUserWithKnownGroupsReadsAsTheKernelWouldLetIt) {
  // Two groups, so that a match on the second is tried as well as on the first.
  const std::vector<std::uint32_t> bbs_groups{kBbs, kDialout};
  const struct {
    const char* what;
    AccessList::Access access;
    // Here the groups are known, so 0640 of the user's group is readable where MayRead has to
    // refuse it. In the masked cases 4 & 0 leaves nothing, and the 4 for others doesn't help,
    // since the matching entry has already decided.
    bool may_read;
  } cases[] = {
      {"the user's own 000", AccessList::FromMode(Status(kBbs, kBbs, 0000)), true},
      {"root's 640 of the user's group", AccessList::FromMode(Status(0, kBbs, 0640)), true},
      {"root's 640 of a group the user is also in", AccessList::FromMode(Status(0, kDialout, 0640)), true},
      {"root's 640 of another group", AccessList::FromMode(Status(0, 0, 0640)), false},
      {"root's 604 of the user's group: the group's entry keeps it out", AccessList::FromMode(Status(0, kBbs, 0604)),
       false},
      {"root's 604 of another group", AccessList::FromMode(Status(0, 0, 0604)), true},
      {"the user named, masked", WithAcl(0, 0, Acl(6, {{AccessList::kUser, 4, kBbs}}, 0, 0, 4)), false},
      {"a group of the user's named", WithAcl(0, 0, Acl(6, {{AccessList::kGroup, 4, kDialout}}, 0, 4, 0)), true},
      {"a group of the user's named, masked", WithAcl(0, 0, Acl(6, {{AccessList::kGroup, 4, kDialout}}, 0, 0, 4)),
       false},
      {"another user named", WithAcl(0, 0, Acl(6, {{AccessList::kUser, 0, kCarol}}, 0, 4, 4)), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AccessList::MayUserRead(c.access, kBbs, bbs_groups), c.may_read);
  }
}

// A scratch file on a tmpfs, whose ACLs have room for more than a block.
struct TmpfsFile {
  std::string path;
  // Stays -1 when no file was made, which the test takes as its sign to skip and the destructor as
  // nothing to clean up.
  int fd = -1;
  TmpfsFile() {
    // An array and not a pointer to a literal, because mkstemp writes the chosen name over the
    // X's.
    char name[] = "/dev/shm/xfrate-acl-XXXXXX";
    struct statfs system {};
    // The path alone proves nothing, as another file system may be mounted there, so its type is
    // checked before a file is made.
    if (statfs("/dev/shm", &system) != 0 || system.f_type != TMPFS_MAGIC) return;
    fd = mkstemp(name);
    if (fd >= 0) path = name;
  }
  ~TmpfsFile() {
    if (fd < 0) return;
    close(fd);
    unlink(path.c_str());
  }
};

TEST(AccessListTest, AnAclOfAnySizeIsReadAndNoneIsTheModeBits) {
  const TmpfsFile file;
  if (file.fd < 0) GTEST_SKIP() << "needs a tmpfs at /dev/shm";
  // mkstemp creates the file as 0600; 0640 gives the three entries different values, so swapped
  // ones would show.
  ASSERT_EQ(fchmod(file.fd, 0640), 0);
  struct stat status {};
  ASSERT_EQ(fstat(file.fd, &status), 0);
  // Starts at a value that is neither success nor an errno code, so the check for 0 proves that
  // AccessOf set it.
  int error = -1;
  std::optional<AccessList::Access> access = AccessList::AccessOf(file.fd, status, error);
  ASSERT_TRUE(access);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(access->entries, AccessList::FromMode(status).entries) << "no ACL: the mode bits";

  const std::vector<Entry> many = ManyUsersTheLastWriting();
  const std::string bytes = Encode(many);
  // Room for an ACL this long depends on the kernel and the mount, so a refusal skips the rest and
  // doesn't fail it.
  if (fsetxattr(file.fd, "system.posix_acl_access", bytes.data(), bytes.size(), 0) != 0) {
    GTEST_SKIP() << "this tmpfs refuses an ACL of " << bytes.size() << " bytes: " << std::strerror(errno);
  }
  // Setting an ACL changes the mode bits as well, so the status from before is out of date.
  ASSERT_EQ(fstat(file.fd, &status), 0);
  access = AccessList::AccessOf(file.fd, status, error);
  ASSERT_TRUE(access) << std::strerror(error);
  // The ids are compared too: the kernel returns all bits set for entries that name no one, which
  // is why Acl gives them kNoId.
  EXPECT_EQ(access->entries, many);
  EXPECT_EQ(AccessList::Writers(*access), (std::vector<Principal>{{Kind::kUser, 70599}}));
}

}  // namespace
