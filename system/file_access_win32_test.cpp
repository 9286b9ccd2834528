/*
 * Checks the Windows side of FileAccess against real files on a scratch board. Each test makes its
 * files, finds them with PathWalk::Find and hands the result to OpenForReading, whose handle the
 * later reads and copies use. A second handle, opened as another program would, shows what each
 * sharing mode lets through while the first is still open. The rest covers which names are refused
 * with which failure, and where a copy starts in both files.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "file_access.h"
#include "path_walk.h"
#include "run_failure.h"
#include "scratch_board_win32_test.h"

namespace {

// The second opener shares everything, so a refusal can only come from what the reader's own
// handle doesn't share.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Reads on from the handle's position. The small block makes a text take several reads: the 10
// bytes of "one\r\ntwo\r\n" come as 7, 3, then 0. A failed read (negative) ends the loop too and
// shows up as missing text.
std::string ReadToEnd(const FileAccess::OpenFile& file) {
  std::string text;
  char block[7];
  for (std::ptrdiff_t got; (got = FileAccess::Read(file.handle.handle, block, sizeof block)) > 0;) {
    text.append(block, static_cast<std::size_t>(got));
  }
  return text;
}

TEST(FileAccessWin32Test, SharedReadingLetsTheHostAppendRenameAndDelete) {
  ScratchBoard board;
  WriteWholeFile(board.path / "CALLER1", "one\r\n");
  const FileAccess::OpenFile file =
      FileAccess::OpenForReading(PathWalk::Find(board.place, "CALLER1"), FileAccess::Sharing::kShared);
  // Appended after the reader's open but before its first read, so the text below must include it.
  HANDLE host = OpenAsAnotherProgram(board.In(L"CALLER1"), FILE_APPEND_DATA, kShareAll);
  ASSERT_NE(host, INVALID_HANDLE_VALUE) << GetLastError();
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(host, "two\r\n", 5, &written, nullptr));
  CloseHandle(host);
  EXPECT_TRUE(MoveFileExW(board.In(L"CALLER1").c_str(), board.In(L"CALLER1.OLD").c_str(), 0)) << GetLastError();
  // The handle stays with the file, not its name: it still reads after the rename.
  EXPECT_EQ(ReadToEnd(file), "one\r\ntwo\r\n");
  EXPECT_TRUE(DeleteFileW(board.In(L"CALLER1.OLD").c_str())) << GetLastError();
}

TEST(FileAccessWin32Test, PlainReadingKeepsWritersOutButLetsTheFileBeReplaced) {
  ScratchBoard board;
  WriteWholeFile(board.path / "XFRATE.DAT", "history");
  const FileAccess::OpenFile file =
      FileAccess::OpenForReading(PathWalk::Find(board.place, "XFRATE.DAT"), FileAccess::Sharing::kPlain);
  EXPECT_EQ(OpenAsAnotherProgram(board.In(L"XFRATE.DAT"), FILE_WRITE_DATA, kShareAll), INVALID_HANDLE_VALUE);
  // A missing file would give an invalid handle too; the error code proves that sharing was the
  // cause.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_TRUE(MoveFileExW(board.In(L"XFRATE.DAT").c_str(), board.In(L"XFRATE.OLD").c_str(), 0)) << GetLastError();
  EXPECT_EQ(ReadToEnd(file), "history");
}

TEST(FileAccessWin32Test, ReadsOnlyPlainFilesThatAreThere) {
  ScratchBoard board;
  CreateDirectoryW(board.In(L"PCB").c_str(), nullptr);
  const struct {
    const char* name;
    FailureCode failure;
  } cases[] = {
      {"PCB", FailureCode::kPathFileAccess},  // a directory
      {"NUL", FailureCode::kPathFileAccess},  // a device never ends
      {"CALLER9", FailureCode::kFileNotFound},
      {"NOWHERE\\CALLER1", FailureCode::kPathNotFound},
  };
  for (const auto& c : cases) {
    try {
      // Find is inside the try as well, so a failure it raises is compared like one from the open.
      FileAccess::OpenForReading(PathWalk::Find(board.place, c.name), FileAccess::Sharing::kShared);
      ADD_FAILURE() << c.name << " was opened";
    } catch (const RunFailure& failure) {
      EXPECT_EQ(failure.code, c.failure) << c.name << ": " << Explained(failure);
    }
  }
}

TEST(FileAccessWin32Test, CopiesAWholeFileFromItsStart) {
  ScratchBoard board;
  // More than one buffer: 24 blocks of 4096 make 98304, and a last short one brings the other
  // 1696.
  const std::string bytes(100000, 'x');
  WriteWholeFile(board.path / "XFRATE.DAT", bytes);
  WriteWholeFile(board.path / "XFRATE.BAK", "");
  const FileAccess::OpenFile from =
      FileAccess::OpenForReading(PathWalk::Find(board.place, "XFRATE.DAT"), FileAccess::Sharing::kPlain);
  // Moves the source's position to 10. Without CopyData's seek to the start, only 99990 bytes
  // would arrive.
  char skipped[10];
  ASSERT_EQ(FileAccess::Read(from.handle.handle, skipped, sizeof skipped), 10);
  HANDLE to = OpenAsAnotherProgram(board.In(L"XFRATE.BAK"), GENERIC_WRITE, 0);
  ASSERT_NE(to, INVALID_HANDLE_VALUE);
  // Leaves the target's position at 5, where the copy must begin rather than overwrite the head.
  FileAccess::WriteAll(reinterpret_cast<NativeHandle>(to), "head:", 5);
  char buffer[4096];
  FileAccess::CopyData(from.handle.handle, reinterpret_cast<NativeHandle>(to), buffer, sizeof buffer);
  // Opened with no sharing, so it must be closed before the file is read back.
  CloseHandle(to);
  EXPECT_EQ(WholeFile(board.path / "XFRATE.BAK"), "head:" + bytes);
  EXPECT_TRUE(FileAccess::IsPlainFile(board.place, "XFRATE.DAT"));
  // A directory can be opened by IsPlainFile, so its kind decides here; for the missing name the
  // open itself fails.
  EXPECT_FALSE(FileAccess::IsPlainFile(board.place, "."));
  EXPECT_FALSE(FileAccess::IsPlainFile(board.place, "NOTHERE"));
}

}  // namespace
