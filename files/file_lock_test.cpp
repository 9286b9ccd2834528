#include "file_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "run_place.h"
#include "test_files.h"

namespace {

TEST(FileLockTest, WaitSecondsFromTheSetting) {
  const struct {
    const char* value;
    int seconds;
  } cases[] = {{nullptr, 300}, {"", 300},   {"0", 0},    {"12", 12},
               {"12s", 300},   {"-1", 300}, {" 5", 300}, {"99999999999999999999", 24 * 60 * 60}};
  for (const auto& c : cases) {
    const std::optional<std::string> setting = c.value ? std::optional<std::string>(c.value) : std::nullopt;
    EXPECT_EQ(FileLock::WaitSeconds(setting), c.seconds) << (c.value ? c.value : "unset");
  }
}

void NeverCalled(int) { ADD_FAILURE() << "waited"; }

// Whether another process gets the lock of `dir` at once.
bool OtherProcessGetsIt(const std::string& dir) {
  pid_t child = fork();
  if (child == 0) {
    // The parent's locks came along with the fork (the same open files);
    // a lock of the child's own is another open file, which they exclude.
    _exit(FileLock::Acquire(
              PlaceAt(dir), "XFRATE.DAT", "0", [](int) {}, 0)
              ? 0
              : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(FileLockTest, ALockIsHeldWhileItsValueLives) {
  TestFiles::TempDir first, second;
  std::optional<FileLock::Lock> held =
      FileLock::Acquire(PlaceAt(first.path), "XFRATE.DAT", std::nullopt, NeverCalled, 0);
  ASSERT_TRUE(held);
  EXPECT_FALSE(OtherProcessGetsIt(first.path));
  EXPECT_TRUE(OtherProcessGetsIt(second.path));
  EXPECT_FALSE(FileLock::Acquire(PlaceAt(first.path), "XFRATE.DAT", "0", NeverCalled, 0))
      << "a second lock is busy, as another run's";

  // Handed on, it stays held; two directories' locks at once.
  std::optional<FileLock::Lock> moved = std::move(held);
  held.reset();
  EXPECT_FALSE(OtherProcessGetsIt(first.path));
  std::optional<FileLock::Lock> other =
      FileLock::Acquire(PlaceAt(second.path), "XFRATE.DAT", std::nullopt, NeverCalled, 0);
  ASSERT_TRUE(other);
  EXPECT_FALSE(OtherProcessGetsIt(second.path));

  // Gone, it is given up.
  moved.reset();
  EXPECT_TRUE(OtherProcessGetsIt(first.path));
  EXPECT_FALSE(OtherProcessGetsIt(second.path));
  other.reset();
  EXPECT_TRUE(OtherProcessGetsIt(second.path));
}

// The lock carries where it found the file: through a link, the directory
// where the link leads, which is the one locked.
TEST(FileLockTest, TheLockKnowsWhereItFoundTheFile) {
  TestFiles::TempDir board, shared;
  TestFiles::WriteFile(shared.File("XFRATE.DAT"), "history");
  ASSERT_EQ(symlink(shared.File("XFRATE.DAT").c_str(), board.File("XFRATE.DAT").c_str()), 0);
  const std::optional<FileLock::Lock> lock =
      FileLock::Acquire(PlaceAt(board.path), "XFRATE.DAT", std::nullopt, NeverCalled, 0);
  ASSERT_TRUE(lock);
  EXPECT_FALSE(OtherProcessGetsIt(shared.path));
  struct stat directory {
  }, file{};
  ASSERT_EQ(stat(shared.path.c_str(), &directory), 0);
  ASSERT_EQ(stat(shared.File("XFRATE.DAT").c_str(), &file), 0);
  EXPECT_EQ(lock->directory.file_number, static_cast<std::uint64_t>(directory.st_ino));
  EXPECT_EQ(lock->place.name, "XFRATE.DAT");
  EXPECT_TRUE(lock->place.exists);
  EXPECT_EQ(lock->place.status.file_number, static_cast<std::uint64_t>(file.st_ino));
}

// What the waiting run was told, and the pipe on which it lets the holder go.
struct WaitSeen {
  int calls = 0;
  int bound = 0;
  std::chrono::steady_clock::duration after{};
  std::chrono::steady_clock::time_point start;
  int release_fd = -1;
} wait_seen;

void SayWaitAndRelease(int seconds) {
  ++wait_seen.calls;
  wait_seen.bound = seconds;
  wait_seen.after = std::chrono::steady_clock::now() - wait_seen.start;
  const char go = 'g';
  EXPECT_EQ(write(wait_seen.release_fd, &go, 1), 1);
}

// The holder keeps the lock until the waiting run has been told it waits,
// so the wait is said exactly when its quiet time is over, whatever the load.
TEST(FileLockTest, AWaitIsSaidOnceItsQuietTimeIsOver) {
  TestFiles::TempDir dir;
  int held[2], release[2];
  ASSERT_EQ(pipe(held), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t child = fork();
  if (child == 0) {
    char byte = 'h';
    const std::optional<FileLock::Lock> lock = FileLock::Acquire(PlaceAt(dir.path), "XFRATE.DAT", "0", NeverCalled, 0);
    if (!lock || write(held[1], &byte, 1) != 1) _exit(1);
    _exit(read(release[0], &byte, 1) == 1 ? 0 : 1);
  }
  char byte = 0;
  ASSERT_EQ(read(held[0], &byte, 1), 1);
  wait_seen.release_fd = release[1];
  wait_seen.start = std::chrono::steady_clock::now();
  EXPECT_TRUE(FileLock::Acquire(PlaceAt(dir.path), "XFRATE.DAT", "5", SayWaitAndRelease, 1));
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(wait_seen.calls, 1);
  EXPECT_EQ(wait_seen.bound, 5);
  EXPECT_GE(wait_seen.after, std::chrono::seconds(1));
  for (int fd : {held[0], held[1], release[0], release[1]}) close(fd);
}

}  // namespace
