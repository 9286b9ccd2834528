#include "file_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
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
    // The parent's lock came along with the fork (the same open file):
    // let go of that copy, then ask as a process of its own.
    FileLock::Release();
    _exit(FileLock::Acquire(
              PlaceAt(dir), "XFRATE.DAT", "0", [](int) {}, 0)
              ? 0
              : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(FileLockTest, OneProcessAtATimePerDirectory) {
  TestFiles::TempDir first, second;
  ASSERT_TRUE(FileLock::Acquire(PlaceAt(first.path), "XFRATE.DAT", std::nullopt, NeverCalled, 0));
  EXPECT_TRUE(FileLock::Acquire(PlaceAt(first.path), "XFRATE.DAT", std::nullopt, NeverCalled, 0)) << "again: a no-op";
  EXPECT_FALSE(OtherProcessGetsIt(first.path));
  EXPECT_TRUE(OtherProcessGetsIt(second.path));

  // Taking another directory's lock gives up the first.
  ASSERT_TRUE(FileLock::Acquire(PlaceAt(second.path), "XFRATE.DAT", std::nullopt, NeverCalled, 0));
  EXPECT_TRUE(OtherProcessGetsIt(first.path));
  EXPECT_FALSE(OtherProcessGetsIt(second.path));
  FileLock::Release();
  EXPECT_TRUE(OtherProcessGetsIt(second.path));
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
    if (!FileLock::Acquire(PlaceAt(dir.path), "XFRATE.DAT", "0", NeverCalled, 0) || write(held[1], &byte, 1) != 1)
      _exit(1);
    _exit(read(release[0], &byte, 1) == 1 ? 0 : 1);
  }
  char byte = 0;
  ASSERT_EQ(read(held[0], &byte, 1), 1);
  wait_seen.release_fd = release[1];
  wait_seen.start = std::chrono::steady_clock::now();
  EXPECT_TRUE(FileLock::Acquire(PlaceAt(dir.path), "XFRATE.DAT", "5", SayWaitAndRelease, 1));
  FileLock::Release();
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(wait_seen.calls, 1);
  EXPECT_EQ(wait_seen.bound, 5);
  EXPECT_GE(wait_seen.after, std::chrono::seconds(1));
  for (int fd : {held[0], held[1], release[0], release[1]}) close(fd);
}

}  // namespace
