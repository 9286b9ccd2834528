// xfsetup with its answers on a pipe, as from a script.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "board.h"
#include "child_process.h"
#include "emulator.h"
#include "setup_expectations.h"
#include "test_files.h"

namespace {

using namespace SetupExpectations;

// Runs the xfsetup program as a child process in a fresh temporary directory, feeds it prepared
// answers, and compares its output, exit status and the files it leaves with the texts from
// SetupExpectations. Most tests go through RunSetup, which builds on SetupIn. Tests that need a
// size limit or another directory change the options before they call ChildProcess::Run, and those
// about pipes, signals or a full device fork the child themselves. The helpers Opening,
// OpeningWithHistory and DateRound are pieces of the dialogue that are joined in the order in
// which the program prints them. DirectoryEntries then shows whether a backup was made or a
// temporary left behind.
constexpr std::string_view kOldHistory = "old history, kept unless a new one is complete\r\n";

// xfsetup in `dir` on a UTF-8 console, answering from `input`.
ChildProcess::Options SetupIn(const TestFiles::TempDir& dir, std::string input = "",
                              std::string_view charset = "utf-8") {
  return TestBoard::SetupOptions(dir.path, std::move(input), charset);
}

// The options are SetupIn's with the command line added, so a test that needs to change anything
// else has to start from SetupIn and call ChildProcess::Run itself.
ChildProcess::Result RunSetup(const TestFiles::TempDir& dir, std::string input, std::string_view charset = "utf-8",
                              std::vector<std::string> arguments = {}) {
  ChildProcess::Options options = SetupIn(dir, std::move(input), charset);
  options.arguments = std::move(arguments);
  return ChildProcess::Run(options);
}

// A directory iterator gives its entries in no fixed order, so the names are sorted before a
// comparison. The sort is by byte, which puts capitals before small letters: "XFRATE.BAK" comes
// before "xfrate.dat".
std::vector<std::string> DirectoryEntries(const TestFiles::TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// In the order DirectoryEntries returns them; the vectors are compared element by element.
const std::vector<std::string> kHistoryAndBackup = {"XFRATE.BAK", "XFRATE.DAT"};

// Everything up to the go-on answer, in a directory without XFRATE.DAT.
std::string Opening(const TestFiles::TempDir& dir) { return Introduction(dir) + std::string(kGoOnPrompt) + "\n"; }
// The same where XFRATE.DAT exists.
std::string OpeningWithHistory(const TestFiles::TempDir& dir) {
  // The notice is the one for a history that holds rates or can't be read as one, such as
  // kOldHistory. A history of zeros is announced with kKeepsOldBackup instead and doesn't match
  // this text.
  return Introduction(dir, kKeepsOldHistory) + std::string(kGoOnPrompt) + "\n";
}
// From the explanation to the completion line, for one date.
std::string DateRound(std::string_view date) {
  // The line end after the date prompt is printed by xfsetup, as a pipe echoes no answers. This
  // fits dates of up to eight characters; a longer one also brings kLongDateWarning between the
  // prompt and the confirmation.
  return std::string(kExplanation) + std::string(kDatePrompt) + "\n" + Confirmation(date) + "? \n";
}

// The plain run: one answer per question, nothing on standard error, and no backup where there was
// no history to keep.
TEST(SetupFromPipe, WholeDialogueAndFile) {
  TestFiles::TempDir dir;
  auto result = RunSetup(dir, "Y\n04-16-91\nY\n");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, Opening(dir) + std::string(kExplanation) + std::string(kDatePrompt) + "\n" +
                            Confirmation("04-16-91") + "? \n" + std::string(kCompleted));
  EXPECT_EQ(result.err, "");
  std::string content = TestFiles::ReadFile(dir.File("XFRATE.DAT"));
  EXPECT_EQ(content, InitialHistory("04-16-91"));
  // The size pins the layout apart from the shared helper: 26 rows of 29 bytes (nine zeros of
  // three bytes each, then CR LF) make 754, and the date with its CR LF adds 10.
  EXPECT_EQ(content.size(), 764u);
  EXPECT_EQ(DirectoryEntries(dir), std::vector<std::string>{"XFRATE.DAT"});
}

// Anything that doesn't begin with N goes on, an empty or blank line included. The quotes make
// "Y,N" a single item, where a bare comma would split it in two and bring the question back.
TEST(SetupFromPipe, GoOnAnswersThatContinue) {
  for (std::string answer : {"y", "Y", "Yes", "", "\"Y,N\"", "\t", "\"Okay, no\""}) {
    TestFiles::TempDir dir;
    auto result = RunSetup(dir, answer + "\n04-16-91\nY\n");
    EXPECT_EQ(result.exit_status, 0) << answer;
    EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), InitialHistory("04-16-91")) << answer;
  }
}

TEST(SetupFromPipe, GoOnAnswersThatEndWithNothingWritten) {
  // An N or n as the first character after blanks ends the run, whatever follows it. Quotes are
  // taken off first, even when the closing one is missing, and a comma inside them doesn't split
  // the answer.
  for (std::string answer :
       {"N", "No", "NO", "  No", "\tN", "\"N,Y\"", "N ", "\"No", "n", "no", " no", "\"no\"", "nO"}) {
    TestFiles::TempDir dir;
    TestFiles::WriteFile(dir.File("XFRATE.DAT"), kOldHistory);
    // The date and the Y that follow would complete a setup if the first answer were taken as a
    // yes.
    auto result = RunSetup(dir, answer + "\n04-16-91\nY\n");
    EXPECT_EQ(result.exit_status, 0) << answer;
    EXPECT_EQ(result.out, OpeningWithHistory(dir)) << answer;
    EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), kOldHistory) << answer;
    // One entry means that no backup was made either: the old history isn't touched before the
    // questions are answered.
    EXPECT_EQ(DirectoryEntries(dir).size(), 1u) << answer;
  }
}

// The number of items is checked before their meaning, so "N,Y" is asked again and doesn't end the
// run. Text after a closing quote counts as too much, and so does the empty item after the comma
// in "Y,".
TEST(SetupFromPipe, MoreThanOneItemIsAskedAgain) {
  TestFiles::TempDir dir;
  auto result = RunSetup(dir, "N,Y\n\"Y\" x\nY\n1,2\n04-16-91\nY,\nY\n");
  EXPECT_EQ(result.exit_status, 0);
  std::string redo = "\nRedo from start\n";
  // A repeat prints just the prompt again. At the confirmation that is the bare "? ", without the
  // line that names the date.
  EXPECT_EQ(result.out, Introduction(dir) +                             //
                            std::string(kGoOnPrompt) + "\n" + redo +    // N,Y
                            std::string(kGoOnPrompt) + "\n" + redo +    // "Y" x
                            std::string(kGoOnPrompt) + "\n" +           //
                            std::string(kExplanation) +                 //
                            std::string(kDatePrompt) + "\n" + redo +    // 1,2
                            std::string(kDatePrompt) + "\n" +           //
                            Confirmation("04-16-91") + "? \n" + redo +  // Y,
                            "? \n" + std::string(kCompleted));
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), InitialHistory("04-16-91"));
}

TEST(SetupFromPipe, NoAtTheConfirmationAsksForTheDateAgain) {
  // Each round adds its date and refusal to the input and the matching text to the expected
  // output, so both stay in step. The counter gives 01-01-90 to 06-01-90, a different date each
  // time, which shows that every confirmation names the date just typed.
  TestFiles::TempDir dir;
  std::string input = "Y\n";
  std::string shown = Opening(dir);
  int round = 0;
  for (std::string_view no : {"N", "No", "n", "no", " no", "\"n\""}) {
    std::string date = "0" + std::to_string(++round) + "-01-90";
    input += date + "\n" + std::string(no) + "\n";
    shown += DateRound(date);
  }
  auto result = RunSetup(dir, input + "04-16-91\ny\n");
  EXPECT_EQ(result.exit_status, 0);
  // The explanation comes back with each new date, so a refusal repeats the whole DateRound and
  // not just the date prompt.
  EXPECT_EQ(result.out, shown + DateRound("04-16-91") + std::string(kCompleted));
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), InitialHistory("04-16-91"));
}

// An empty date is taken like any other. The file is then the 754 bytes of zeros and a bare CR LF,
// eight bytes less than with 04-16-91.
TEST(SetupFromPipe, EmptyDateGivesA756ByteFile) {
  TestFiles::TempDir dir;
  auto result = RunSetup(dir, "Y\n\nY\n");
  // Two spaces stand between "selected" and "as", one from each side of the empty date.
  EXPECT_NE(result.out.find("\nYou selected  as the beginning date. Correct (Y/N) \n? \n"), std::string::npos);
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")).size(), 756u);
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), InitialHistory(""));
}

// The report's box is drawn for a date of eight characters: a longer one
// is taken, after a warning before the question that confirms it. On the
// console only, as the dialogue's other notes are.
TEST(SetupFromPipe, ADateLongerThanEightCharactersIsWarnedAbout) {
  // The date holds a comma, so it is typed in quotes; without them it would be two items and asked
  // again. It has 16 characters. The N then refuses it, and the shorter date after it brings no
  // warning.
  TestFiles::TempDir dir;
  const std::string date = "05-06-91, Monday";
  auto result = RunSetup(dir, "Y\n\"" + date + "\"\nN\n04-16-91\nY\n");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, Opening(dir) + std::string(kExplanation) + std::string(kDatePrompt) + "\n" +
                            std::string(kLongDateWarning) + Confirmation(date) + "? \n" + DateRound("04-16-91") +
                            std::string(kCompleted));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), InitialHistory("04-16-91"));
}

TEST(SetupFromPipe, LongDatesMoveTheQuestionToTheNextLine) {
  // The 38-character question fits after "You selected " and a date of up
  // to 29 characters.
  std::string date29(29, '9');
  // The line is 80 columns wide. "You selected " takes 13, so a date of 29 gives 13 + 29 + 38 = 80
  // and fits, while one of 30 gives 81 and sends the question to the next line.
  std::string date30(30, '3');
  std::string date40 = "0123456789012345678901234567890123456789";
  std::string date255(255, '5');
  // The four runs share one directory, so each run replaces the history of the run before.
  TestFiles::TempDir dir;
  auto fits = RunSetup(dir, "Y\n" + date29 + "\nY\n");
  EXPECT_NE(fits.out.find(Confirmation(date29)), std::string::npos);
  auto moved = RunSetup(dir, "Y\n" + date30 + "\nY\n");
  EXPECT_NE(moved.out.find("\nYou selected " + date30 + "\n as the beginning date. Correct (Y/N) \n? \n"),
            std::string::npos);
  // 13 + 40 = 53 columns: the date still fits after "You selected ", just the question has to
  // move.
  auto forty = RunSetup(dir, "Y\n" + date40 + "\nY\n");
  EXPECT_NE(forty.out.find("\nYou selected " + date40 + "\n as the beginning date. Correct (Y/N) \n? \n"),
            std::string::npos);
  // A date too long for the rest of the line starts a line of its own.
  auto longest = RunSetup(dir, "Y\n" + date255 + "\nY\n");
  EXPECT_NE(longest.out.find("\nYou selected \n" + date255 + "\n as the beginning date. Correct (Y/N) \n? \n"),
            std::string::npos);
  // The line breaks belong to the screen; the stored date is one unbroken line of 255 characters.
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), InitialHistory(date255));
}

// The last 45 of the 300 characters are dropped without a message, and the setup still completes.
TEST(SetupFromPipe, LinesPastTheLimitKeep255Characters) {
  TestFiles::TempDir dir;
  auto result = RunSetup(dir, "Y\n" + std::string(300, '7') + "\nY\n");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), InitialHistory(std::string(255, '7')));
}

TEST(SetupFromPipe, ExistingLongerFileIsReplacedWhole) {
  TestFiles::TempDir dir;
  std::string old_history;
  // Each line is 38 bytes, 1520 in all, against 764 for the new history. Written over the old file
  // without cutting it, the new one would be followed by 756 old bytes.
  for (int line = 0; line < 40; ++line) old_history += " 1234  5678  9999  1  2  3  4  5  6 \r\n";
  TestFiles::WriteFile(dir.File("XFRATE.DAT"), old_history);
  auto result = RunSetup(dir, "Y\n04-16-91\nY\n");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), InitialHistory("04-16-91"));
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.BAK")), old_history);
  EXPECT_EQ(DirectoryEntries(dir), kHistoryAndBackup);
}

TEST(SetupFromPipe, LineEndsOfEveryKind) {
  // CR LF, CR alone and LF alone each end one answer; a CR LF taken as two ends would add an empty
  // answer. The last answer needs no line end, and Ctrl-Z ends the input there, so what follows it
  // isn't read.
  for (std::string input : {"Y\r\n04-16-91\r\nY\r\n", "Y\r04-16-91\rY\r", "Y\n04-16-91\nY", "Y\n04-16-91\nY\x1a"
                                                                                       "ignored"}) {
    TestFiles::TempDir dir;
    auto result = RunSetup(dir, input);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), InitialHistory("04-16-91"));
  }
}

// The end of the input must not pass for an empty answer: at the go-on question an empty line
// means yes, and a script cut short would then replace the history.
TEST(SetupFromPipe, InputEndingEarlyIsAFailure) {
  struct Case {
    std::string input;
    std::string shown_last;  // the end of the output
  };
  // One case for each place where the answers can stop: before any question, at the date, at the
  // date after a Ctrl-Z, at the confirmation, and at the date asked for again. The literal is
  // split after \x1a because the 0 that follows is a hex digit and would become part of the
  // escape.
  for (const Case& c : std::vector<Case>{
           {"", std::string(kGoOnPrompt) + "\nInput past end of file\n"},
           {"Y\n", std::string(kDatePrompt) + "\nInput past end of file\n"},
           {"Y\n\x1a" "04-16-91\nY\n", std::string(kDatePrompt) + "\nInput past end of file\n"},
           {"Y\n04-16-91\n", Confirmation("04-16-91") + "? \nInput past end of file\n"},
           {"Y\n04-16-91\nN\n", Confirmation("04-16-91") + "? \n" + std::string(kExplanation) +
                                    std::string(kDatePrompt) + "\nInput past end of file\n"},
       }) {
    TestFiles::TempDir dir;
    TestFiles::WriteFile(dir.File("XFRATE.DAT"), kOldHistory);
    auto result = RunSetup(dir, c.input);
    EXPECT_EQ(result.exit_status, 1) << c.input;
    EXPECT_TRUE(result.out.ends_with(c.shown_last)) << result.out;
    // Nobody is there to press a key when the answers come from a pipe, so a failure must end
    // without asking for one.
    EXPECT_EQ(result.out.find("Hit any key"), std::string::npos);
    EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), kOldHistory);
  }
}

TEST(SetupFromPipe, FailedWriteLeavesTheOldFile) {
  TestFiles::TempDir dir;
  TestFiles::WriteFile(dir.File("XFRATE.DAT"), kOldHistory);
  ChildProcess::Options options = SetupIn(dir, "Y\n04-16-91\nY\n");
  // The limit lies between the two files: the backup of kOldHistory is 48 bytes and fits, the new
  // history is 764 and doesn't.
  options.file_size_limit = 100;
  auto result = ChildProcess::Run(options);
  EXPECT_EQ(result.exit_status, 1);
  // The backup fits, the new history doesn't: no completion line, and the
  // failure line says what was written, also on standard error.
  const std::string line = "Disk full (XFRATE.BAK written; XFRATE.DAT unchanged)\n";
  EXPECT_TRUE(result.out.ends_with(Confirmation("04-16-91") + "? \n\n" + line)) << result.out;
  EXPECT_EQ(result.err, "xfsetup: " + line);
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), kOldHistory);
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.BAK")), kOldHistory);
  // The part of the new history that was written before the failure must not stay behind under
  // another name.
  EXPECT_EQ(DirectoryEntries(dir), kHistoryAndBackup);
}

// A directory already has the name XFRATE.DAT. It is reported after the confirmation, it stays
// where it is, and the message says nothing of a backup.
TEST(SetupFromPipe, FileThatCantBeCreatedIsReported) {
  TestFiles::TempDir dir;
  std::filesystem::create_directory(dir.File("XFRATE.DAT"));
  auto result = RunSetup(dir, "Y\n04-16-91\nY\n");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_TRUE(result.out.ends_with(Confirmation("04-16-91") + "? \n\nPath/File access error\n")) << result.out;
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("XFRATE.DAT")));
}

// The history is found whatever the case of its name, and the new one keeps the name as it was
// found. Otherwise a file system that tells the cases apart would end up with both xfrate.dat and
// XFRATE.DAT. The backup gets its name in capitals.
TEST(SetupFromPipe, ExistingFileInOtherCaseIsReplaced) {
  TestFiles::TempDir dir;
  TestFiles::WriteFile(dir.File("xfrate.dat"), kOldHistory);
  auto result = RunSetup(dir, "Y\n04-16-91\nY\n");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(TestFiles::ReadFile(dir.File("xfrate.dat")), InitialHistory("04-16-91"));
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.BAK")), kOldHistory);
  EXPECT_EQ(DirectoryEntries(dir), (std::vector<std::string>{"XFRATE.BAK", "xfrate.dat"}));
}

TEST(SetupFromPipe, CharsetOfTheAnswers) {
  TestFiles::TempDir dir;
  // UTF-8 answers become code page 437; what it lacks becomes "?", and so
  // do the glyphs it shows for CR, LF and Ctrl-Z.
  auto utf8 = RunSetup(dir, "Y\nM\xc3\xbcller \xe2\x82\xac \xe2\x99\xaa\xe2\x97\x99\xe2\x86\x92\nY\n", "utf-8");
  // The u with umlaut has a place in code page 437 (byte 81) and is shown again as UTF-8. The euro
  // sign has none, and the three glyphs stand for CR, LF and Ctrl-Z, which would break the date's
  // line or end the file; so all four become "?".
  EXPECT_NE(utf8.out.find(Confirmation("M\xc3\xbcller ? ???")), std::string::npos);
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), InitialHistory("M\x81ller ? ???"));
  // A code page 437 console takes the bytes as they are and shows them so,
  // with CR LF line ends.
  TestFiles::TempDir other;
  auto cp437 = RunSetup(other, "Y\r\nM\x81ller\r\nY\r\n", "cp437");
  EXPECT_EQ(cp437.out, WithCrLf(Opening(other) + std::string(kExplanation) + std::string(kDatePrompt) + "\n" +
                                Confirmation("M\x81ller") + "? \n" + std::string(kCompleted)));
  EXPECT_EQ(TestFiles::ReadFile(other.File("XFRATE.DAT")), InitialHistory("M\x81ller"));
}

// The mask drops the file type from st_mode and leaves the permission bits with set-user-ID,
// set-group-ID and sticky, so the result compares directly with an octal mode.
mode_t ModeOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// Sets the umask for the runs it lives through (a child inherits it).
struct Umask {
  // umask() sets the new mask and returns the one before it, which is the sole way to learn it;
  // the destructor puts that one back. The mask belongs to the whole process, so the object should
  // live no longer than the runs it is for.
  explicit Umask(mode_t mask) : previous(umask(mask)) {}
  ~Umask() { umask(previous); }
  // A copy would restore the old mask when it is destroyed, while the first object is still meant
  // to hold the new one.
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;
  mode_t previous;
};

// The tail of the old history is given with its length, 27, because a string built from the
// literal alone would end at the NUL. A backup made by reading lines or items would lose bytes
// here, so the file has to be copied as it is.
TEST(SetupFromPipe, ReplacedHistoryIsKeptAsXfrateBak) {
  // The bytes as they are, also those that no item or line read returns.
  const std::string old_history = std::string(kOldHistory) + std::string("\0 after a NUL\x1A and a Ctrl-Z", 27);
  const struct {
    // The modes are chosen to differ from what a plain create or a reused file would give. Under
    // umask 022 a new file can't get 0660, as the group's write bit is taken away and 0640 is
    // left. With 0600, a mode taken over from the older backup (0666) would let everyone read the
    // rates.
    mode_t history_mode;
    std::optional<mode_t> older_backup_mode;
  } cases[] = {{0640, 0644}, {0660, std::nullopt}, {0600, 0666}};
  Umask mask(022);
  for (const auto& c : cases) {
    // The trace prints the mode in decimal: 416 for 0640, 432 for 0660, 384 for 0600.
    SCOPED_TRACE(c.history_mode);
    TestFiles::TempDir dir;
    TestFiles::WriteFile(dir.File("XFRATE.DAT"), old_history);
    // chmod() isn't subject to the umask, so the file really has the mode of the case, whatever
    // WriteFile created it with.
    chmod(dir.File("XFRATE.DAT").c_str(), c.history_mode);
    // Run as root, the backup also gets the history's owner.
    const bool as_root = geteuid() == 0;
    if (as_root) {
      // Giving a file to another owner takes root's rights, so this part is tested in a run as
      // root and skipped in others. The two ids differ so that a mix-up of owner and group would
      // show.
      ASSERT_EQ(chown(dir.File("XFRATE.DAT").c_str(), 4242, 4343), 0);
    }
    if (c.older_backup_mode) {
      TestFiles::WriteFile(dir.File("XFRATE.BAK"), "an older backup, longer than the history it is replaced by\r\n");
      chmod(dir.File("XFRATE.BAK").c_str(), *c.older_backup_mode);
    }
    auto result = RunSetup(dir, "Y\n04-16-91\nY\n");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, OpeningWithHistory(dir) + DateRound("04-16-91") + std::string(kCompleted));
    EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), InitialHistory("04-16-91"));
    EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.BAK")), old_history);
    EXPECT_EQ(DirectoryEntries(dir), kHistoryAndBackup);
    // The backup has the history's permissions, whatever the umask or an
    // older backup had; the new history keeps them too.
    EXPECT_EQ(ModeOf(dir.File("XFRATE.BAK")), c.history_mode);
    EXPECT_EQ(ModeOf(dir.File("XFRATE.DAT")), c.history_mode);
    if (as_root) {
      struct stat backup {};
      ASSERT_EQ(stat(dir.File("XFRATE.BAK").c_str(), &backup), 0);
      EXPECT_EQ(backup.st_uid, 4242u);
      EXPECT_EQ(backup.st_gid, 4343u);
    }
    // Renaming it back undoes the setup.
    std::filesystem::rename(dir.File("XFRATE.BAK"), dir.File("XFRATE.DAT"));
    EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), old_history);
  }
}

// The 234 rates of a history, all zero, as an editor might leave them.
std::string ZerosOnOneLine() {
  std::string zeros;
  for (int i = 0; i < 234; ++i) zeros += "0 ";
  return zeros;
}

// A sysop who mistyped the date sets up again at once: the backup keeps the
// rates of the history before the first setup, not the first one's zeros.
// Only a history read whole with every rate zero goes without a backup.
// A history of two names (hard links): the new one takes the place of this
// name only, which is said before the first question; the other name keeps
// the old history.
TEST(SetupFromPipe, AHardLinkedHistoryIsNotedBeforeTheFirstQuestion) {
  TestFiles::TempDir dir;
  TestFiles::WriteFile(dir.File("XFRATE.DAT"), kOldHistory);
  // Both names now stand for the same file. Writing the new history into that file would change
  // BOARD2.DAT as well, so the check of its content at the end shows that XFRATE.DAT was replaced
  // by a new file.
  std::filesystem::create_hard_link(dir.File("XFRATE.DAT"), dir.File("BOARD2.DAT"));
  auto result = RunSetup(dir, "Y\n04-16-91\nY\n");
  EXPECT_EQ(result.exit_status, 0);
  // The note on the hard links follows the one on the backup, and both come before the go-on
  // question, while N can still stop the setup.
  EXPECT_EQ(result.out, Introduction(dir, std::string(kKeepsOldHistory) + std::string(kSharedHistory)) +
                            std::string(kGoOnPrompt) + "\n" + DateRound("04-16-91") + std::string(kCompleted));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), InitialHistory("04-16-91"));
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.BAK")), kOldHistory);
  EXPECT_EQ(TestFiles::ReadFile(dir.File("BOARD2.DAT")), kOldHistory);
}

// The first run has a mistyped date, 40-16-91, which is taken as it is. It moves the rates to
// XFRATE.BAK and leaves zeros in XFRATE.DAT. The second run finds nothing worth keeping in those
// zeros; a backup of them would overwrite the sole copy of the rates.
TEST(SetupFromPipe, ASecondSetupKeepsTheBackupOfTheRates) {
  TestFiles::TempDir dir;
  // One rate other than zero is enough to make a history worth a backup.
  const std::string rated = HistoryText::WithRates({{'Z', 7, 1071}}, "03-01-91");
  TestFiles::WriteFile(dir.File("XFRATE.DAT"), rated);
  auto first = RunSetup(dir, "Y\n40-16-91\nY\n");
  EXPECT_EQ(first.exit_status, 0);
  EXPECT_TRUE(first.out.starts_with(OpeningWithHistory(dir))) << first.out;
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.BAK")), rated);

  auto second = RunSetup(dir, "Y\n04-16-91\nY\n");
  EXPECT_EQ(second.exit_status, 0);
  EXPECT_EQ(second.out, Introduction(dir, kKeepsOldBackup) + std::string(kGoOnPrompt) + "\n" + DateRound("04-16-91") +
                            std::string(kCompleted));
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), InitialHistory("04-16-91"));
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.BAK")), rated);
  EXPECT_EQ(DirectoryEntries(dir), kHistoryAndBackup);

  // Zeros in another layout, or under other columns, hold no rates either;
  // anything else may be data and is kept.
  const struct {
    std::string_view what;
    // The cut history is the first 300 of 764 bytes: ten whole rows (290 bytes) and part of the
    // eleventh. The rates in it are all zero, but the rest is unknown, so it is backed up.
    std::string old_history;
    // Decides both checks below: the notice before the go-on question, and whether XFRATE.BAK ends
    // up with the old history or still holds the rates put there before the run.
    bool backed_up;
  } cases[] = {
      {"zeros on one line", ZerosOnOneLine() + "\r\n05-05-91\r\n", false},
      {"zeros for other columns", InitialHistory("05-05-91") + "SPEEDS,57600,,,,,,,,\r\n", false},
      {"a history cut short", InitialHistory("05-05-91").substr(0, 300), true},
      {"a rate below zero", HistoryText::WithRates({{'A', 1, -5}}, "05-05-91"), true},
      {"text", "no history here\r\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share the directory of the runs above, so both files are written afresh: a case
    // with a backup leaves another XFRATE.BAK, and each run leaves a new XFRATE.DAT.
    TestFiles::WriteFile(dir.File("XFRATE.BAK"), rated);
    TestFiles::WriteFile(dir.File("XFRATE.DAT"), c.old_history);
    auto result = RunSetup(dir, "Y\n04-16-91\nY\n");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(result.out.starts_with(Introduction(dir, c.backed_up ? kKeepsOldHistory : kKeepsOldBackup)))
        << result.out;
    EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.BAK")), c.backed_up ? c.old_history : rated);
  }
}

// The backup comes before the new history. When it fails, the setup has to stop there, or the old
// rates would be replaced with no copy left.
TEST(SetupFromPipe, FailedBackupLeavesTheHistory) {
  const struct {
    std::string_view what;
    std::function<void(const TestFiles::TempDir&)> prepare;
    // Empty where the failure can't be brought about, and the case is then skipped.
    std::string_view message;
    // 20 bytes are too few even for the 48 of the old history, so the backup itself fails, unlike
    // with the limit of 100 in FailedWriteLeavesTheOldFile.
    std::optional<rlim_t> file_size_limit;
  } cases[] = {
      {"a directory named XFRATE.BAK",
       [](const TestFiles::TempDir& dir) { std::filesystem::create_directory(dir.File("XFRATE.BAK")); },
       "Path/File access error", std::nullopt},
      {"XFRATE.BAK a link to XFRATE.DAT",
       [](const TestFiles::TempDir& dir) { std::filesystem::create_symlink("XFRATE.DAT", dir.File("XFRATE.BAK")); },
       "File already open", std::nullopt},
      {"no room for the backup", [](const TestFiles::TempDir&) {}, "Disk full", rlim_t{20}},
      {"an unreadable XFRATE.DAT", [](const TestFiles::TempDir& dir) { chmod(dir.File("XFRATE.DAT").c_str(), 0200); },
       geteuid() == 0 ? "" : "Path/File access error", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.message.empty()) continue;  // root reads any file
    TestFiles::TempDir dir;
    TestFiles::WriteFile(dir.File("XFRATE.DAT"), kOldHistory);
    // Runs after the history is written, as one of the cases changes the mode of that file.
    c.prepare(dir);
    // Taken after the preparation, so that a directory or link named XFRATE.BAK belongs to what
    // must still be there at the end.
    const std::vector<std::string> before = DirectoryEntries(dir);
    ChildProcess::Options options = SetupIn(dir, "Y\n04-16-91\nY\n");
    options.file_size_limit = c.file_size_limit;
    auto result = ChildProcess::Run(options);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, OpeningWithHistory(dir) + DateRound("04-16-91") + "\n" + std::string(c.message) +
                              " (XFRATE.BAK not written; XFRATE.DAT unchanged)\n");
    // One case has left the file write-only (0200); without this the test itself couldn't read it
    // back.
    chmod(dir.File("XFRATE.DAT").c_str(), 0600);
    EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), kOldHistory);
    EXPECT_EQ(DirectoryEntries(dir), before);  // and no temporary left
  }
}

// Runs xfsetup with its standard output on `out_fd`, the answers on a pipe
// and SIGPIPE's default action, as a shell starts it; returns its wait status.
int RunWithOutputOn(const TestFiles::TempDir& dir, int out_fd) {
  const ChildProcess::Options options = SetupIn(dir);
  int in[2];
  // Close-on-exec keeps the child from holding these ends after it starts xfsetup. A write end
  // left open there would keep the end of the input from being seen.
  EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
  const std::string answers = "Y\n05-06-91\nY\n";
  // Written before the fork, with nobody reading yet: 13 bytes fit into the pipe's buffer, so the
  // write doesn't block.
  EXPECT_EQ(write(in[1], answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
  close(in[1]);
  int err = open("/dev/null", O_WRONLY | O_CLOEXEC);
  pid_t pid = fork();
  if (pid == 0) {
    // An ignored signal stays ignored across exec, so a test runner that ignores SIGPIPE would
    // hide the case. With the default action, xfsetup is killed by its first write to a closed
    // pipe unless it deals with the signal itself.
    signal(SIGPIPE, SIG_DFL);
    ChildProcess::ExecInChild(options, in[0], out_fd, err);
  }
  close(in[0]);
  close(err);
  int status = 0;
  // A signal can interrupt the wait; it is then repeated, as the child would otherwise stay
  // unreaped and the status be 0 by mistake.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

TEST(SetupFromPipe, AConsoleThatFailsNeverStopsTheSave) {
  {
    SCOPED_TRACE("standard output a pipe that nobody reads");
    TestFiles::TempDir dir;
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    // Closed before the child starts, so that already the first write of the banner finds no
    // reader.
    close(out[0]);
    const int status = RunWithOutputOn(dir, out[1]);
    close(out[1]);
    // WIFEXITED comes first: a child killed by SIGPIPE has no exit status to look at.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), InitialHistory("05-06-91"));
    EXPECT_EQ(DirectoryEntries(dir), std::vector<std::string>{"XFRATE.DAT"});
  }
  {
    SCOPED_TRACE("standard output a full device");
    TestFiles::TempDir dir;
    // Opening /dev/full works, but each write to it fails with "no space left". This is the
    // console failing, not the disk, so the setup must still succeed.
    int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    const int status = RunWithOutputOn(dir, full);
    close(full);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), InitialHistory("05-06-91"));
  }
  {
    SCOPED_TRACE("xfsetup | head -1");
    TestFiles::TempDir dir;
    ChildProcess::Options options;
    options.program = "/bin/sh";
    // A pipeline returns the status of its last command, here head, so the shell writes xfsetup's
    // own status to a file. The doubled backslashes leave \n for printf to turn into line ends.
    options.arguments = {"-c", "printf 'Y\\n05-06-91\\nY\\n' | { " + Emulator::ShellWords(XFSETUP_BINARY) +
                                   "; echo $? >status; } | head -1"};
    options.directory = dir.path;
    options.environment = ChildProcess::BaseEnvironment({"XFRATE_CHARSET=utf-8"});
    auto result = ChildProcess::Run(options);
    // head ends after one line, and the rest of the dialogue may then meet a closed pipe; the
    // history must be written all the same.
    EXPECT_EQ(result.out, "XFRATE CONFIGURATION PROGRAM  'XFSETUP'\n");
    EXPECT_EQ(TestFiles::ReadFile(dir.File("status")), "0\n");
    EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), InitialHistory("05-06-91"));
    EXPECT_EQ(DirectoryEntries(dir), (std::vector<std::string>{"XFRATE.DAT", "status"}));
  }
}

// The state letter of a process (R, S, Z...), from /proc.
char ProcessState(pid_t pid) {
  std::string stat;
  // A process that has ended and been waited for has no entry in /proc any more. That counts as
  // 'X', the same as a line that can't be read.
  try {
    stat = TestFiles::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  } catch (const std::runtime_error&) {
    return 'X';
  }
  // The program's name stands in parentheses and may itself hold spaces or a parenthesis, so the
  // search is for the last one. In "123 (xfsetup) S 1" the state is two characters after it.
  std::size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? 'X' : stat[close + 2];
}

// Reads from `fd` into `out` until it holds `text` or the read end is met.
bool ReadUntil(int fd, std::string& out, std::string_view text) {
  char buffer[4096];
  // The search covers all that has been collected, so a text split over two reads is found, and
  // one that is already in `out` returns at once without reading.
  while (out.find(text) == std::string::npos) {
    pollfd ready = {fd, POLLIN, 0};
    // The 15 seconds hold for each wait, not for the whole call, so a child that goes on writing
    // isn't cut off. A timeout and an error both return false.
    if (poll(&ready, 1, 15000) <= 0) return false;
    ssize_t count = read(fd, buffer, sizeof buffer);
    if (count <= 0) return false;
    out.append(buffer, static_cast<std::size_t>(count));
  }
  return true;
}

TEST(SetupFromPipe, NonBlockingInputIsWaitedFor) {
  TestFiles::TempDir dir;
  int in[2], out[2];
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  // The flag belongs to the open pipe, which the child shares: each of its
  // reads returns EAGAIN until the answers are there.
  fcntl(in[0], F_SETFL, fcntl(in[0], F_GETFL) | O_NONBLOCK);
  const ChildProcess::Options options = SetupIn(dir);
  pid_t pid = fork();
  if (pid == 0) ChildProcess::ExecInChild(options, in[0], out[1], out[1]);
  // With this copy closed, the child holds the sole read end, and a write after its end fails
  // instead of filling a pipe that nobody empties.
  close(in[0]);
  // ReadUntil sees the end of the output once the last write end is closed, so the parent can't
  // keep its own.
  close(out[1]);
  std::string shown;
  EXPECT_TRUE(ReadUntil(out[0], shown, kGoOnPrompt)) << shown;
  // Past the prompt it reads; it must be waiting for the answer (asleep),
  // not ended by the empty pipe.
  char state = ProcessState(pid);
  // Polls about once a millisecond for some 15 seconds. A child that retries its read without
  // pause stays in R and fails the check below; one that has ended (Z or X) stops the loop early.
  for (int i = 0; i < 15000 && state != 'S' && state != 'Z' && state != 'X'; ++i) {
    usleep(1000);
    state = ProcessState(pid);
  }
  EXPECT_EQ(state, 'S');
  // Should it have ended, the answers meet a closed pipe.
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  // Without this the signal would kill the test program itself; with it the write returns -1 and
  // the expectation reports the failure.
  sigaction(SIGPIPE, &ignore, &previous);
  const std::string answers = "Y\n05-06-91\nY\n";
  EXPECT_EQ(write(in[1], answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
  close(in[1]);
  // Reads on so that the child has a reader for the rest of its output. The result isn't checked,
  // as the exit status and the file below tell whether the setup was completed.
  ReadUntil(out[0], shown, kCompleted);
  sigaction(SIGPIPE, &previous, nullptr);
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), InitialHistory("05-06-91"));
}

// A board with its own speed columns: the new history records them, the
// dialogue is the same.
TEST(SetupFromPipe, TheBoardsSpeedColumnsGoIntoTheHistory) {
  TestFiles::TempDir dir;
  // The file is found under its name in lower case, the blank line is skipped, and a speed may
  // lack the number after its comma.
  TestFiles::WriteFile(dir.File("xfrate.spd"), "57600,6000\r\n\r\n28800E,\r\n");
  auto result = RunSetup(dir, "Y\n05-06-91\nY\n");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, std::string(kBanner) + NotWhereXfrateRuns(dir) +
                            "The new XFRATE.DAT is for the speeds 57600 28800E (from XFRATE.SPD)\n" +
                            std::string(kGoOnPrompt) + "\n" + DateRound("05-06-91") + std::string(kCompleted));
  // The extra line has nine fields after SPEEDS, one for each column. Two are filled here and the
  // other seven stay empty, and their commas keep the count. With the standard speeds no such line
  // is written.
  EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), InitialHistory("05-06-91") + "SPEEDS,57600,28800E,,,,,,,\r\n");
  EXPECT_EQ(DirectoryEntries(dir), (std::vector<std::string>{"XFRATE.DAT", "xfrate.spd"}));
}

// Before anything is asked: whether xfrate finds its XFRATE.CFG here, and
// which speeds the new history is for.
TEST(SetupFromPipe, SaysWhereItRunsAndWhichSpeedsTheHistoryIsFor) {
  // The standard speeds written out in a file: the message calls them standard, as without a file,
  // but still names XFRATE.SPD as their source.
  const std::string standard_nine =
      "300,70\r\n1200,130\r\n1200E,160\r\n2400,250\r\n2400E,310\r\n4800E,600\r\n9600E,1200\r\n19200E,"
      "2000\r\n38400E,2100\r\n";
  const struct {
    std::string_view what;
    std::string_view config_name;  // empty: none
    std::optional<std::string> speed_file;
    std::string_view speeds_line;
  } cases[] = {
      {"neither file", "", std::nullopt, kStandardSpeeds},
      {"XFRATE.CFG in lower case", "xfrate.cfg", std::nullopt, kStandardSpeeds},
      {"the board's own speeds", "XFRATE.CFG", "57600,6000\r\n33600E,4000\r\n28800E,3400\r\n",
       "The new XFRATE.DAT is for the speeds 57600 33600E 28800E (from XFRATE.SPD)\n"},
      {"the standard nine in XFRATE.SPD", "", standard_nine,
       "The new XFRATE.DAT is for the standard speeds (from XFRATE.SPD)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestFiles::TempDir dir;
    if (!c.config_name.empty()) {
      TestFiles::WriteFile(dir.File(c.config_name), "C:\\BBS\\PCBPROT.DAT\r\nC:\\BBS\\CALLER\r\n");
    }
    if (c.speed_file) TestFiles::WriteFile(dir.File("XFRATE.SPD"), *c.speed_file);
    // N ends the run at the first question, so the whole output is the introduction and that one
    // prompt.
    auto result = RunSetup(dir, "N\n");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, std::string(kBanner) + (c.config_name.empty() ? NotWhereXfrateRuns(dir) : "") +
                              std::string(c.speeds_line) + std::string(kGoOnPrompt) + "\n");
    EXPECT_EQ(result.err, "");
  }
}

// The directory's name is in the console's encoding; control bytes in it
// reach the console as glyphs, never as terminal commands.
TEST(SetupFromPipe, TheDirectoryIsShownInTheConsolesCharacters) {
  const struct {
    std::string_view charset;
    std::string_view shown;
  } cases[] = {
      {"utf-8", "f\xc3\xbcr ? \xe2\x98\xba\xe2\x86\x90[2J"},  // für ? ☺←[2J
      {"cp437", "f\xc3\xbcr \xe2\x82\xac \x01\x1b[2J"},       // the bytes as they are
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.charset);
    TestFiles::TempDir dir;
    const std::string name = "f\xc3\xbcr \xe2\x82\xac \x01\x1b[2J";
    // The odd name is a directory inside the temporary one, and xfsetup is started there;
    // options.directory replaces the one SetupIn has set.
    std::filesystem::create_directory(dir.File(name));
    ChildProcess::Options options = SetupIn(dir, "N\n", c.charset);
    options.directory = dir.File(name);
    auto result = ChildProcess::Run(options);
    EXPECT_EQ(result.exit_status, 0);
    // The system names a directory without symbolic links, so the temporary path is resolved
    // first. The last part is added by hand, as its shown form differs from its name on disk.
    const std::string line = "XFRATE.CFG is not in " + std::filesystem::canonical(dir.path).string() + "/" +
                             std::string(c.shown) + ": xfrate can't run here\n";
    EXPECT_NE(result.out.find(c.charset == "cp437" ? WithCrLf(line) : line), std::string::npos) << result.out;
  }
}

// A bad XFRATE.SPD is said before the first question: nothing is asked, and
// nothing written or backed up.
TEST(SetupFromPipe, ABadSpeedFileIsAFailureWithNothingWritten) {
  const std::string line =
      "The XFRATE.SPD File has a bad speed on line 1: \"57.6K\" (a speed is written as the logs show it: 1 to "
      "999999, then E for an error-correcting link; or 1 to 7 capital letters, as in TELNET, for the transfers that "
      "carry no speed)\n";
  // Both rounds fail in the same way. With a history, the note that it will be replaced is already
  // out when the speeds are read, so it comes before the error although nothing is replaced.
  for (bool history : {false, true}) {
    SCOPED_TRACE(history ? "over a history" : "without a history");
    TestFiles::TempDir dir;
    TestFiles::WriteFile(dir.File("XFRATE.SPD"), "57.6K,6000\r\n");
    if (history) TestFiles::WriteFile(dir.File("XFRATE.DAT"), kOldHistory);
    auto result = RunSetup(dir, "Y\n05-06-91\nY\n");
    EXPECT_EQ(result.exit_status, 1);
    // The whole output is compared, which also shows that no question was asked although the
    // answers were waiting.
    EXPECT_EQ(result.out, std::string(kBanner) + NotWhereXfrateRuns(dir) +
                              (history ? std::string(kKeepsOldHistory) : std::string()) + "\n" + line);
    // The same line goes to standard error with the program's name before it, so a script that
    // discards the dialogue still gets the reason.
    EXPECT_EQ(result.err, "xfsetup: " + line);
    if (history) {
      EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), kOldHistory);
    }
    EXPECT_EQ(DirectoryEntries(dir), history ? (std::vector<std::string>{"XFRATE.DAT", "XFRATE.SPD"})
                                             : std::vector<std::string>{"XFRATE.SPD"});
  }
}

// XFRATE.SPD saved as UTF-16 (either byte order) is refused like a bad one.
TEST(SetupFromPipe, AUtf16SpeedFileIsAFailureWithNothingWritten) {
  // "9600" in either byte order.
  for (std::string_view speeds : {std::string_view("\xFF\xFE\x39\0\x36\0\x30\0\x30\0", 10),
                                  std::string_view("\xFE\xFF\0\x39\0\x36\0\x30\0\x30", 10)}) {
    TestFiles::TempDir dir;
    // The text has NUL bytes in it, so its length is given as 10: two bytes for the byte order
    // mark and two for each of the four digits.
    TestFiles::WriteFile(dir.File("XFRATE.SPD"), speeds);
    TestFiles::WriteFile(dir.File("XFRATE.DAT"), kOldHistory);
    auto result = RunSetup(dir, "Y\n05-06-91\nY\n");
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_TRUE(result.out.ends_with("\nThe XFRATE.SPD File is UTF-16 text: save it as plain text\n")) << result.out;
    EXPECT_EQ(result.out.find(kGoOnPrompt), std::string::npos) << "nothing asked";
    EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), kOldHistory);
    EXPECT_EQ(DirectoryEntries(dir), (std::vector<std::string>{"XFRATE.DAT", "XFRATE.SPD"}));
  }
}

TEST(SetupCommandLine, HelpAndVersionTouchNothing) {
  TestFiles::TempDir dir;
  // The input is empty, so a run that went on to the dialogue would end with status 1 at the first
  // question.
  auto help = RunSetup(dir, "", "utf-8", {"--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: xfsetup [--help | --version]\n")) << help.out;
  EXPECT_EQ(help.err, "");
  std::istringstream help_lines(help.out);
  // No line of the help may be wider than a screen of 80 columns.
  for (std::string line; std::getline(help_lines, line);) EXPECT_LE(line.size(), 80u) << line;
  auto version = RunSetup(dir, "", "utf-8", {"--version"});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_TRUE(version.out.starts_with("xfsetup ")) << version.out;
  EXPECT_TRUE(DirectoryEntries(dir).empty());
}

TEST(SetupCommandLine, OtherArgumentsAreUsageErrors) {
  for (std::vector<std::string> arguments : std::vector<std::vector<std::string>>{
           {"-h"}, {"XFRATE.DAT"}, {"--help", "extra"}, {"--version", "--help"}, {""}}) {
    TestFiles::TempDir dir;
    TestFiles::WriteFile(dir.File("XFRATE.DAT"), kOldHistory);
    // The answers would complete a setup if the argument were overlooked, and the old history
    // would then be gone.
    auto result = RunSetup(dir, "Y\n04-16-91\nY\n", "utf-8", arguments);
    // 2 sets a wrong command line apart from a setup that failed, which returns 1.
    EXPECT_EQ(result.exit_status, 2) << arguments[0];
    EXPECT_EQ(result.out, "");
    // In each case the last argument is the one complained about: "extra" after --help, and --help
    // itself after --version. An empty argument counts too and is shown as ''. Unlike the failures
    // in the dialogue, this message goes to standard error alone.
    EXPECT_EQ(result.err,
              "xfsetup: unexpected argument '" + arguments.back() + "' (usage: xfsetup [--help | --version])\n");
    EXPECT_EQ(TestFiles::ReadFile(dir.File("XFRATE.DAT")), kOldHistory);
  }
}

}  // namespace
