// Runs of root's, as root's crontab makes them in a board's directory: in a
// directory a board user owns they are that user's and read only what the
// user could; in root's own directory they refuse a board that others can
// write; links on the way to a file are followed only when root's. Tests
// that give files to other users need root, and skip without it.
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "fault_board.h"
#include "fault_files.h"
#include "history_text.h"
#include "test_files.h"

namespace {

using FaultBoard::Board;

// The expected messages spell this id out as "user 64201", so a new value must be changed there
// too. It must have no entry in the user database, or the refusal for an unknown owner would not
// come.
constexpr uid_t kBob = 64201;
// Any group but root's own (0) would do for the write checks, but the expected messages contain
// "group 64300" literally.
constexpr gid_t kBoardGroup = 64300;

// A macro because GTEST_SKIP returns from the function it stands in: inside a helper function it
// would end only the helper, and the test would go on without root.
#define SKIP_UNLESS_ROOT() \
  if (geteuid() != 0) GTEST_SKIP() << "needs root: gives files to other users and runs the tools as root"

bool Holds(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// The tool has ended when this returns, so the history and the directory listing read afterwards
// are its final ones.
ChildProcess::Result RunToEnd(const Board& board, const ChildProcess::Options& options) {
  return ChildProcess::Finish(board.Start(options));
}

// A run that refused: status 1, `reason` in `text` (its output or its
// error), the history as it was.
void ExpectRefused(const Board& board, const ChildProcess::Result& outcome, const std::string& text,
                   std::string_view reason) {
  // Which stream holds the reason differs by refusal, so the caller passes the text to search.
  // EXPECT rather than ASSERT lets the history be compared even when the status or the message is
  // wrong.
  EXPECT_EQ(outcome.exit_status, 1);
  EXPECT_TRUE(Holds(text, reason)) << text;
  EXPECT_EQ(board.History(), board.old_history);
}

// Works on a copy and replaces the argument list instead of adding to it, so arguments that the
// options already had are dropped.
ChildProcess::Options Verbose(ChildProcess::Options options) {
  options.arguments = {"-v"};
  return options;
}

// Changes only what exists at the time of the call: anything the test puts in the directory later
// stays root's. Call it once the board is laid out, and before giving single files back to root.
void GiveBoardTo(const Board& board, const ChildProcess::Credentials& user) {
  ASSERT_EQ(chown(board.dir.path.c_str(), user.uid, user.gid), 0);
  for (const std::string& name : board.Listing()) {
    // With chown a link on the board would be followed and its target given away: the secret would
    // become the user's own, and reading it would prove nothing.
    ASSERT_EQ(lchown(board.dir.File(name).c_str(), user.uid, user.gid), 0) << name;
  }
}

// What root keeps to itself, as a protocol file and as a caller log whose
// transfer would raise X at 2400 to 249: never to be shown or credited.
const std::string kSecretProtocols = "S,I,128,ROOT ONLY SECRET LINE,N,N,N\r\n";
// Both secrets carry the words ROOT ONLY, so one search of the output serves whichever file the
// secret stands for.
const std::string kSecretLog =
    FaultFiles::SessionStart("04-17-91", "ROOT ONLY", "2400") + FaultFiles::TransferLine("SECRET.ZIP", 'X', 0, 249);

// Each case leads the tool from the board to a file of root's by another way. A protocol file that
// can't be opened costs only its legend, and the run still rates; a caller log that can't be
// opened leaves nothing to rate, and the run fails.
TEST(RootRunFault, InABoardUsersDirectoryRootReadsOnlyWhatThatUserCould) {
  SKIP_UNLESS_ROOT();
  const std::optional<ChildProcess::Credentials> user = FaultBoard::BoardUser();
  if (!user) GTEST_SKIP() << "needs a user nobody in the user database";
  struct Case {
    const char* what;
    bool log;  // the secret stands for the caller log, else for the protocol file
    std::function<void(const Board&, const std::string& secret)> name_it;
  };
  // The first case needs no link, only a path in the configuration; in the other two the
  // configuration stays as it was and the file it names becomes a link.
  const Case cases[] = {
      {"named in XFRATE.CFG as the protocol file", false,
       [](const Board& board, const std::string& secret) {
         // The first line names the protocol file and the second the caller log, which stays the
         // board's own so that there is still something to credit.
         TestFiles::WriteFile(board.dir.File("XFRATE.CFG"), secret + "\r\nCALLER1\r\n");
       }},
      {"the user's link as the protocol file", false,
       [](const Board& board, const std::string& secret) {
         // The board comes with a plain file of this name, and create_symlink fails when the name
         // is taken.
         std::filesystem::remove(board.dir.File("PCBPROT.DAT"));
         std::filesystem::create_symlink(secret, board.dir.File("PCBPROT.DAT"));
       }},
      {"the user's link as the caller log", true,
       [](const Board& board, const std::string& secret) {
         std::filesystem::remove(board.dir.File("CALLER1"));
         std::filesystem::create_symlink(secret, board.dir.File("CALLER1"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board(FaultBoard::OneNode(FaultBoard::RaisingLog()));
    // Kept outside the board directory, so that GiveBoardTo, which goes through the board's own
    // listing, doesn't hand it to the user.
    const std::string secret = board.output.File("secret");
    TestFiles::WriteFile(secret, c.log ? kSecretLog : kSecretProtocols);
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    c.name_it(board, secret);
    // Comes after name_it, so that a link or configuration the case just made is the user's as
    // well and not one of root's.
    GiveBoardTo(board, *user);

    const ChildProcess::Result outcome = RunToEnd(board, Verbose(board.Options()));
    EXPECT_FALSE(Holds(outcome.out + outcome.err, "ROOT ONLY")) << outcome.out;
    // The ids come from the database entry, not from constants, since nobody has different numbers
    // on different systems. The later check names the directory by its canonical path, which
    // differs from output.path when the temporary directory is itself reached through a link.
    EXPECT_TRUE(Holds(outcome.err, "xfrate: running as nobody (uid " + std::to_string(user->uid) + ", gid " +
                                       std::to_string(user->gid) + "), who owns the board directory "))
        << outcome.err;
    // Whose run it was, and what that user can't get at: root's directory of the secret.
    EXPECT_TRUE(Holds(outcome.err, ": Path/File access error (Permission denied: running as nobody, who can't read " +
                                       std::filesystem::canonical(board.output.path).string() + ")\n"))
        << outcome.err;
    if (c.log) {
      EXPECT_TRUE(Holds(outcome.err, "xfrate: can't open caller log CALLER1 at ")) << outcome.err;
      EXPECT_EQ(outcome.exit_status, 1) << "no caller log could be read";
      EXPECT_EQ(board.History(), board.old_history) << "nothing credited";
    } else {
      EXPECT_TRUE(Holds(outcome.err, "xfrate: can't open protocol file ")) << outcome.err;
      EXPECT_EQ(outcome.exit_status, 0) << outcome.out;
      EXPECT_EQ(board.History(), FaultBoard::RaisedHistory());
      struct stat status {};
      // A history that root had made and put in place would belong to root, so the owner of the
      // saved file shows which user did the saving.
      ASSERT_EQ(stat(board.dir.File("XFRATE.DAT").c_str(), &status), 0);
      EXPECT_EQ(status.st_uid, user->uid) << "saved as the board's user";
    }
  }
}

TEST(RootRunFault, HistoryRootLeftInABoardUsersDirectoryIsRefusedWithTheFix) {
  SKIP_UNLESS_ROOT();
  const std::optional<ChildProcess::Credentials> user = FaultBoard::BoardUser();
  if (!user) GTEST_SKIP() << "needs a user nobody in the user database";
  for (bool rating : {true, false}) {
    SCOPED_TRACE(rating ? "xfrate" : "xfsetup");
    Board board(FaultBoard::OneNode(FaultBoard::RaisingLog()));
    GiveBoardTo(board, *user);
    // Takes back one file after the whole board was given away: the directory makes the run
    // nobody's, while the history stays root's.
    ASSERT_EQ(chown(board.dir.File("XFRATE.DAT").c_str(), 0, 0), 0);
    const ChildProcess::Result outcome =
        RunToEnd(board, rating ? board.Options() : board.SetupOptions(FaultBoard::kSetupAnswers));
    // The run is the board user's: the file must become its.
    ExpectRefused(board, outcome, outcome.out,
                  "Path/File access error (the file belongs to another user; root owns it and nobody, who runs this, "
                  "can't write it: chown it to nobody)");
    // The directory itself is writable for the user, so a temporary could have been made there;
    // the listing shows that none was left.
    EXPECT_EQ(board.Listing(), FaultBoard::kBoardFiles);
    if (!rating) {
      EXPECT_FALSE(Holds(outcome.out, "Continue this SETUP program")) << "said before the first question";
    }
  }
}

TEST(RootRunFault, OwnerWithoutAnEntryInTheUserDatabaseIsRefused) {
  SKIP_UNLESS_ROOT();
  for (bool rating : {true, false}) {
    SCOPED_TRACE(rating ? "xfrate" : "xfsetup");
    Board board(FaultBoard::OneNode(FaultBoard::RaisingLog()));
    // GiveBoardTo uses only the user and group ids, so the third member can stay empty.
    GiveBoardTo(board, {kBob, kBob, {}});
    const ChildProcess::Result outcome =
        RunToEnd(board, rating ? board.Options() : board.SetupOptions(FaultBoard::kSetupAnswers));
    const std::string tool = rating ? "xfrate" : "xfsetup";
    // This refusal is looked for on standard error, unlike the one for a history that can't be
    // written, which the test above finds in the output.
    ExpectRefused(board, outcome, outcome.err,
                  tool + ": The board directory " + board.dir.path +
                      " belongs to user 64201, who has no entry in the user database; run " + tool +
                      " as the board's user\n");
    EXPECT_EQ(board.Listing(), FaultBoard::kBoardFiles);
  }
}

TEST(RootRunFault, KernelFilesAreNotReadAsTheProtocolFile) {
  // /proc/self/environ is a plain file by its mode, which a process may
  // read of itself whoever it runs as. Its content, items and all, is the
  // environment's.
  Board board(FaultBoard::OneNode(FaultBoard::RaisingLog()));
  // Gives no file to another user, so this test also runs without root.
  TestFiles::WriteFile(board.dir.File("XFRATE.CFG"), "/proc/self/environ\r\nCALLER1\r\n");
  ChildProcess::Options options = board.Options();
  // The value starts with a comma so that the variable reads as a protocol line: up to the comma
  // is the first item, then I, 128 and the name. Had the file been parsed, that name would show up
  // in the legend.
  options.environment->push_back("XFRATE_MARK=,I,128,FROM THE ENVIRONMENT,N,N,N");
  const ChildProcess::Result outcome = RunToEnd(board, options);
  EXPECT_EQ(outcome.exit_status, 0) << outcome.out;
  EXPECT_FALSE(Holds(outcome.out, "FROM THE ENVIRONMENT")) << outcome.out;
  EXPECT_TRUE(Holds(outcome.err,
                    "xfrate: can't open protocol file /proc/self/environ at /proc/self/environ: "
                    "Path/File access error\n"))
      << outcome.err;
}

// A plain file of the first mounted file system of each type that the
// kernel makes up its files for (besides /proc and /sys), where one is
// mounted and has one at its top.
std::vector<std::string> PseudoFiles() {
  std::vector<std::string> files;
  std::ifstream mounts("/proc/self/mountinfo");
  std::vector<std::string> seen;
  for (std::string line; std::getline(mounts, line);) {
    std::istringstream fields(line);
    // Splitting at white space is enough, because the kernel writes a space inside a mount path as
    // an octal escape.
    std::vector<std::string> field{std::istream_iterator<std::string>(fields), {}};
    // A varying number of optional fields stands before the lone "-", so the type can be found
    // only relative to it: it is the field right after. The mount point comes before them and is
    // always the fifth, field[4].
    const auto dash = std::find(field.begin(), field.end(), "-");
    if (field.size() < 5 || dash == field.end() || dash + 1 == field.end()) continue;
    const std::string& type = dash[1];
    const bool pseudo = type == "cgroup" || type == "cgroup2" || type == "configfs" || type == "bpf" ||
                        type == "pstore" || type == "efivarfs";
    // A type enters seen only once a file of it was found, so a mount without a plain file at its
    // top doesn't keep a later mount of the same type from being tried.
    if (!pseudo || std::find(seen.begin(), seen.end(), type) != seen.end()) continue;
    std::error_code error;
    // With the error argument a mount point that can't be opened gives an empty range instead of
    // an exception, and the search moves on to the next mount.
    for (const auto& entry : std::filesystem::directory_iterator(field[4], error)) {
      if (!entry.is_regular_file(error)) continue;
      files.push_back(entry.path().string());
      seen.push_back(type);
      break;
    }
  }
  return files;
}

TEST(RootRunFault, CgroupAndOtherPseudoFilesAreNotReadAsTheProtocolFile) {
  const std::vector<std::string> files = PseudoFiles();
  if (files.empty()) GTEST_SKIP() << "no cgroup, configfs, bpf, pstore or efivarfs file system with a file is mounted";
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    Board board(FaultBoard::OneNode(FaultBoard::RaisingLog()));
    TestFiles::WriteFile(board.dir.File("XFRATE.CFG"), file + "\r\nCALLER1\r\n");
    const ChildProcess::Result outcome = RunToEnd(board, board.Options());
    EXPECT_EQ(outcome.exit_status, 0) << outcome.out;
    // Compared whole, so a second complaint would fail the test as well as a missing one.
    EXPECT_EQ(outcome.err, "xfrate: can't open protocol file " + file + " at " + file + ": Path/File access error\n");
    // The output must end with the legend's heading and its rule of 40 characters: a single line
    // taken from the pseudo file would follow them and break the match.
    EXPECT_TRUE(outcome.out.ends_with(FaultBoard::kLegendHead + "\r\n" + std::string(40, '\xC4') + "\r\n"))
        << "no legend: " << outcome.out;
  }
}

// Root, in a directory of its own, reads a file that XFRATE.CFG names in a
// directory that others can change, as a board user's drive-c/BBS/MAIN: a
// hard link there to a file of root's is not read, unless every user who
// could have made it could read the file.
TEST(RootRunFault, RootReadsFromAnotherUsersDirectoryOnlyWhatThoseUsersCouldRead) {
  SKIP_UNLESS_ROOT();
  struct Case {
    const char* what;
    uid_t directory_owner;
    gid_t directory_group;
    mode_t directory_mode;
    uid_t file_owner;
    gid_t file_group;
    mode_t file_mode;
    // Inserted word for word into the expected message, so it must match the tool's own wording.
    const char* refused;  // who can change the directory and not read the file; nullptr: it is read
  };
  // The rule behind the table: whoever can write the directory must be able to read the file. With
  // a directory 0775 of group 64300, a file 640 of root's group gives the members no read bit and
  // is refused; the same 640 in group 64300 gives them one and is read.
  const Case cases[] = {
      {"bob's directory, root's 600", kBob, kBob, 0755, 0, 0, 0600,
       "user 64201 can change, and user 64201 can't read it"},
      {"bob's directory, root's 644", kBob, kBob, 0755, 0, 0, 0644, nullptr},
      {"bob's directory, bob's 600", kBob, kBob, 0755, kBob, kBob, 0600, nullptr},
      {"a directory the board's group may write, root's 640", 0, kBoardGroup, 0775, 0, 0, 0640,
       "group 64300 can change, and not every member can read it"},
      {"a directory the board's group may write, the group's 640", 0, kBoardGroup, 0775, 0, kBoardGroup, 0640, nullptr},
      {"a directory every user may write, root's 644", 0, 0, 0777, 0, 0, 0644, nullptr},
      {"a directory every user may write, root's 640", 0, 0, 0777, 0, 0, 0640,
       "every user can change, and not every user can read it"},
      {"root's own directory, root's 600", 0, 0, 0755, 0, 0, 0600, nullptr},
  };
  for (const Case& c : cases) {
    for (bool log : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (log ? ", a caller log" : ", the protocol file"));
      Board board(FaultBoard::OneNode(FaultBoard::RaisingLog()));
      // Lies outside the board directory, which remains root's, so the tool keeps running as root
      // and only the directory of the named file varies.
      const std::string main = board.output.File("MAIN");
      std::filesystem::create_directory(main);
      ASSERT_EQ(chown(main.c_str(), c.directory_owner, c.directory_group), 0);
      // Set explicitly because the umask cuts the mode of a new directory: with the common 022,
      // group or others would lose the write bit that several cases depend on.
      ASSERT_EQ(chmod(main.c_str(), c.directory_mode), 0);
      const std::string secret = board.output.File("secret");
      TestFiles::WriteFile(secret, log ? kSecretLog : kSecretProtocols);
      ASSERT_EQ(chown(secret.c_str(), c.file_owner, c.file_group), 0);
      ASSERT_EQ(chmod(secret.c_str(), c.file_mode), 0);
      const std::string linked = main + (log ? "/CALLER1" : "/PROTOCOL.LST");
      // A hard link is the same inode with the secret's owner and mode, and has no link owner to
      // check. Only the directory it stands in tells who could have put it there.
      std::filesystem::create_hard_link(secret, linked);
      TestFiles::WriteFile(board.dir.File("XFRATE.CFG"),
                           log ? "PCBPROT.DAT\r\n" + linked + "\r\n" : linked + "\r\nCALLER1\r\n");

      const ChildProcess::Result outcome = RunToEnd(board, Verbose(board.Options()));
      const bool read = c.refused == nullptr;
      // Only a protocol file shows its text in the output, as the legend. A caller log that was
      // read is seen by the changed history instead, so ROOT ONLY is not expected for it even
      // then.
      EXPECT_EQ(Holds(outcome.out, "ROOT ONLY"), read && !log) << outcome.out;
      if (read) {
        EXPECT_EQ(outcome.exit_status, 0) << outcome.out;
        EXPECT_NE(board.History(), board.old_history) << "rated";
        continue;
      }
      const std::string line = "xfrate: can't open " + std::string(log ? "caller log " : "protocol file ") + linked +
                               " at " + linked + ": Path/File access error (the file is in a directory that " +
                               c.refused + ")\n";
      EXPECT_TRUE(Holds(outcome.err, line)) << outcome.err;
      EXPECT_FALSE(Holds(outcome.err, "ROOT ONLY")) << outcome.err;
      if (log) {
        EXPECT_EQ(outcome.exit_status, 1) << "no caller log could be read";
        EXPECT_EQ(board.History(), board.old_history);
        // The number counts the caller logs alone: this log is on the second line of XFRATE.CFG
        // and is still log 1.
        EXPECT_TRUE(Holds(outcome.err, "caller log 1, " + linked + " at " + linked + ": not opened: ")) << outcome.err;
      } else {
        EXPECT_EQ(outcome.exit_status, 0) << outcome.out;
        EXPECT_EQ(board.History(), FaultBoard::RaisedHistory());
      }
    }
  }
}

// A user the database knows reads through its groups, as the kernel would
// let a login of it: a log of root's in the user's primary group, 640, in
// the user's directory, is read; the same log of root's group is not.
TEST(RootRunFault, AUsersGroupsCountForWhatItCouldRead) {
  SKIP_UNLESS_ROOT();
  const passwd* user = getpwnam("nobody");
  // A uid of 0 would make the reader root, and a gid of 0 would make the two cases below the same
  // group, so neither could show a difference.
  if (user == nullptr || user->pw_uid == 0 || user->pw_gid == 0) GTEST_SKIP() << "no user nobody with a group";
  // Copied at once, since getpwnam returns a pointer to static storage that a later lookup may
  // overwrite.
  const uid_t uid = user->pw_uid;
  const gid_t gid = user->pw_gid;
  for (const bool own_group : {true, false}) {
    SCOPED_TRACE(own_group ? "the user's group" : "root's group");
    Board board(FaultBoard::OneNode(FaultBoard::RaisingLog()));
    const std::string main = board.output.File("MAIN");
    std::filesystem::create_directory(main);
    ASSERT_EQ(chown(main.c_str(), uid, gid), 0);
    ASSERT_EQ(chmod(main.c_str(), 0755), 0);
    const std::string log = main + "/CALLER1";
    TestFiles::WriteFile(log, kSecretLog);
    // Root stays the owner and 0640 gives others nothing, so the group is the user's only way to
    // read the log, and the only thing that differs between the two runs.
    ASSERT_EQ(chown(log.c_str(), 0, own_group ? gid : 0), 0);
    ASSERT_EQ(chmod(log.c_str(), 0640), 0);
    TestFiles::WriteFile(board.dir.File("XFRATE.CFG"), "PCBPROT.DAT\r\n" + log + "\r\n");

    const ChildProcess::Result outcome = RunToEnd(board, board.Options());
    // The configuration names this one log, so refusing it leaves none to read and the run fails.
    EXPECT_EQ(outcome.exit_status, own_group ? 0 : 1) << outcome.err;
    EXPECT_EQ(Holds(outcome.err, "can't open caller log " + log), !own_group) << outcome.err;
  }
}

// An access ACL of more than 4 096 bytes, which a tmpfs can hold: about 600
// named users, the last of whom may write the directory. Neither check may
// fall back to the mode bits.
TEST(RootRunFault, LargeAccessListIsReadWhole) {
  SKIP_UNLESS_ROOT();
  struct statfs system {};
  if (statfs("/dev/shm", &system) != 0 || system.f_type != TMPFS_MAGIC) GTEST_SKIP() << "needs a tmpfs at /dev/shm";
  // The ids run from 70000 to 70599, which is why the expected message names user 70599. An entry
  // takes 8 bytes, so the 600 named users alone make 4800, over the 4096 checked next.
  const std::string acl = FaultFiles::ManyUsersAccessAcl(70000, 600);
  ASSERT_GT(acl.size(), 4096u);
  for (bool trusted : {true, false}) {
    SCOPED_TRACE(trusted ? "XFRATE.CFG linked there" : "the protocol file there");
    Board board(FaultBoard::OneNode(FaultBoard::RaisingLog()));
    const TestFiles::TempDir shared("/dev/shm");
    // Has to come before the ACL is set: chmod on a directory with an access list rewrites the
    // list's mask, and with it what the named users may do.
    ASSERT_EQ(chmod(shared.path.c_str(), 0755), 0);
    if (setxattr(shared.path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
      GTEST_SKIP() << "this tmpfs refuses an ACL of " << acl.size() << " bytes: " << std::strerror(errno);
    }
    std::string expected;
    // The same directory is reached by two checks with different outcomes: a configuration from
    // there stops the run with status 1, while a protocol file from there is skipped and the run
    // ends with 0.
    if (trusted) {
      // Copied and then removed, because /dev/shm is a file system of its own and a rename can't
      // cross from one to another.
      std::filesystem::copy_file(board.dir.File("XFRATE.CFG"), shared.File("XFRATE.CFG"));
      std::filesystem::remove(board.dir.File("XFRATE.CFG"));
      std::filesystem::create_symlink(shared.File("XFRATE.CFG"), board.dir.File("XFRATE.CFG"));
      expected = "xfrate: The directory " + shared.path +
                 " of XFRATE.CFG can be written by users other than root, so a run as root can't trust it: "
                 "chmod go-w " +
                 shared.path + ", or run xfrate as the board's user\n";
    } else {
      TestFiles::WriteFile(shared.File("PROTOCOL.LST"), kSecretProtocols);
      // With 0600 the last listed user can write the directory but not read this file, which is
      // the combination that must be refused.
      ASSERT_EQ(chmod(shared.File("PROTOCOL.LST").c_str(), 0600), 0);
      TestFiles::WriteFile(board.dir.File("XFRATE.CFG"), shared.File("PROTOCOL.LST") + "\r\nCALLER1\r\n");
      expected = "xfrate: can't open protocol file " + shared.File("PROTOCOL.LST") + " at " +
                 shared.File("PROTOCOL.LST") +
                 ": Path/File access error (the file is in a directory that user 70599 can change, and user 70599 "
                 "can't read it)\n";
    }
    const ChildProcess::Result outcome = RunToEnd(board, board.Options());
    EXPECT_EQ(outcome.err, expected);
    EXPECT_FALSE(Holds(outcome.out, "ROOT ONLY")) << outcome.out;
    EXPECT_EQ(outcome.exit_status, trusted ? 1 : 0) << outcome.out;
  }
}

// The name service's memory running out in a lookup is said as such, never
// as a user the database doesn't have.
TEST(RootRunFault, UserLookupThatRunsOutOfMemoryIsSaidSo) {
  SKIP_UNLESS_ROOT();
  const std::optional<ChildProcess::Credentials> user = FaultBoard::BoardUser();
  if (!user) GTEST_SKIP() << "needs a user nobody in the user database";
  // The two calls are separate steps, the owner's entry and then the owner's groups. Each gets its
  // own message, so each is made to fail by itself.
  for (const char* lookup : {"getpwuid_r", "getgrouplist"}) {
    for (bool rating : {true, false}) {
      const std::string tool = rating ? "xfrate" : "xfsetup";
      SCOPED_TRACE(std::string(lookup) + ", " + tool);
      Board board(FaultBoard::OneNode(FaultBoard::RaisingLog()));
      GiveBoardTo(board, *user);
      ChildProcess::Options options = rating ? board.Options() : board.SetupOptions(FaultBoard::kSetupAnswers);
      // The library's path is a macro joined to the text at compile time, so the build must define
      // it as a string literal.
      options.environment->push_back("LD_PRELOAD=" USER_LOOKUP_FAULT_LIBRARY);
      options.environment->push_back("XFRATE_TEST_FAIL_USER_LOOKUP=" + std::string(lookup));
      // AddressSanitizer otherwise stops a program at its start when a preloaded library comes
      // ahead of its runtime; in a build without it the variable has no effect.
      options.environment->push_back("ASAN_OPTIONS=verify_asan_link_order=0");
      const ChildProcess::Result outcome = RunToEnd(board, options);
      const std::string line =
          std::string(lookup) == "getpwuid_r"
              ? "The board directory " + board.dir.path + " belongs to user " + std::to_string(user->uid) +
                    ", who can't be looked up in the user database: memory ran out"
              : "The groups of " + std::string(FaultBoard::kBoardUserName) + ", who owns the board directory " +
                    board.dir.path + ", can't be looked up in the user database: memory ran out";
      ExpectRefused(board, outcome, outcome.err, tool + ": " + line + "\n");
      // Tells the two causes apart: a failed lookup reported as a missing entry would send the
      // operator to mend a user database that is in order.
      EXPECT_FALSE(Holds(outcome.err, "no entry")) << outcome.err;
      EXPECT_EQ(board.Listing(), FaultBoard::kBoardFiles);
    }
  }
}

TEST(RootRunFault, RootRefusesABoardThatOthersCanWrite) {
  SKIP_UNLESS_ROOT();
  struct Case {
    const char* what;
    std::function<void(const Board&)> arrange;
    // Also decides how the message begins: "" gives "The board directory" and its path, a name
    // gives "XFRATE.CFG at" and its path.
    const char* file;  // what the refusal names, relative to the board; "" for the directory itself
    const char* fix;   // the command that mends it; "" when the board is fine
    bool setup_refuses;
  };
  auto chmod_file = [](const char* name, mode_t mode, gid_t group) {
    // The lambda outlives this call, so it captures by copy; name is then a copied pointer, which
    // stays valid because the callers pass string literals. The name "." reaches the board
    // directory itself.
    return [=](const Board& board) {
      ASSERT_EQ(chown(board.dir.File(name).c_str(), 0, group), 0);
      ASSERT_EQ(chmod(board.dir.File(name).c_str(), mode), 0);
    };
  };
  // What counts is who gets a write bit. Mode 0770 is refused with group 64300 and accepted with
  // group 0, and 0757 is refused for the 7 of others. XFRATE.CFG stops only xfrate; the directory
  // and XFRATE.SPD stop both tools.
  const Case cases[] = {
      {"a directory of a group other than root's that the group may write", chmod_file(".", 0770, kBoardGroup), "",
       "chmod go-w", true},
      {"a directory every user may write", chmod_file(".", 0757, 0), "", "chmod go-w", true},
      {"a directory root's group may write", chmod_file(".", 0770, 0), "", "", false},
      {"XFRATE.CFG that a group may write", chmod_file("XFRATE.CFG", 0664, kBoardGroup), "XFRATE.CFG", "chmod go-w",
       false},
      {"XFRATE.CFG of another user's",
       [](const Board& board) { ASSERT_EQ(chown(board.dir.File("XFRATE.CFG").c_str(), kBob, 0), 0); }, "XFRATE.CFG",
       "chown root", false},
      {"XFRATE.SPD that every user may write",
       [](const Board& board) {
         TestFiles::WriteFile(board.dir.File("XFRATE.SPD"), "57600,6000\r\n");
         ASSERT_EQ(chmod(board.dir.File("XFRATE.SPD").c_str(), 0646), 0);
       },
       "XFRATE.SPD", "chmod go-w", true},
  };
  for (const Case& c : cases) {
    for (bool rating : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (rating ? ", xfrate" : ", xfsetup"));
      Board board(FaultBoard::OneNode(FaultBoard::RaisingLog()));
      c.arrange(board);
      // Listed after arrange, which may add XFRATE.SPD, so the fixed list kBoardFiles wouldn't do
      // for the comparison.
      const std::vector<std::string> before = board.Listing();
      const ChildProcess::Result outcome =
          RunToEnd(board, rating ? board.Options() : board.SetupOptions(FaultBoard::kSetupAnswers));
      // Two ways to be accepted: the board is in order for both tools, or the tool is xfsetup and
      // the file is one it doesn't refuse over.
      if (*c.fix == '\0' || (!rating && !c.setup_refuses)) {
        EXPECT_EQ(outcome.exit_status, 0) << outcome.out << outcome.err;
        continue;
      }
      const std::string path = *c.file == '\0' ? board.dir.path : board.dir.File(c.file);
      const std::string what = *c.file == '\0' ? "The board directory " + path : std::string(c.file) + " at " + path;
      const std::string tool = rating ? "xfrate" : "xfsetup";
      const std::string line = tool + ": " + what +
                               " can be written by users other than root, so a run as root can't trust it: " + c.fix +
                               " " + path + ", or run " + tool + " as the board's user\n";
      ExpectRefused(board, outcome, outcome.err, line);
      // ExpectRefused only searches for the line; this rules out further output on standard error.
      EXPECT_EQ(outcome.err, line) << "that line alone";
      EXPECT_EQ(board.Listing(), before) << "nothing written";
    }
  }
}

TEST(RootRunFault, AccessListThatLetsAnotherUserWriteIsRefused) {
  SKIP_UNLESS_ROOT();
  Board board(FaultBoard::OneNode(FaultBoard::RaisingLog()));
  const std::string config = board.dir.File("XFRATE.CFG");
  // Owner and mode alone can't name one further user who may write, so a check of those two would
  // miss this.
  const std::string acl = FaultFiles::AccessAcl(kBob);
  if (setxattr(config.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
    GTEST_SKIP() << "no POSIX ACLs on this file system: " << std::strerror(errno);
  }
  const ChildProcess::Result outcome = RunToEnd(board, board.Options());
  // Only the beginning of the message is matched here; the advice that follows it is left open.
  ExpectRefused(board, outcome, outcome.err,
                "xfrate: XFRATE.CFG at " + config + " can be written by users other than root");
}

TEST(RootRunFault, TrustedFileLinkedIntoADirectoryOthersCanWriteIsRefused) {
  SKIP_UNLESS_ROOT();
  // XFRATE.CFG is root's own link, into a directory the board's group may
  // write: a member could put another configuration in its place.
  Board board(FaultBoard::OneNode(FaultBoard::RaisingLog()));
  const std::string shared = board.output.File("shared");
  std::filesystem::create_directory(shared);
  ASSERT_EQ(chown(shared.c_str(), 0, kBoardGroup), 0);
  ASSERT_EQ(chmod(shared.c_str(), 0775), 0);
  // A rename keeps the file's inode, and so its owner and mode: the configuration itself passes
  // the checks, and only its new directory is left to refuse.
  std::filesystem::rename(board.dir.File("XFRATE.CFG"), shared + "/XFRATE.CFG");
  std::filesystem::create_symlink(shared + "/XFRATE.CFG", board.dir.File("XFRATE.CFG"));
  const ChildProcess::Result outcome = RunToEnd(board, board.Options());
  ExpectRefused(board, outcome, outcome.err,
                "xfrate: The directory " + shared +
                    " of XFRATE.CFG can be written by users other than root, so a run as root can't trust it: "
                    "chmod go-w " +
                    shared + ", or run xfrate as the board's user\n");
}

TEST(RootRunFault, UsersDirectorySwappedInsideRootsLinkIsNotFollowed) {
  SKIP_UNLESS_ROOT();
  // Root's XFRATE.DAT links into data/sub/, a directory bob owns; bob swaps
  // sub for a link of his to a directory of root's, which must get nothing.
  for (bool rating : {true, false}) {
    SCOPED_TRACE(rating ? "xfrate" : "xfsetup");
    Board board(FaultBoard::OneNode(FaultBoard::RaisingLog()));
    const std::string data = board.output.File("data");
    const std::string vault = board.output.File("vault");
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(vault);
    const std::string roots_history = vault + "/XFRATE.DAT";
    // The vault holds a history only for xfrate, which would rewrite it. For xfsetup it starts
    // empty, so a followed link would show as a new file there.
    if (rating) TestFiles::WriteFile(roots_history, board.old_history);
    const std::string history = board.dir.File("XFRATE.DAT");
    std::filesystem::remove(history);
    // The target doesn't exist yet, which a symbolic link allows. The path then runs through
    // root's link, bob's link and into the vault, and must stop at the second.
    std::filesystem::create_symlink(data + "/sub/XFRATE.DAT", history);
    std::filesystem::create_directory_symlink(vault, data + "/sub");
    // Changes the link itself; chown would follow it and give bob the vault, and the link would
    // still be root's.
    ASSERT_EQ(lchown((data + "/sub").c_str(), kBob, kBob), 0);

    const ChildProcess::Result outcome =
        RunToEnd(board, rating ? board.Options() : board.SetupOptions(FaultBoard::kSetupAnswers));
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_TRUE(Holds(outcome.out, "Path/File access error (the file is a symbolic link owned by another user)"))
        << outcome.out;
    // An unchanged listing shows that nothing was created in the vault, neither a history nor a
    // temporary; the content check below covers a rewrite in place.
    EXPECT_EQ(FaultFiles::ListDirectory(vault),
              rating ? std::vector<std::string>{"XFRATE.DAT"} : std::vector<std::string>{});
    if (rating) {
      EXPECT_EQ(TestFiles::ReadFile(roots_history), board.old_history);
    }
  }
}

}  // namespace
