// Other users' files, as a board shared by several users and root's crontab
// has them: symbolic links in place of XFRATE.DAT, a history with an access
// ACL, a group member who runs the tools, a read-only history. Tests that
// give files to other users or run the tools as them need root, and skip
// without it; the users are bare numeric ids.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "fault_board.h"
#include "fault_files.h"
#include "history_text.h"
#include "test_files.h"

namespace {

using FaultBoard::Board;

// Each user's group has the same number as the user, and some tests rely on this by passing one id
// as both owner and group. The tools' messages are expected to show the bare number, as in "user
// 64202".
constexpr uid_t kBob = 64201;
constexpr uid_t kAlice = 64202;
constexpr gid_t kBobGroup = 64201;
constexpr gid_t kAliceGroup = 64202;
constexpr gid_t kBoardGroup = 64300;  // "bbs": the board's users

// GTEST_SKIP returns from the function it stands in, so the macro belongs directly in a test's
// body, ahead of the first chown. In a helper it would leave only the helper.
#define SKIP_UNLESS_ROOT() \
  if (geteuid() != 0) GTEST_SKIP() << "needs root: gives files to other users and runs the tools as them"

// The board's group is only a supplementary one. Files alice creates therefore normally start with
// her own group 64202, and the board's group appears on them only if the tool sets it.
const ChildProcess::Credentials kAliceInBoardGroup{kAlice, kAliceGroup, {kBoardGroup}};

// Runs as alice need her boards, in the temporary directory, and the tools
// where she can reach them: a build tree in a private home is copied to the
// temporary directory.
#define SKIP_UNLESS_ROOT_AND_ALICE_CAN_RUN_THE_TOOLS() \
  SKIP_UNLESS_ROOT();                                  \
  if (const std::string why = WhyAliceCantRunTheTools(); !why.empty()) GTEST_SKIP() << why

// An empty string means that alice can run both tools; otherwise the text is the reason to show
// for the skip. The probe directory serves only to find out where temporary directories are made,
// and it is the parent that gets checked.
std::string WhyAliceCantRunTheTools() {
  const TestFiles::TempDir probe;
  const std::string temporary = std::filesystem::path(probe.path).parent_path();
  const std::string alice = "uid " + std::to_string(kAlice);
  if (!ChildProcess::UserCanExecute(temporary, kAliceInBoardGroup)) {
    return alice + " can't enter the temporary directory " + temporary + " (TMPDIR), where her boards are";
  }
  // Both tools are checked up front because the tests loop over both: a skip for the second one
  // only would come after half of the cases had run.
  for (const char* tool : {XFRATE_BINARY, XFSETUP_BINARY}) {
    if (ChildProcess::ProgramFor(tool, kAliceInBoardGroup).empty()) {
      return alice + " can run neither " + tool + " nor a copy of it in " + temporary + " (mounted noexec?)";
    }
  }
  return {};
}

// The credentials in the options are overwritten even when no user is given, so leaving out the
// user means a start under the test's own identity, which is root in the tests that demand it.
ChildProcess::Result RunToEnd(const Board& board, ChildProcess::Options options,
                              std::optional<ChildProcess::Credentials> user = std::nullopt) {
  options.credentials = std::move(user);
  return ChildProcess::Finish(board.Start(options));
}

bool Holds(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// lstat describes a link itself, which the S_ISLNK checks depend on. If it fails, the test is
// marked as failed but goes on with a zeroed status, whose mode is neither a link nor a regular
// file.
struct stat StatusOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status;
}

// Another board's history, which a link might name.
const std::string kOtherHistory = HistoryText::History(HistoryText::Table{}, "12-24-90");

// Replaces the board's history with a link to a file in another directory and varies who owns the
// link. The directories and the target belong to the running user in every case, so the link's
// owner alone decides between following and refusing.
TEST(OwnershipFault, LinksAreFollowedOnlyWhenTheRunningUserOrRootOwnsThem) {
  SKIP_UNLESS_ROOT_AND_ALICE_CAN_RUN_THE_TOOLS();
  struct Case {
    const char* what;
    uid_t link_owner;
    std::optional<ChildProcess::Credentials> user;  // the tools run as root without
    bool target_exists;
    bool followed;
  };
  // The fields are the link's owner, the running user, whether the target exists and whether the
  // link is followed. The fourth row, for example, has bob's link in alice's own board with alice
  // running: the target is hers, and still the link is refused.
  const Case cases[] = {
      {"another user's link, root runs", kBob, std::nullopt, true, false},
      {"root's own link", 0, std::nullopt, true, true},
      {"the running user's own link", kAlice, kAliceInBoardGroup, true, true},
      {"another user's link, a user runs", kBob, kAliceInBoardGroup, true, false},
      {"a dangling own link", 0, std::nullopt, false, true},
      {"a dangling link of another user", kBob, std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    for (bool rating : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (rating ? ", xfrate" : ", xfsetup"));
      Board board(FaultBoard::OneNode(FaultBoard::RaisingLog()));
      // The board and the linked file's directory belong to the user who
      // runs the tools.
      const uid_t owner = c.user ? c.user->uid : 0;
      ASSERT_EQ(chown(board.dir.path.c_str(), owner, kBoardGroup), 0);
      // The linked file lies below the output directory, so alice has to be able to pass through
      // it. Without this a run could fail on the path and not on the link's owner.
      ASSERT_EQ(chmod(board.output.path.c_str(), 0755), 0);
      const std::string data = board.output.File("data");
      std::filesystem::create_directory(data);
      ASSERT_EQ(chown(data.c_str(), owner, kBoardGroup), 0);
      const std::string target = data + "/linked.dat";
      if (c.target_exists) {
        TestFiles::WriteFile(target, board.old_history);
        ASSERT_EQ(chown(target.c_str(), owner, kBoardGroup), 0);
      }
      const std::string history = board.dir.File("XFRATE.DAT");
      // The board starts with a regular XFRATE.DAT, and create_symlink fails on a name that is
      // taken.
      std::filesystem::remove(history);
      std::filesystem::create_symlink(target, history);
      // lchown changes the link itself. chown would go through it, changing the target's owner,
      // and would fail on the dangling links.
      ASSERT_EQ(lchown(history.c_str(), c.link_owner, kBoardGroup), 0);

      ChildProcess::Result outcome =
          RunToEnd(board, rating ? board.Options() : board.SetupOptions(FaultBoard::kSetupAnswers), c.user);
      EXPECT_TRUE(S_ISLNK(StatusOf(history).st_mode)) << "the link stays";
      if (!c.followed) {
        // Not even looked at: where another user's link leads is not this run's business.
        EXPECT_EQ(outcome.exit_status, 1);
        EXPECT_TRUE(Holds(outcome.out, "Path/File access error (the file is a symbolic link owned by another user)"))
            << outcome.out;
        EXPECT_EQ(TestFiles::FileExists(target) ? TestFiles::ReadFile(target) : "<none>",
                  c.target_exists ? board.old_history : "<none>");
      } else if (!c.target_exists && rating) {
        // A dangling link that may be followed splits the tools. xfrate needs a history to update
        // and reports it as missing, while xfsetup creates one through the link and so lands in
        // the branch below.
        EXPECT_EQ(outcome.exit_status, 1);
        EXPECT_TRUE(Holds(outcome.out, "The XFRATE.DAT File was not found")) << outcome.out;
        EXPECT_FALSE(TestFiles::FileExists(target));
      } else {
        EXPECT_EQ(outcome.exit_status, 0) << outcome.out;
        EXPECT_EQ(TestFiles::ReadFile(target), rating ? FaultBoard::RaisedHistory() : FaultBoard::kSetupHistory);
      }
      // xfsetup keeps a history it replaced (through the link) beside the link.
      const bool backed_up = !rating && c.followed && c.target_exists;
      // The listing is compared in full, so a temporary left beside the link would fail the test.
      // The link itself counts as XFRATE.DAT. A followed link to an existing file gives five names
      // for xfsetup, with XFRATE.BAK, and four for xfrate.
      EXPECT_EQ(board.Listing(), FaultBoard::BoardFiles(backed_up));
    }
  }
}

// Uses a test stop to make the timing certain: the run halts itself once the history is loaded,
// the test swaps the file for a link, and the run then goes on to its save.
TEST(OwnershipFault, LinkSwappedInDuringTheScanIsNotFollowed) {
  SKIP_UNLESS_ROOT();
  // Root's run has loaded the board's own history; then a link to some
  // other file takes its place. Whoever owns the link, the save must not go
  // through it.
  for (uid_t link_owner : {kBob, uid_t{0}}) {
    SCOPED_TRACE(link_owner == 0 ? "root's link" : "another user's link");
    Board board(FaultBoard::OneNode(FaultBoard::RaisingLog()));
    const std::string victim = board.output.File("victim.dat");
    TestFiles::WriteFile(victim, kOtherHistory);
    ChildProcess::Running rating = board.Start([&] {
      ChildProcess::Options options = board.Options();
      options.environment->push_back("XFRATE_TEST_STOP=history-loaded");
      return options;
    }());
    // If the run had ended before the stop, the swap would come too late to prove anything, so the
    // test gives up here.
    ASSERT_TRUE(ChildProcess::WaitUntilStopped(rating));
    const std::string history = board.dir.File("XFRATE.DAT");
    // The removal, the new link and its owner all have to be in place before Continue, since
    // nothing holds the run back after that.
    std::filesystem::remove(history);
    std::filesystem::create_symlink(victim, history);
    ASSERT_EQ(lchown(history.c_str(), link_owner, link_owner), 0);
    ChildProcess::Continue(rating);
    ChildProcess::Result outcome = ChildProcess::Finish(rating);
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_TRUE(Holds(outcome.out, "The XFRATE.DAT File ")) << outcome.out;
    // The refusal alone would not show that the target was left alone, so its bytes are compared
    // as well. The link must also still be there, not replaced by a regular file.
    EXPECT_EQ(TestFiles::ReadFile(victim), kOtherHistory);
    EXPECT_TRUE(S_ISLNK(StatusOf(history).st_mode));
  }
}

// RunToEnd gets no user here, so the tool starts as root and takes on the directory owner's
// identity by itself. That needs an owner found in the user database, which the bare numeric ids
// of the other tests need not be.
TEST(OwnershipFault, BoardUsersLinkAsTheBackupLeavesWhatItNames) {
  SKIP_UNLESS_ROOT();
  const std::optional<ChildProcess::Credentials> user = FaultBoard::BoardUser();
  if (!user) GTEST_SKIP() << "needs a user nobody in the user database";
  // In a board directory that the board's user owns, root's xfsetup finds
  // XFRATE.BAK a link of that user's to a file of root's. The run is the
  // user's, who may follow the link but can't reach the file: nothing
  // reaches it, not the backup's bytes, nor the history's mode or owner.
  Board board(FaultBoard::OneNode(FaultBoard::RaisingLog()));
  ASSERT_EQ(chown(board.dir.path.c_str(), user->uid, user->gid), 0);
  const std::string history = board.dir.File("XFRATE.DAT");
  // The history is the user's own and writable to that user, which leaves the backup as the only
  // step that can fail. Its mode 0600 also differs from the victim's 0644, so a mode copied to the
  // wrong file would show.
  ASSERT_EQ(chown(history.c_str(), user->uid, user->gid), 0);
  ASSERT_EQ(chmod(history.c_str(), 0600), 0);
  const std::string victim = board.output.File("victim.dat");
  TestFiles::WriteFile(victim, kOtherHistory);
  // The file itself is readable by everyone. What keeps the user out is the output directory above
  // it, which is not opened up here as it is in the link test, and which the expected message
  // names.
  ASSERT_EQ(chmod(victim.c_str(), 0644), 0);
  const std::string backup = board.dir.File("XFRATE.BAK");
  std::filesystem::create_symlink(victim, backup);
  // With the link owned by the user the run acts as, the rule on link owners lets it pass, and the
  // run gets as far as the target's directory.
  ASSERT_EQ(lchown(backup.c_str(), user->uid, user->gid), 0);

  ChildProcess::Result outcome = RunToEnd(board, board.SetupOptions(FaultBoard::kSetupAnswers));
  EXPECT_EQ(outcome.exit_status, 1);
  EXPECT_TRUE(Holds(outcome.out, "Path/File access error (Permission denied: running as " +
                                     std::string(FaultBoard::kBoardUserName) + ", who can't read " +
                                     std::filesystem::canonical(board.output.path).string() +
                                     ") (XFRATE.BAK not written; XFRATE.DAT unchanged)"))
      << outcome.out;
  // The backup comes before the new history is put in place, so a backup that fails has to leave
  // the old history untouched.
  EXPECT_EQ(board.History(), board.old_history);
  EXPECT_EQ(TestFiles::ReadFile(victim), kOtherHistory);
  // Had the history's mode or owner been applied through the link, the victim would now show 0600
  // or the board user's id.
  const struct stat status = StatusOf(victim);
  EXPECT_EQ(status.st_mode & 07777, 0644u);
  EXPECT_EQ(status.st_uid, 0u);
  EXPECT_TRUE(S_ISLNK(StatusOf(backup).st_mode));
}

// A failure is returned as text with the reason, so that a failed comparison prints why the
// attribute could not be read. A value over 4096 bytes counts as a failure too, but the access
// list compared here takes only 4 + 5 * 8 = 44.
std::string Attribute(const std::string& path, const char* name) {
  std::string value(4096, '\0');
  ssize_t size = lgetxattr(path.c_str(), name, value.data(), value.size());
  return size < 0 ? "<none: " + std::string(std::strerror(errno)) + ">"
                  : value.substr(0, static_cast<std::size_t>(size));
}

// Does not ask for root: a file's owner may set its access list, and bob appears in it only as a
// number.
TEST(OwnershipFault, AccessListAndOtherAttributesAreKept) {
  // user:bob:rw-, group:---, mask:rw-, other:--- on a history root owns.
  const std::string acl = FaultFiles::AccessAcl(kBob);
  for (bool rating : {true, false}) {
    SCOPED_TRACE(rating ? "xfrate" : "xfsetup");
    Board board(FaultBoard::OneNode(FaultBoard::RaisingLog()));
    const std::string history = board.dir.File("XFRATE.DAT");
    if (setxattr(history.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
      GTEST_SKIP() << "no POSIX ACLs on this file system: " << std::strerror(errno);
    }
    // Some file systems take access lists but no user attributes, so this one is optional and is
    // compared later only if it could be set.
    const bool user_attributes = setxattr(history.c_str(), "user.board", "main", 4, 0) == 0;
    const struct stat before = StatusOf(history);
    // With an access list, the group digit of the mode shows the mask, 6, though the group's own
    // entry is 0. A save that copied only the mode would thus give the group read and write access
    // that it never had.
    ASSERT_EQ(before.st_mode & 07777, 0660u) << "the group bits show the mask";

    ChildProcess::Result outcome =
        RunToEnd(board, rating ? board.Options() : board.SetupOptions(FaultBoard::kSetupAnswers));
    EXPECT_EQ(outcome.exit_status, 0) << outcome.out;
    EXPECT_EQ(board.History(), rating ? FaultBoard::RaisedHistory() : FaultBoard::kSetupHistory);
    const struct stat after = StatusOf(history);
    // The changed inode number shows that the history was replaced and not rewritten in place, so
    // its attributes must have been carried over to the new file.
    EXPECT_NE(after.st_ino, before.st_ino) << "a new file";
    EXPECT_EQ(after.st_mode & 07777, 0660u);
    EXPECT_EQ(Attribute(history, "system.posix_acl_access"), acl);
    if (user_attributes) {
      EXPECT_EQ(Attribute(history, "user.board"), "main");
    }
    if (!rating) {
      // The old history's copy has its access too.
      const std::string backup = board.dir.File("XFRATE.BAK");
      // The backup holds the same data as the old history, so it must not be open to more users
      // than that was.
      EXPECT_EQ(StatusOf(backup).st_mode & 07777, 0660u);
      EXPECT_EQ(Attribute(backup, "system.posix_acl_access"), acl);
    }
  }
}

// Has alice save over bob's file. The new file becomes hers, so what matters is whether its group
// can be carried over, and whether losing it would change who has access.
TEST(OwnershipFault, GroupMemberKeepsTheGroupOrTheFileStaysAsItIs) {
  SKIP_UNLESS_ROOT_AND_ALICE_CAN_RUN_THE_TOOLS();
  struct Case {
    const char* what;
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool saved;
    gid_t new_group;  // the owner becomes alice, who can't give the file away
  };
  // Alice can hand a file only to a group she is in. In 0660 bob:bbs that is the board's group,
  // and it is kept. In 0666 bob:bob it is 64201, which she is not in and which has access, so the
  // save is refused. In 0606 the group digit is 0, so the file may take her group 64202.
  const Case cases[] = {
      {"660 bob:bbs: the group is kept alone", kBob, kBoardGroup, 0660, true, kBoardGroup},
      {"666 bob:bob: alice may write, but the group can't be kept and has access", kBob, kBobGroup, 0666, false, 0},
      {"606 bob:bob: the group has no access to lose", kBob, kBobGroup, 0606, true, kAliceGroup},
  };
  for (const Case& c : cases) {
    for (bool rating : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (rating ? ", xfrate" : ", xfsetup"));
      Board board(FaultBoard::OneNode(FaultBoard::RaisingLog()));
      // The save puts a new file in the directory, so alice needs write access there as well. She
      // gets it through the board's group, with 0770.
      ASSERT_EQ(chown(board.dir.path.c_str(), 0, kBoardGroup), 0);
      ASSERT_EQ(chmod(board.dir.path.c_str(), 0770), 0);
      const std::string history = board.dir.File("XFRATE.DAT");
      ASSERT_EQ(chown(history.c_str(), c.owner, c.group), 0);
      ASSERT_EQ(chmod(history.c_str(), c.mode), 0);

      ChildProcess::Result outcome =
          RunToEnd(board, rating ? board.Options() : board.SetupOptions(FaultBoard::kSetupAnswers), kAliceInBoardGroup);
      const struct stat after = StatusOf(history);
      if (c.saved) {
        EXPECT_EQ(outcome.exit_status, 0) << outcome.out;
        EXPECT_EQ(board.History(), rating ? FaultBoard::RaisedHistory() : FaultBoard::kSetupHistory);
        EXPECT_EQ(after.st_uid, kAlice);
        EXPECT_EQ(after.st_gid, c.new_group);
      } else {
        EXPECT_EQ(outcome.exit_status, 1);
        EXPECT_TRUE(Holds(outcome.out,
                          "Path/File access error (the file's group, which has access to it, can't be "
                          "kept)"))
            << outcome.out;
        EXPECT_EQ(board.History(), board.old_history);
        EXPECT_EQ(after.st_uid, c.owner);
        EXPECT_EQ(after.st_gid, c.group);
      }
      // The mode is checked after both outcomes: a saved file is a new one and must be given the
      // old mode, for example 0606, and a refused one must not have been touched.
      EXPECT_EQ(after.st_mode & 07777, c.mode);
      EXPECT_EQ(board.Listing(), FaultBoard::BoardFiles(!rating && c.saved)) << "no backup for a refused setup";
    }
  }
}

// --verbose starts with the user the run ran as, also one that kept its own.
TEST(OwnershipFault, VerboseSaysAsWhichUserTheRunRan) {
  SKIP_UNLESS_ROOT_AND_ALICE_CAN_RUN_THE_TOOLS();
  for (bool as_alice : {true, false}) {
    SCOPED_TRACE(as_alice ? "alice" : "root");
    Board board(FaultBoard::OneNode(FaultBoard::RaisingLog()));
    if (as_alice) {
      // The directory and the history both go to alice, so she can save. In root's turn they stay
      // with root, and the run has no other identity to take on.
      ASSERT_EQ(chown(board.dir.path.c_str(), kAlice, kAliceGroup), 0);
      ASSERT_EQ(chown(board.dir.File("XFRATE.DAT").c_str(), kAlice, kAliceGroup), 0);
    }
    ChildProcess::Options options = board.Options();
    options.arguments = {"-v"};
    const ChildProcess::Result outcome =
        RunToEnd(board, options, as_alice ? std::optional(kAliceInBoardGroup) : std::nullopt);
    EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
    const std::string note = as_alice ? "xfrate: running as user 64202 (uid 64202, gid 64202)\n"
                                      : "xfrate: running as root (uid 0, gid 0)\n";
    // The note has to come first on standard error, so the start is compared and whatever follows
    // it is left open.
    EXPECT_TRUE(outcome.err.starts_with(note)) << outcome.err;
    // Runs again over the same board without -v. Standard error must then be empty, which also
    // shows that the first run left nothing to complain about.
    const ChildProcess::Result quiet =
        RunToEnd(board, board.Options(), as_alice ? std::optional(kAliceInBoardGroup) : std::nullopt);
    EXPECT_EQ(quiet.err, "") << "only under --verbose";
  }
}

// A history of another user's that alice may not write: the line names
// both users and the fix that leaves the board to its user (the owner of
// its directory, or in root's shared one the file's), and xfsetup says it
// before its first question.
TEST(OwnershipFault, AnotherUsersHistoryIsRefusedWithBothUsersAndTheFix) {
  SKIP_UNLESS_ROOT_AND_ALICE_CAN_RUN_THE_TOOLS();
  const std::string bob = "user " + std::to_string(kBob);
  const std::string alice = "user " + std::to_string(kAlice);
  struct Case {
    const char* what;
    uid_t directory_owner;
    uid_t history_owner;
    std::string owners;  // who owns it, as the line says
    std::string fix;     // with TOOL for the tool's name
  };
  // In the second row, root's file in bob's directory, the advice has two steps: give the file to
  // bob, then run the tool as him. In the last row alice owns the directory and is already the one
  // running, so changing the file's owner is enough.
  const Case cases[] = {
      {"the board user's history in its directory", kBob, kBob, bob, "run TOOL as " + bob},
      {"root's history in the board user's directory", kBob, 0, "root",
       "chown it to " + bob + " and run TOOL as " + bob},
      {"bob's history in root's shared directory", 0, kBob, bob, "run TOOL as " + bob},
      {"bob's history in alice's own directory", kAlice, kBob, bob, "chown it to " + alice},
  };
  for (const Case& c : cases) {
    for (bool rating : {true, false}) {
      const std::string tool = rating ? "xfrate" : "xfsetup";
      SCOPED_TRACE(std::string(c.what) + ", " + tool);
      Board board(FaultBoard::OneNode(FaultBoard::RaisingLog()));
      ASSERT_EQ(chown(board.dir.path.c_str(), c.directory_owner, kBoardGroup), 0);
      // The board's group may write the directory, so alice could replace the history by a rename
      // even though she can't write the file. The refusal therefore has to come from the file's
      // own permissions.
      ASSERT_EQ(chmod(board.dir.path.c_str(), 0775), 0);
      const std::string history = board.dir.File("XFRATE.DAT");
      // The owner's id serves as the group too. Alice is in neither group 0 nor 64201, so mode
      // 0644 leaves her with read access only.
      ASSERT_EQ(chown(history.c_str(), c.history_owner, c.history_owner), 0);
      ASSERT_EQ(chmod(history.c_str(), 0644), 0);

      const ChildProcess::Result outcome =
          RunToEnd(board, rating ? board.Options() : board.SetupOptions(FaultBoard::kSetupAnswers), kAliceInBoardGroup);
      std::string fix = c.fix;
      // Puts the tool's name in each place where TOOL stands, giving for example "run xfsetup as
      // user 64201". The loop ends because the names put in are lower case and hold no TOOL
      // themselves.
      for (std::size_t at; (at = fix.find("TOOL")) != std::string::npos;) fix.replace(at, 4, tool);
      const std::string line = "Path/File access error (the file belongs to another user; " + c.owners +
                               " owns it and " + alice + ", who runs this, can't write it: " + fix + ")";
      EXPECT_EQ(outcome.exit_status, 1);
      // xfrate meets the refusal when it saves and says so in front of the reason, while xfsetup
      // gives the reason alone.
      const std::string said = rating ? "xfrate: The XFRATE.DAT File could not be saved: " + line : "xfsetup: " + line;
      EXPECT_TRUE(Holds(outcome.err, said)) << outcome.err;
      EXPECT_EQ(board.History(), board.old_history);
      EXPECT_EQ(StatusOf(history).st_uid, c.history_owner);
      if (!rating) {
        EXPECT_FALSE(Holds(outcome.out, "Continue this SETUP program")) << "said before the first question";
      }
      EXPECT_EQ(board.Listing(), FaultBoard::kBoardFiles);
    }
  }
}

// A board directory that the group may read but not write: the failure
// says why in the system's words, and is heard where the console is not a
// terminal (cron mails standard error).
TEST(OwnershipFault, UnwritableDirectoryIsReportedWithTheReason) {
  SKIP_UNLESS_ROOT_AND_ALICE_CAN_RUN_THE_TOOLS();
  // The last two fields are the text expected around the shared line on standard output. xfsetup
  // adds the note on the backup only if there was a history to back up, and xfrate introduces the
  // line as a failed save.
  const struct {
    const char* what;
    bool rating;
    bool history;  // XFRATE.DAT there, alice's own
    std::string_view before;
    std::string_view after;
  } cases[] = {
      {"xfsetup, no history", false, false, "", "\r\n"},
      {"xfsetup over a history", false, true, "", " (XFRATE.BAK not written; XFRATE.DAT unchanged)\r\n"},
      {"xfrate", true, true, "The XFRATE.DAT File could not be saved: ", "; it keeps its previous content"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Board board(FaultBoard::OneNode(FaultBoard::RaisingLog()));
    ASSERT_EQ(chown(board.dir.path.c_str(), 0, kBoardGroup), 0);
    // With 0755 the group can list and enter the directory but not create files in it. The
    // history, where there is one, is made alice's own below, so the directory is the only
    // obstacle.
    ASSERT_EQ(chmod(board.dir.path.c_str(), 0755), 0);
    const std::string history = board.dir.File("XFRATE.DAT");
    if (c.history) {
      ASSERT_EQ(chown(history.c_str(), kAlice, kAliceGroup), 0);
    } else {
      ASSERT_EQ(unlink(history.c_str()), 0);
    }
    ChildProcess::Result outcome =
        RunToEnd(board, c.rating ? board.Options() : board.SetupOptions(FaultBoard::kSetupAnswers), kAliceInBoardGroup);
    EXPECT_EQ(outcome.exit_status, 1);
    // The message shows the resolved path, so the expected one goes through canonical too;
    // otherwise a temporary directory reached through a link would not match.
    const std::string line = "Path/File access error (Permission denied: running as user " + std::to_string(kAlice) +
                             ", who can't write " + std::filesystem::canonical(board.dir.path).string() + ")";
    EXPECT_TRUE(Holds(outcome.out, std::string(c.before) + line + std::string(c.after))) << outcome.out;
    const std::string tool = c.rating ? "xfrate: " : "xfsetup: ";
    // Standard error is checked for the tool's name and the reason, but not for the text that
    // follows it on standard output.
    EXPECT_TRUE(Holds(outcome.err, tool + std::string(c.before) + line)) << outcome.err;
    if (c.history) {
      EXPECT_EQ(board.History(), board.old_history);
    }
    // CALLER1, PCBPROT.DAT and XFRATE.CFG make three, and XFRATE.DAT is the fourth where it was
    // kept. A leftover temporary or a backup would raise the count.
    EXPECT_EQ(board.Listing().size(), c.history ? 4u : 3u) << "nothing written";
  }
}

// Permission bits don't stop root from writing, and an owner can replace a file in a directory of
// their own. The refusal thus depends on the tool itself looking at the mode, which is why both
// users are tried.
TEST(OwnershipFault, ReadOnlyHistoryIsRefusedForEveryUserRootIncluded) {
  SKIP_UNLESS_ROOT_AND_ALICE_CAN_RUN_THE_TOOLS();
  for (bool as_root : {true, false}) {
    for (bool rating : {true, false}) {
      SCOPED_TRACE(std::string(as_root ? "root" : "the file's owner") + (rating ? ", xfrate" : ", xfsetup"));
      Board board(FaultBoard::OneNode(FaultBoard::RaisingLog()));
      const std::string history = board.dir.File("XFRATE.DAT");
      std::optional<ChildProcess::Credentials> user;
      if (!as_root) {
        user = kAliceInBoardGroup;
        // Alice owns the directory as well as the file, so the file's mode is the only thing left
        // that can account for the refusal.
        ASSERT_EQ(chown(board.dir.path.c_str(), kAlice, kAliceGroup), 0);
        ASSERT_EQ(chown(history.c_str(), kAlice, kAliceGroup), 0);
      }
      ASSERT_EQ(chmod(history.c_str(), 0444), 0);
      ChildProcess::Result outcome =
          RunToEnd(board, rating ? board.Options() : board.SetupOptions(FaultBoard::kSetupAnswers), user);
      EXPECT_EQ(outcome.exit_status, 1);
      EXPECT_TRUE(Holds(outcome.out, rating ? "The XFRATE.DAT File could not be saved: Permission denied (the file is "
                                              "read-only); it keeps its previous content"
                                            : "\r\nPermission denied (the file is read-only)\r\n"))
          << outcome.out;
      EXPECT_EQ(board.History(), board.old_history);
      // The mode must still be 0444: the run may not make the file writable for its own use and
      // leave it so.
      EXPECT_EQ(StatusOf(history).st_mode & 07777, 0444u);
      EXPECT_EQ(board.Listing(), FaultBoard::kBoardFiles) << "no backup for a refused setup";
    }
  }
}

}  // namespace
