// The field reader on Linux's own files: sparse copies, the mode a
// replacement keeps, symbolic links, a file-size limit as a full disk, and
// the files that are no plain files.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "field_reader.h"
#include "run_failure.h"
#include "run_place.h"
#include "test_files.h"

namespace {

using TestFiles::ReadFile;
using TestFiles::TempDir;
using TestFiles::WriteFile;

constexpr FieldReader::FileChannel kChannel = 1;
constexpr FieldReader::FileChannel kWriteChannel = 2;

// Holes stay holes: a sparse file's copy takes no more disk than it does,
// whether the holes are inside or at the end.
TEST(FieldReaderPosixTest, CopyKeepsHoles) {
  constexpr off_t kSpan = 8 << 20;
  for (bool hole_at_end : {false, true}) {
    SCOPED_TRACE(hole_at_end ? "hole at the end" : "data at the end");
    TempDir dir;
    const RunPlace here = PlaceAt(dir.path);
    const std::string source = dir.File("sparse");
    WriteFile(source, "head\r\n");
    ASSERT_EQ(truncate(source.c_str(), kSpan), 0);
    if (!hole_at_end) TestFiles::AppendFile(source, "tail\r\n");
    FieldReader::OpenForReading(kChannel, here, source);
    FieldReader::OpenForWriting(kWriteChannel, here, dir.File("copy"));
    FieldReader::CopyAll(kChannel, kWriteChannel);
    FieldReader::Close(kChannel);
    FieldReader::Close(kWriteChannel);
    struct stat original {};
    struct stat copy {};
    ASSERT_EQ(stat(source.c_str(), &original), 0);
    ASSERT_EQ(stat(dir.File("copy").c_str(), &copy), 0);
    EXPECT_EQ(copy.st_size, original.st_size);
    EXPECT_LE(copy.st_blocks, original.st_blocks + 16);
    EXPECT_LT(copy.st_blocks * 512, kSpan / 8);
    EXPECT_EQ(ReadFile(dir.File("copy")), ReadFile(source));
  }
}

TEST(FieldReaderPosixTest, WritingThroughASymbolicLinkKeepsTheLink) {
  TempDir dir;
  const RunPlace here = PlaceAt(dir.path);
  std::filesystem::create_directory(dir.File("data"));
  WriteFile(dir.File("data/real.dat"), "old\r\n");
  std::filesystem::create_symlink("data/real.dat", dir.File("XFRATE.DAT"));
  FieldReader::OpenForWriting(kChannel, here, dir.File("XFRATE.DAT"));
  FieldReader::WriteText(kChannel, "new");
  FieldReader::Close(kChannel);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("XFRATE.DAT")));
  EXPECT_EQ(ReadFile(dir.File("data/real.dat")), "new");
}

// A disk that fills up part-way: in a child process under a small file size
// limit, where the write fails as it would on a full disk.
TEST(FieldReaderPosixTest, FailedReplacementLeavesTheOldFileAndNoTemporary) {
  TempDir dir;
  const RunPlace here = PlaceAt(dir.path);
  const std::string history = dir.File("XFRATE.DAT");
  const std::string old_content = "old history\r\n";
  WriteFile(history, old_content);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    int status = 3;
    try {
      FieldReader::OpenForWriting(kChannel, here, history);
      FieldReader::WriteText(kChannel, std::string(200000, 'n'));
      FieldReader::Close(kChannel);
    } catch (const RunFailure& failure) {
      status = failure.code == FailureCode::kDiskFull ? 0 : 2;
    }
    _exit(status);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "0: Disk full raised, 2: another failure, 3: none";
  EXPECT_EQ(ReadFile(history), old_content);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1);
}

TEST(FieldReaderPosixTest, ReplacementKeepsTheMode) {
  TempDir dir;
  const RunPlace here = PlaceAt(dir.path);
  const std::string history = dir.File("XFRATE.DAT");
  WriteFile(history, std::string(5000, 'o'));
  chmod(history.c_str(), 0640);
  FieldReader::OpenForWriting(kChannel, here, history);
  FieldReader::WriteText(kChannel, " 0  1 ");
  FieldReader::Close(kChannel);
  EXPECT_EQ(ReadFile(history), " 0  1 ");
  struct stat status {};
  ASSERT_EQ(stat(history.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST(FieldReaderPosixTest, OnlyPlainFilesAreRead) {
  TempDir dir;
  const RunPlace here = PlaceAt(dir.path);
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  const std::string names[] = {
      // Not plain files: an open or a read would block, or never end.
      dir.File("fifo"),
      "/dev/zero",
      // Plain by their mode, but made up by the kernel: the environment, say.
      "/proc/self/environ",
      "/sys/kernel/uevent_seqnum",
  };
  for (const std::string& name : names) {
    try {
      FieldReader::OpenForSharedReading(kChannel, here, name);
      FieldReader::Close(kChannel);
      ADD_FAILURE() << name << " was opened";
    } catch (const RunFailure& failure) {
      EXPECT_EQ(failure.code, FailureCode::kPathFileAccess) << name;
    }
  }
}

}  // namespace
