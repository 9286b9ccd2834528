// xfrate as a nightly job runs it: --bulletin puts the report in place of the
// callers' bulletin after a run that went through, and only then; --quiet
// keeps standard output empty; --dry-run writes nothing and ends as the run
// would. Also -v's logon dates, by which a log of another board or year
// shows. The board is laid out as the guide lays it out: xfrate's own
// directory beside the directory that stands for drive C:, which holds the
// host's files and the bulletin's folder.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "caller_log_text.h"
#include "child_process.h"
#include "emulator.h"
#include "history_text.h"
#include "pty_session.h"
#include "test_files.h"

namespace {

using CallerLogText::Download;
using CallerLogText::Logon;
using CallerLogText::Record;
using TestFiles::ReadFile;
using TestFiles::TempDir;
using TestFiles::WriteFile;

constexpr std::string_view kBulletinName = "C:\\BBS\\BULLETIN\\XFRATE.BLT";
// What the board showed its callers yesterday: not a report, and not text
// that any run could write.
const std::string kYesterday = "Yesterday's \xCD\xCD bulletin\r\n\x1A";
const std::string kDryRunLine = "xfrate: a dry run: no lock is taken and no file is written\n";

const std::string kProtocols =
    "X,I,128,Xmodem (checksum),N,N,N\r\n"
    "Y,I,1024,Ymodem batch,N,N,N\r\n"
    "Z,D,1024,Zmodem batch (external),N,Y,N\r\n";

const std::string kNode1 =
    Logon("03-14-25", "NORA VELLACOTT (9600E) PINE HOLLOW, WA") + Download("TIDECHRT.ZIP", 'Z', "T/E=0  CPS=1042") +
    Download("REEFMAPS.ZIP", 'Y', "T/E=1  CPS=990") + Record("03-14-25 (19:11) (1) NORA VELLACOTT Off Normally");
const std::string kNode2 = Logon("03-15-25", "OTIS MERRIWEATHER (2400) CEDAR BLUFF, OR") +
                           Download("KNOTS.TXT", 'X', "T/E=0  CPS=231") +
                           Record("03-15-25 (08:52) (2) OTIS MERRIWEATHER Off Normally");

std::string HistoryFrom(std::string_view date_line) { return HistoryText::WithRates({{'Z', 7, 1011}}, date_line); }

// xfrate's own directory (home) holds XFRATE.CFG and XFRATE.DAT; the
// host's files are C:\BBS\MAIN\, the bulletin goes to C:\BBS\BULLETIN\.
struct DriveBoard {
  TempDir root;
  std::string home = root.File("xfrate");
  std::string drive = root.File("drive-c");
  std::string bulletins = drive + "/BBS/BULLETIN";

  explicit DriveBoard(std::string_view log1 = kNode1, std::string_view date_line = "03-14-25") {
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(drive + "/BBS/MAIN");
    std::filesystem::create_directories(bulletins);
    WriteFile(home + "/XFRATE.CFG",
              "C:\\BBS\\MAIN\\PROTOCOL.LST\r\nC:\\BBS\\MAIN\\CALLER1\r\nC:\\BBS\\MAIN\\CALLER2\r\n");
    WriteFile(home + "/XFRATE.DAT", HistoryFrom(date_line));
    WriteFile(drive + "/BBS/MAIN/PROTOCOL.LST", kProtocols);
    WriteFile(drive + "/BBS/MAIN/CALLER1", log1);
    WriteFile(drive + "/BBS/MAIN/CALLER2", kNode2);
  }

  std::string Bulletin() const { return bulletins + "/XFRATE.BLT"; }
  std::string History() const {
    return TestFiles::FileExists(home + "/XFRATE.DAT") ? ReadFile(home + "/XFRATE.DAT") : "<none>";
  }

  // Without a charset, XFRATE_CHARSET is not set (the locale is C).
  ChildProcess::Options Options(const std::vector<std::string>& arguments, std::string_view charset = "utf-8",
                                const std::vector<std::string>& extra = {}) const {
    ChildProcess::Options options;
    options.program = XFRATE_BINARY;
    options.arguments = arguments;
    options.directory = home;
    std::vector<std::string> environment = {"XFRATE_DRIVE_C=" + drive};
    if (!charset.empty()) environment.push_back("XFRATE_CHARSET=" + std::string(charset));
    environment.insert(environment.end(), extra.begin(), extra.end());
    options.environment = ChildProcess::BaseEnvironment(environment);
    return options;
  }
  ChildProcess::Result Run(const std::vector<std::string>& arguments, std::string_view charset = "utf-8") const {
    return ChildProcess::Run(Options(arguments, charset));
  }
};

std::vector<std::string> Names(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct stat StatusOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status;
}

// Every entry under `root`, one a line: its path, kind and mode, owner,
// size, modification time, and its bytes (a link's text): what a run that
// writes nothing leaves as it was.
std::string TreeOf(const std::string& root) {
  std::string tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string path = entry.path().string();
    const struct stat status = StatusOf(path);
    tree += path.substr(root.size()) + " " + std::to_string(status.st_mode) + " " + std::to_string(status.st_uid) +
            " " + std::to_string(status.st_size) + " " + std::to_string(status.st_mtim.tv_sec) + "." +
            std::to_string(status.st_mtim.tv_nsec) + " ";
    if (S_ISLNK(status.st_mode)) {
      tree += std::filesystem::read_symlink(path).string();
    } else if (S_ISREG(status.st_mode)) {
      tree += ReadFile(path);
    }
    tree += "\n";
  }
  return tree;
}

bool Holds(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// What `XFRATE_CHARSET=cp437 xfrate >FILE` writes on a board like these:
// the bytes every bulletin must hold.
ChildProcess::Result PlainCp437Run() {
  const DriveBoard board;
  return board.Run({}, "cp437");
}

TEST(BulletinTest, HoldsTheBytesOfACp437RunWhateverTheConsole) {
  const ChildProcess::Result plain = PlainCp437Run();
  ASSERT_EQ(plain.exit_status, 0) << plain.err;
  ASSERT_TRUE(plain.out.starts_with("       PCBoard  File Transfer CPS  Ratings for Node(s) 1 2 \r\n")) << plain.out;
  ASSERT_TRUE(Holds(plain.out, "\r\n\xDA\xC4\xC4")) << "code page 437 box characters, CR LF";
  ASSERT_TRUE(plain.out.ends_with("Z = Zmodem batch (external)\r\n"));
  const DriveBoard utf8_board;
  const ChildProcess::Result utf8_console = utf8_board.Run({});
  ASSERT_TRUE(Holds(utf8_console.out, "\n┌──")) << utf8_console.out;

  struct Case {
    const char* what;
    std::string_view charset;
    std::vector<std::string> arguments;
    const std::string* out;  // what standard output gets
    bool verbose = false;
  };
  const std::string nothing;
  const std::string file(kBulletinName);
  const Case cases[] = {
      {"a UTF-8 console", "utf-8", {"--bulletin", file}, &utf8_console.out},
      {"a code page 437 console", "cp437", {"-b", file}, &plain.out},
      {"the locale's character set", "", {"--bulletin=" + file}, &plain.out},
      {"quiet", "utf-8", {"--quiet", "--bulletin", file}, &nothing},
      {"grouped", "utf-8", {"-qb" + file}, &nothing},
      {"verbose and quiet", "utf-8", {"-b", file, "-vq"}, &nothing, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DriveBoard board;
    WriteFile(board.Bulletin(), kYesterday);
    const ChildProcess::Result run = board.Run(c.arguments, c.charset);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(ReadFile(board.Bulletin()), plain.out);
    EXPECT_EQ(run.out, *c.out);
    if (!c.verbose) {
      EXPECT_EQ(run.err, plain.err);
    }
    EXPECT_EQ(board.History(), HistoryText::WithRates({{'Z', 7, 1042}, {'X', 4, 231}, {'Y', 7, 990}}, "03-14-25"));
    EXPECT_EQ(Names(board.bulletins), std::vector<std::string>{"XFRATE.BLT"}) << "no temporary left";
  }

  // On a terminal the screen is cleared first; the bulletin is the same.
  const DriveBoard board;
  PtySession::Options terminal;
  terminal.program = XFRATE_BINARY;
  terminal.arguments = {"-b", file};
  terminal.directory = board.home;
  terminal.environment =
      ChildProcess::BaseEnvironment({"XFRATE_CHARSET=utf-8", "TERM=vt100", "XFRATE_DRIVE_C=" + board.drive});
  PtySession::Session session(terminal);
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_EQ(session.exit_status, 0);
  EXPECT_TRUE(session.output.starts_with("\x1b[H\x1b[2J")) << session.output;
  EXPECT_EQ(ReadFile(board.Bulletin()), plain.out);
}

TEST(BulletinTest, IsNamedAsXfrateCfgNamesFiles) {
  const ChildProcess::Result plain = PlainCp437Run();
  struct Case {
    std::string name;
    std::vector<std::string> listing;  // of the bulletins' folder after the run
    std::string written;               // the file that holds the report
  };
  const Case cases[] = {
      {std::string(kBulletinName), {"XFRATE.BLT"}, "XFRATE.BLT"},
      {"c:\\bbs\\bulletin\\xfrate.blt", {"XFRATE.BLT"}, "XFRATE.BLT"},  // an existing name in any case
      {"C:\\BBS\\BULLETIN\\BLT5", {"BLT5", "XFRATE.BLT"}, "BLT5"},      // a new one as written
      {"c:\\bbs\\bulletin\\blt5", {"XFRATE.BLT", "blt5"}, "blt5"},
      {"../drive-c/BBS/BULLETIN/XFRATE.BLT", {"XFRATE.BLT"}, "XFRATE.BLT"},  // relative to xfrate's directory
      {"/BBS/BULLETIN/XFRATE.BLT", {"XFRATE.BLT"}, "XFRATE.BLT"},            // made absolute below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DriveBoard board;
    WriteFile(board.Bulletin(), kYesterday);
    const std::string name = c.name.starts_with("/") ? board.drive + c.name : c.name;
    const ChildProcess::Result run = board.Run({"-qb", name});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(Names(board.bulletins), c.listing);
    EXPECT_EQ(ReadFile(board.bulletins + "/" + c.written), plain.out);
    if (c.written != "XFRATE.BLT") {
      EXPECT_EQ(ReadFile(board.Bulletin()), kYesterday);
    }
  }
}

// A new bulletin gets the mode of any new file of the run's user (the
// board's callers read it through the host); one in place keeps its own.
TEST(BulletinTest, ANewBulletinGetsTheUsersModeAnOldOneKeepsItsOwn) {
  for (const char* mask : {"022", "027"}) {
    SCOPED_TRACE(mask);
    const DriveBoard board;
    const std::string kept = board.bulletins + "/KEPT.BLT";
    WriteFile(kept, kYesterday);
    ASSERT_EQ(chmod(kept.c_str(), 0604), 0);
    for (const std::string& file : {std::string(kBulletinName), kept}) {
      ChildProcess::Options options = board.Options({});
      options.program = "/bin/sh";
      const std::string command =
          std::string("umask ") + mask + " && exec " + Emulator::ShellWords(XFRATE_BINARY) + " -q -b \"$0\"";
      options.arguments = {"-c", command, file};
      EXPECT_EQ(ChildProcess::Run(options).exit_status, 0);
    }
    EXPECT_EQ(StatusOf(board.Bulletin()).st_mode & 07777, std::string(mask) == "022" ? 0644u : 0640u);
    EXPECT_EQ(StatusOf(kept).st_mode & 07777, 0604u);
  }
}

TEST(BulletinTest, AFailedRunKeepsTheOldBulletinByteForByte) {
  struct Case {
    const char* what;
    void (*spoil)(const DriveBoard& board);
    const char* said;  // on standard error
  };
  const Case cases[] = {
      {"no history", [](const DriveBoard& b) { std::filesystem::remove(b.home + "/XFRATE.DAT"); },
       "xfrate: The XFRATE.DAT File was not found in current path"},
      {"a damaged history", [](const DriveBoard& b) { WriteFile(b.home + "/XFRATE.DAT", " 1  2  3 \r\n"); },
       "xfrate: The XFRATE.DAT File is incomplete"},
      {"a history that can't be saved", [](const DriveBoard& b) { chmod((b.home + "/XFRATE.DAT").c_str(), 0444); },
       "xfrate: The XFRATE.DAT File could not be saved: Permission denied (the file is read-only)"},
      {"no caller log opened",
       [](const DriveBoard& b) {
         WriteFile(b.home + "/XFRATE.CFG", "C:\\BBS\\MAIN\\PROTOCOL.LST\r\nC:\\BBS\\MAIN\\CALER1\r\n");
       },
       "xfrate: no caller log could be opened, so no transfer was rated"},
      {"a report that could not be written whole", nullptr,
       "xfrate: the report could not be written whole to standard output"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DriveBoard board;
    WriteFile(board.Bulletin(), kYesterday);
    const struct stat before = StatusOf(board.Bulletin());
    if (c.spoil != nullptr) c.spoil(board);
    ChildProcess::Options options = board.Options({"--bulletin", std::string(kBulletinName)}, "cp437");
    if (c.spoil == nullptr) options.output_file = "/dev/full";
    const TempDir outputs;
    const ChildProcess::Result run = ChildProcess::Finish(ChildProcess::Start(options, outputs.File("xfrate")));
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_TRUE(Holds(run.err, c.said)) << run.err;
    EXPECT_EQ(ReadFile(board.Bulletin()), kYesterday);
    const struct stat after = StatusOf(board.Bulletin());
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(Names(board.bulletins), std::vector<std::string>{"XFRATE.BLT"});
  }
}

// Refused before anything is locked or scanned: the run stops with its
// line, and what is in the bulletin's place stays as it is.
TEST(BulletinTest, ABulletinThatCantBeReplacedStopsTheRunBeforeTheScan) {
  struct Case {
    const char* what;
    std::string name;
    void (*make)(const std::string& bulletin);
    std::string line;
  };
  const std::string file(kBulletinName);
  const std::string refused = "The bulletin " + file + " can't be written: ";
  const Case cases[] = {
      {"a FIFO", file, [](const std::string& b) { ASSERT_EQ(mkfifo(b.c_str(), 0644), 0); },
       refused + "Path/File access error"},
      {"a directory", file, [](const std::string& b) { std::filesystem::create_directory(b); },
       refused + "Path/File access error"},
      {"a device", file, [](const std::string& b) { std::filesystem::create_symlink("/dev/null", b); },
       refused + "Path/File access error"},
      {"a read-only file", file,
       [](const std::string& b) {
         WriteFile(b, kYesterday);
         chmod(b.c_str(), 0444);
       },
       refused + "Permission denied (the file is read-only)"},
      {"a missing folder", "C:\\BBS\\BULLETNS\\XFRATE.BLT", nullptr,
       "The bulletin C:\\BBS\\BULLETNS\\XFRATE.BLT can't be written: Path not found"},
      {"the history", "xfrate.dat", nullptr,
       "The bulletin xfrate.dat is the run's own XFRATE.DAT: name another file for the bulletin"},
      {"the configuration", "./XFRATE.CFG", nullptr,
       "The bulletin ./XFRATE.CFG is the run's own XFRATE.CFG: name another file for the bulletin"},
      {"a caller log", "c:\\bbs\\main\\caller2", nullptr,
       "The bulletin c:\\bbs\\main\\caller2 is the run's own C:\\BBS\\MAIN\\CALLER2: name another file for the "
       "bulletin"},
      {"the protocol file by a link", file,
       [](const std::string& b) { std::filesystem::create_symlink("../MAIN/PROTOCOL.LST", b); },
       "The bulletin " + file + " is the run's own C:\\BBS\\MAIN\\PROTOCOL.LST: name another file for the bulletin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DriveBoard board;
    if (c.make != nullptr) c.make(board.Bulletin());
    const std::string before = TreeOf(board.root.path);
    const ChildProcess::Result run = board.Run({"-b", c.name}, "cp437");
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, c.line + "\r\n") << "no title, no box";
    EXPECT_EQ(run.err, "xfrate: " + c.line + "\n");
    EXPECT_EQ(TreeOf(board.root.path), before) << "nothing written";
  }
}

// --html FILE: the page, named, checked and replaced as the bulletin is,
// after it; its bytes fixed by SOURCE_DATE_EPOCH.
TEST(BulletinTest, ThePageIsWrittenAsTheBulletinIs) {
  const std::string bulletin(kBulletinName);
  const std::string page = "C:\\BBS\\BULLETIN\\RATES.HTM";
  const std::string epoch = "SOURCE_DATE_EPOCH=1746316800";
  const std::vector<std::string> both = {"-q", "-b", bulletin, "--html", page};
  std::string first_page;
  for (const std::string charset : {"utf-8", "cp437"}) {
    const DriveBoard board;
    const ChildProcess::Result run = ChildProcess::Run(board.Options(both, charset, {epoch}));
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(ReadFile(board.Bulletin()), PlainCp437Run().out);
    const std::string written = ReadFile(board.bulletins + "/RATES.HTM");
    EXPECT_TRUE(Holds(written,
                      "<tr><th scope=\"row\">Z</th><td></td><td></td><td></td><td></td><td></td><td></td>"
                      "<td><strong>(1042)</strong></td><td></td><td></td></tr>"))
        << written;
    EXPECT_TRUE(Holds(written, "<time datetime=\"2025-05-04T00:00:00Z\">"));
    if (first_page.empty()) first_page = written;
    EXPECT_EQ(written, first_page) << "the same bytes whatever the console";
    EXPECT_EQ(Names(board.bulletins), (std::vector<std::string>{"RATES.HTM", "XFRATE.BLT"}));
  }

  // A dry run writes none; a failed run keeps the old page; a page that
  // can't be replaced stops the run before the scan, as a bulletin does.
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    void (*spoil)(const DriveBoard& board);
    int status;
    std::string said;  // on standard error
  };
  const Case cases[] = {
      {"a dry run", {"-qn", "--html", page}, nullptr, 0, kDryRunLine},
      {"no caller log opened",
       {"-q", "--html", page},
       [](const DriveBoard& b) {
         WriteFile(b.home + "/XFRATE.CFG", "C:\\BBS\\MAIN\\PROTOCOL.LST\r\nC:\\BBS\\MAIN\\CALER1\r\n");
       },
       1,
       "xfrate: no caller log could be opened, so no transfer was rated"},
      {"the bulletin's own file",
       {"-q", "-b", bulletin, "--html", "c:\\bbs\\bulletin\\xfrate.blt"},
       nullptr,
       1,
       "xfrate: The page c:\\bbs\\bulletin\\xfrate.blt is the run's own " + bulletin +
           ": name another file for the page\n"},
      {"a directory",
       {"-q", "--html", "C:\\BBS\\BULLETIN\\OLD"},
       nullptr,
       1,
       "xfrate: The page C:\\BBS\\BULLETIN\\OLD can't be written: Path/File access error\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DriveBoard board;
    WriteFile(board.Bulletin(), kYesterday);
    WriteFile(board.bulletins + "/RATES.HTM", kYesterday);
    std::filesystem::create_directory(board.bulletins + "/OLD");
    if (c.spoil != nullptr) c.spoil(board);
    const std::string history = board.History();
    const ChildProcess::Result run = ChildProcess::Run(board.Options(c.arguments, "utf-8", {epoch}));
    EXPECT_EQ(run.exit_status, c.status);
    EXPECT_TRUE(Holds(run.err, c.said)) << run.err;
    EXPECT_EQ(ReadFile(board.bulletins + "/RATES.HTM"), kYesterday);
    EXPECT_EQ(ReadFile(board.Bulletin()), kYesterday);
    if (c.spoil == nullptr) {
      EXPECT_EQ(board.History(), history) << "nothing scanned or saved";
    }
    EXPECT_EQ(Names(board.bulletins), (std::vector<std::string>{"OLD", "RATES.HTM", "XFRATE.BLT"}));
  }

  // A SOURCE_DATE_EPOCH that is no number of seconds is said, and the page
  // is made at the current time.
  const DriveBoard board;
  const ChildProcess::Result run =
      ChildProcess::Run(board.Options({"-q", "--html", page}, "utf-8", {"SOURCE_DATE_EPOCH=yesterday"}));
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "xfrate: SOURCE_DATE_EPOCH=\"yesterday\" is not a number of seconds; using the current time\n");
  EXPECT_TRUE(Holds(ReadFile(board.bulletins + "/RATES.HTM"), "<time datetime=\"20"));
}

#define SKIP_UNLESS_ROOT() \
  if (geteuid() != 0) GTEST_SKIP() << "needs root: gives files to other users and runs the tools as them"

constexpr uid_t kBob = 64201;

// Root's crontab and a board user who would have it overwrite a file of
// root's choosing: in the bulletin's place a link of the user's that
// leads to a file of root's, or, once root's run has become the board's
// user, a file of root's that the user may not write, or a folder.
TEST(BulletinTest, AnotherUsersLinkOrFileInItsPlaceIsRefused) {
  SKIP_UNLESS_ROOT();
  const std::string file(kBulletinName);
  {
    SCOPED_TRACE("root's run in a board of root's, a link of another user's");
    const DriveBoard board;
    ASSERT_EQ(chown(board.bulletins.c_str(), kBob, kBob), 0);
    const std::string passwd = board.root.File("passwd");
    WriteFile(passwd, "root:x:0:0:root:/root:/bin/sh\n");
    ASSERT_EQ(chmod(passwd.c_str(), 0600), 0);
    std::filesystem::create_symlink(passwd, board.Bulletin());
    ASSERT_EQ(lchown(board.Bulletin().c_str(), kBob, kBob), 0);
    const std::string before = TreeOf(board.root.path);
    const ChildProcess::Result run = board.Run({"-q", "-b", file});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "xfrate: The bulletin " + file +
                           " can't be written: Path/File access error (the file is a symbolic link owned by another "
                           "user)\n");
    EXPECT_EQ(TreeOf(board.root.path), before);
  }
  const passwd* user = getpwnam("nobody");
  if (user == nullptr || user->pw_uid == 0) GTEST_SKIP() << "no user nobody to own a board";
  {
    SCOPED_TRACE("root's run in the board user's directory, a file of root's");
    const DriveBoard board;
    const std::string temporary = std::filesystem::path(board.root.path).parent_path();
    if (!ChildProcess::UserCanExecute(temporary, {user->pw_uid, user->pw_gid, {user->pw_gid}})) {
      GTEST_SKIP() << "nobody can't enter the temporary directory " << temporary << " (TMPDIR)";
    }
    ASSERT_EQ(chmod(board.root.path.c_str(), 0755), 0);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(board.root.path)) {
      ASSERT_EQ(lchown(entry.path().c_str(), user->pw_uid, user->pw_gid), 0);
    }
    WriteFile(board.Bulletin(), kYesterday);  // root's, 0644
    const std::string before = TreeOf(board.root.path);
    const ChildProcess::Result refused = board.Run({"-q", "-b", file});
    EXPECT_EQ(refused.exit_status, 1);
    EXPECT_TRUE(refused.err.starts_with("xfrate: The bulletin " + file + " can't be written: Path/File access error ("))
        << refused.err;
    EXPECT_EQ(TreeOf(board.root.path), before);

    // A new one in a folder of root's that the user may not write to.
    const std::string roots = board.drive + "/BBS/ROOTS";
    std::filesystem::create_directory(roots);
    const ChildProcess::Result no_folder = board.Run({"-q", "-b", "C:\\BBS\\ROOTS\\XFRATE.BLT"});
    EXPECT_EQ(no_folder.exit_status, 1);
    EXPECT_EQ(no_folder.err,
              "xfrate: The bulletin C:\\BBS\\ROOTS\\XFRATE.BLT can't be written: Path/File access error "
              "(Permission denied: running as nobody, who can't write " +
                  roots + ")\n");
    EXPECT_EQ(Names(roots), std::vector<std::string>{});
    EXPECT_EQ(board.History(), HistoryFrom("03-14-25")) << "refused before the scan";
    std::filesystem::remove(roots);

    // Written as the run's user, the board's.
    std::filesystem::remove(board.Bulletin());
    const ChildProcess::Result written = board.Run({"-q", "-b", file});
    EXPECT_EQ(written.exit_status, 0) << written.err;
    EXPECT_EQ(StatusOf(board.Bulletin()).st_uid, user->pw_uid);
    EXPECT_EQ(ReadFile(board.Bulletin()), PlainCp437Run().out);
  }
}

// Nothing on standard output, whatever happens; standard error and the
// exit status are what they would be without the option.
TEST(BulletinTest, QuietWritesNothingToStandardOutput) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    void (*spoil)(const DriveBoard& board);
  };
  const Case cases[] = {
      {"a run that goes through", {}, nullptr},
      {"with notes", {"-v"}, nullptr},
      {"without a history", {}, [](const DriveBoard& b) { std::filesystem::remove(b.home + "/XFRATE.DAT"); }},
      {"with a bulletin refused", {"-b", "XFRATE.DAT"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DriveBoard loud_board;
    const DriveBoard quiet_board;
    if (c.spoil != nullptr) {
      c.spoil(loud_board);
      c.spoil(quiet_board);
    }
    const ChildProcess::Result loud = loud_board.Run(c.arguments);
    std::vector<std::string> quiet_arguments = c.arguments;
    quiet_arguments.insert(quiet_arguments.begin(), "--quiet");
    const ChildProcess::Result quiet = quiet_board.Run(quiet_arguments);
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.exit_status, loud.exit_status);
    // Standard output is no terminal: a failure line goes to standard error either way.
    std::string err = quiet.err;
    for (std::size_t at; (at = err.find(quiet_board.root.path)) != std::string::npos;) {
      err.replace(at, quiet_board.root.path.size(), loud_board.root.path);
    }
    EXPECT_EQ(err, loud.err);
    EXPECT_EQ(quiet_board.History(), loud_board.History());
  }

  // On a terminal, where a failure line is otherwise shown in the report's
  // place alone, it is shown once, from standard error.
  const DriveBoard board;
  std::filesystem::remove(board.home + "/XFRATE.DAT");
  PtySession::Options terminal;
  terminal.program = XFRATE_BINARY;
  terminal.arguments = {"-q"};
  terminal.directory = board.home;
  terminal.environment = ChildProcess::BaseEnvironment({"TERM=vt100", "XFRATE_DRIVE_C=" + board.drive});
  PtySession::Session session(terminal);
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_EQ(session.exit_status, 1);
  EXPECT_EQ(session.output, "xfrate: The XFRATE.DAT File was not found in current path; xfsetup creates it\r\n");
}

// A dry run leaves every file as it was, to the byte and the modification
// time, and otherwise says and exits what the real run then says and exits
// on the same board.
TEST(BulletinTest, DryRunWritesNothingAndExitsAsTheRunWould) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    void (*spoil)(const DriveBoard& board);
    int status;
  };
  const std::string file(kBulletinName);
  const Case cases[] = {
      {"a run that goes through", {}, nullptr, 0},
      {"with notes", {"-v"}, nullptr, 0},
      {"with a bulletin", {"-b", file}, [](const DriveBoard& b) { WriteFile(b.Bulletin(), kYesterday); }, 0},
      {"with a new bulletin", {"-vb", file}, nullptr, 0},
      {"a bulletin refused", {"-b", file}, [](const DriveBoard& b) { mkfifo(b.Bulletin().c_str(), 0644); }, 1},
      {"a history that can't be saved",
       {"-b", file},
       [](const DriveBoard& b) { chmod((b.home + "/XFRATE.DAT").c_str(), 0444); },
       1},
      // A from-date that no save writes back as it is: a mark within it and a double quote.
      {"a from-date that can't be written",
       {"-b", file},
       [](const DriveBoard& b) {
         WriteFile(b.home + "/XFRATE.DAT", HistoryFrom(std::string(" \xEF\xBB\xBF") + "05\"06\"91"));
       },
       1},
      {"no history", {"-v"}, [](const DriveBoard& b) { std::filesystem::remove(b.home + "/XFRATE.DAT"); }, 1},
      {"no caller log opened",
       {},
       [](const DriveBoard& b) { WriteFile(b.home + "/XFRATE.CFG", "C:\\BBS\\MAIN\\PROTOCOL.LST\r\nCALER1\r\n"); },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DriveBoard board;
    if (c.spoil != nullptr) c.spoil(board);
    const std::string before = TreeOf(board.root.path);
    std::vector<std::string> dry_arguments = c.arguments;
    dry_arguments.push_back("--dry-run");
    const ChildProcess::Result dry = board.Run(dry_arguments, "cp437");
    EXPECT_EQ(TreeOf(board.root.path), before);
    const ChildProcess::Result real = board.Run(c.arguments, "cp437");
    EXPECT_EQ(real.exit_status, c.status) << real.err;
    EXPECT_EQ(dry.exit_status, real.exit_status);
    EXPECT_EQ(dry.out, real.out);
    EXPECT_EQ(dry.err, kDryRunLine + real.err);
  }
}

// Without the lock, a dry run goes on while another run holds the history;
// a history replaced meanwhile is what a real run would not save over.
TEST(BulletinTest, DryRunTakesNoLockAndSeesAHistoryReplacedMeanwhile) {
  const DriveBoard board;
  const TempDir outputs;
  ChildProcess::Options held = board.Options({"-q"}, "utf-8", {"XFRATE_TEST_STOP=history-loaded"});
  ChildProcess::Running first = ChildProcess::Start(held, outputs.File("first"));
  ASSERT_TRUE(ChildProcess::WaitUntilStopped(first));
  const ChildProcess::Result dry = ChildProcess::Run(board.Options({"-qn"}, "utf-8", {"XFRATE_LOCK_WAIT=0"}));
  EXPECT_EQ(dry.exit_status, 0) << dry.err;
  EXPECT_EQ(dry.err, kDryRunLine);

  // The held run is a dry one now; the real one saves meanwhile.
  ChildProcess::Continue(first);
  EXPECT_EQ(ChildProcess::Finish(first).exit_status, 0);
  ChildProcess::Options held_dry = board.Options({"-qn"}, "utf-8", {"XFRATE_TEST_STOP=history-loaded"});
  ChildProcess::Running second = ChildProcess::Start(held_dry, outputs.File("second"));
  ASSERT_TRUE(ChildProcess::WaitUntilStopped(second));
  WriteFile(board.home + "/XFRATE.DAT", HistoryFrom("03-01-25"));
  ChildProcess::Continue(second);
  const ChildProcess::Result replaced = ChildProcess::Finish(second);
  EXPECT_EQ(replaced.exit_status, 1);
  EXPECT_TRUE(Holds(replaced.err,
                    "xfrate: The XFRATE.DAT File was replaced or changed by another program during this "
                    "run"))
      << replaced.err;
  EXPECT_EQ(board.History(), HistoryFrom("03-01-25"));
}

// What is in the bulletin's place is judged again when it is written: one
// that became a file of the run's own while the run went on is refused
// with the same line as at the start, and that file stays as it is.
TEST(BulletinTest, ABulletinThatBecameTheRunsOwnFileMeanwhileIsRefusedAtTheEnd) {
  const DriveBoard board;
  const TempDir outputs;
  const std::string file(kBulletinName);
  ChildProcess::Options held = board.Options({"-b", file}, "cp437", {"XFRATE_TEST_STOP=history-loaded"});
  ChildProcess::Running run = ChildProcess::Start(held, outputs.File("xfrate"));
  ASSERT_TRUE(ChildProcess::WaitUntilStopped(run));
  std::filesystem::create_symlink("../MAIN/PROTOCOL.LST", board.Bulletin());
  ChildProcess::Continue(run);
  const ChildProcess::Result outcome = ChildProcess::Finish(run);
  EXPECT_EQ(outcome.exit_status, 1);
  EXPECT_EQ(outcome.err, "xfrate: The bulletin " + file +
                             " is the run's own C:\\BBS\\MAIN\\PROTOCOL.LST: name another file for the bulletin\n");
  EXPECT_EQ(ReadFile(board.drive + "/BBS/MAIN/PROTOCOL.LST"), kProtocols);
}

// -v gives each log's first and last logon date as read, and says when all
// of a log's logons lie before the history's from-date: compared only as
// MM-DD-YY dates, 80 to 99 for 19xx and 00 to 79 for 20xx.
TEST(BulletinTest, VerboseGivesEachLogsLogonDatesAndWarnsOfAnOldLog) {
  struct Case {
    const char* what;
    std::string from_date;           // as stored
    std::vector<std::string> dates;  // of CALLER1's logon lines, in order
    std::string first_and_last;
    std::string latest;  // in the warning, or none
  };
  const Case cases[] = {
      {"all before", "03-14-25", {"02-27-25", "03-13-25"}, "02-27-25, last logon 03-13-25", "03-13-25"},
      {"the last as read, the latest warned",
       "03-14-25",
       {"03-13-25", "02-27-25"},
       "03-13-25, last logon 02-27-25",
       "03-13-25"},
      {"one on the from-date", "03-14-25", {"02-27-25", "03-14-25"}, "02-27-25, last logon 03-14-25", ""},
      {"a year before", "03-14-25", {"03-14-24"}, "03-14-24, last logon 03-14-24", "03-14-24"},
      {"99 is before 01", "01-02-01", {"12-30-99"}, "12-30-99, last logon 12-30-99", "12-30-99"},
      {"01 is after 99", "12-30-99", {"01-02-01"}, "01-02-01, last logon 01-02-01", ""},
      {"79 is 2079", "01-02-80", {"12-30-79"}, "12-30-79, last logon 12-30-79", ""},
      {"a from-date of text", "\"03-14-25, Friday\"", {"02-27-25"}, "02-27-25, last logon 02-27-25", ""},
      {"a logon line without a date", "03-14-25", {"02-27-25", "13-01-25"}, "02-27-25, last logon 13-01-25", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string log;
    for (const std::string& date : c.dates) {
      log += Logon(date, "WREN ABERNATHY (2400) SALT FLATS, UT") + Download("DUNES.ZIP", 'X', "T/E=0  CPS=228");
    }
    const DriveBoard board(log, c.from_date);
    for (const char* mode : {"-v", "-vn"}) {
      const ChildProcess::Result run = board.Run({"-q", mode});
      EXPECT_EQ(run.exit_status, 0) << run.err;
      EXPECT_TRUE(Holds(run.err, ": " + std::to_string(c.dates.size() * 3) + " lines, " +
                                     std::to_string(c.dates.size()) +
                                     (c.dates.size() == 1 ? " logon line" : " logon lines") + ", " +
                                     std::to_string(c.dates.size()) + " transfer"))
          << run.err;
      EXPECT_TRUE(Holds(run.err, "credited\nxfrate:   first logon " + c.first_and_last + "\n")) << run.err;
      // CALLER2's one logon, 03-15-25, is after every from-date of 20xx.
      EXPECT_TRUE(Holds(run.err, "xfrate:   first logon 03-15-25, last logon 03-15-25\n")) << run.err;
      const std::string warning = "xfrate:   all its logons are dated before the history's from-date ";
      if (c.latest.empty()) {
        EXPECT_FALSE(Holds(run.err, warning)) << run.err;
      } else {
        EXPECT_TRUE(Holds(run.err, warning + c.from_date + " (the latest is " + c.latest +
                                       "): is it an old log, or another board's?\n"))
            << run.err;
      }
    }
  }
}

}  // namespace
