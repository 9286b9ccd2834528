#include "file_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "test_files.h"

namespace {

struct WaitVariable {
  explicit WaitVariable(const char* value) {
    if (value) {
      setenv(FileLock::kWaitVariable, value, 1);
    } else {
      unsetenv(FileLock::kWaitVariable);
    }
  }
  ~WaitVariable() { unsetenv(FileLock::kWaitVariable); }
};

TEST(FileLockTest, WaitSecondsFromTheEnvironment) {
  const struct {
    const char* value;
    int seconds;
  } cases[] = {{nullptr, 300}, {"", 300},   {"0", 0},    {"12", 12},
               {"12s", 300},   {"-1", 300}, {" 5", 300}, {"99999999999999999999", 24 * 60 * 60}};
  for (const auto& c : cases) {
    WaitVariable variable(c.value);
    EXPECT_EQ(FileLock::WaitSeconds(), c.seconds) << (c.value ? c.value : "unset");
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
    WaitVariable no_wait("0");
    _exit(FileLock::Acquire(dir + "/XFRATE.DAT", [](int) {}) ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(FileLockTest, OneProcessAtATimePerDirectory) {
  TestFiles::TempDir first, second;
  ASSERT_TRUE(FileLock::Acquire(first.File("XFRATE.DAT"), NeverCalled));
  EXPECT_TRUE(FileLock::Acquire(first.File("XFRATE.DAT"), NeverCalled)) << "again: a no-op";
  EXPECT_FALSE(OtherProcessGetsIt(first.path));
  EXPECT_TRUE(OtherProcessGetsIt(second.path));

  // Taking another directory's lock gives up the first.
  ASSERT_TRUE(FileLock::Acquire(second.File("XFRATE.DAT"), NeverCalled));
  EXPECT_TRUE(OtherProcessGetsIt(first.path));
  EXPECT_FALSE(OtherProcessGetsIt(second.path));
  FileLock::Release();
  EXPECT_TRUE(OtherProcessGetsIt(second.path));
}

}  // namespace
