// The user database (passwd and group, through the system's name service),
// read for the identity a run of root's takes and for the users that
// messages name. A lookup tells a user the database doesn't have from one
// it couldn't look up: the name service's own memory running out is not a
// missing entry.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace UserDatabase {

enum class Outcome {
  kFound,
  kNoEntry,      // the database has no such user
  kOutOfMemory,  // memory ran out in the lookup
  kFailed,       // the database couldn't be read: `error` says why
};

struct User {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;  // the primary group
};

struct UserLookup {
  Outcome outcome = Outcome::kNoEntry;
  User user;  // when found
  int error = 0;
};

struct GroupsLookup {
  Outcome outcome = Outcome::kNoEntry;
  std::vector<gid_t> groups;  // when found: the user's groups, the primary one among them
  int error = 0;
};

UserLookup LookUpUser(uid_t uid);
GroupsLookup GroupsOf(const User& user);

// The name of `uid` for a message: "bbs", or "user 4101" when the database
// can't name it.
std::string NameOfUser(uid_t uid);
// The same for a group: "bbs", or "4101".
std::string NameOfGroup(gid_t gid);

// What a failed lookup says: "memory ran out", or the system's reason.
std::string Failure(Outcome outcome, int error);

}  // namespace UserDatabase
