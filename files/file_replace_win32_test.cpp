/*
 * Exercises replacing a file by way of a temporary on Windows, against real files in a scratch
 * directory. Most tests go the same way: Begin opens the temporary for a found target, the new
 * bytes are written through its handle, then Commit puts it in place or raises a RunFailure, which
 * is compared as text. Between Begin and Commit a test may hold the target open or rewrite it, so
 * the order of those steps is what is being tested. The directory listing at the end shows whether
 * a temporary was left behind.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "file_access.h"
#include "file_replace.h"
#include "path_walk.h"
#include "run_failure.h"
#include "scratch_board_win32_test.h"

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Stops short of Commit, so that a test can disturb the target or set the wait first. The
// temporary belongs to the returned object.
FileReplace::Replacement Replacing(const ScratchBoard& board, const char* name, std::string_view bytes) {
  FileReplace::Replacement replacement = FileReplace::Begin(PathWalk::Find(board.place, name));
  FileAccess::WriteAll(replacement.file.handle, bytes.data(), bytes.size());
  return replacement;
}

// The failure Commit raised, or "" when it put the file in place.
std::string CommitFailure(FileReplace::Replacement& replacement) {
  try {
    FileReplace::Commit(replacement);
    return "";
  } catch (const RunFailure& failure) {
    // Only a RunFailure becomes text; any other exception passes through and fails the test.
    return Explained(failure);
  }
}

TEST(FileReplaceWin32Test, PutsTheNewFileInPlaceKeepingTheOldOnesAttributes) {
  ScratchBoard board;
  WriteWholeFile(board.path / "XFRATE.DAT", "old");
  SetFileAttributesW(board.In(L"XFRATE.DAT").c_str(), FILE_ATTRIBUTE_HIDDEN);
  // The lower-case name has to find the existing XFRATE.DAT, and the commit must not rename it to
  // the case asked for.
  FileReplace::Replacement replacement = Replacing(board, "xfrate.dat", "new");
  EXPECT_EQ(CommitFailure(replacement), "");
  EXPECT_EQ(WholeFile(board.path / "XFRATE.DAT"), "new");
  EXPECT_NE(GetFileAttributesW(board.In(L"XFRATE.DAT").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(Listing(board.path), "XFRATE.DAT ");  // the name's case as it was; no temporary, no old copy
  // Nothing has this name yet, so this commit has no old file to take the place of.
  FileReplace::Replacement fresh = Replacing(board, "XFRATE.NEW", "fresh");
  EXPECT_EQ(CommitFailure(fresh), "");
  EXPECT_EQ(WholeFile(board.path / "XFRATE.NEW"), "fresh");
}

TEST(FileReplaceWin32Test, AFailedReplacementLeavesTheOldFileByteForByte) {
  ScratchBoard board;
  WriteWholeFile(board.path / "XFRATE.DAT", "old");
  FileReplace::Replacement replacement = Replacing(board, "XFRATE.DAT", "new");
  // Another program has it open and won't let it be deleted.
  HANDLE holder = OpenAsAnotherProgram(board.In(L"XFRATE.DAT"), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  // The first 19 characters are exactly "Permission denied (", so the reason after the bracket is
  // left open.
  EXPECT_EQ(CommitFailure(replacement).substr(0, 19), "Permission denied (");
  CloseHandle(holder);
  EXPECT_EQ(WholeFile(board.path / "XFRATE.DAT"), "old");
  // The replacement is still in scope here, so the failed Commit itself must have removed the
  // temporary, not the destructor.
  EXPECT_EQ(Listing(board.path), "XFRATE.DAT ");
}

// A program that holds the file open (a host showing the bulletin to a
// caller) is waited for as long as the replacement says, then the old file
// stays.
DWORD WINAPI CloseAfterAWhile(void* holder) {
  // 600 ms is well inside the 10000 ms that the replacement waits, so Commit meets the file still
  // held and has to try again.
  Sleep(600);
  CloseHandle(static_cast<HANDLE>(holder));
  return 0;
}

TEST(FileReplaceWin32Test, AReplacementThatWaitsForAHolderGoesInOnceItLetsGo) {
  ScratchBoard board;
  WriteWholeFile(board.path / "BLT5", "yesterday");
  HANDLE holder = OpenAsAnotherProgram(board.In(L"BLT5"), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  FileReplace::Replacement replacement = Replacing(board, "BLT5", "today");  // not refused while it is held
  replacement.held_wait_ms = 10000;
  // The thread takes over the holder and closes it; closing it here as well would close a handle
  // twice.
  HANDLE letting_go = CreateThread(nullptr, 0, CloseAfterAWhile, holder, 0, nullptr);
  ASSERT_NE(letting_go, nullptr);
  EXPECT_EQ(CommitFailure(replacement), "");
  WaitForSingleObject(letting_go, INFINITE);
  CloseHandle(letting_go);
  EXPECT_EQ(WholeFile(board.path / "BLT5"), "today");

  HANDLE stubborn = OpenAsAnotherProgram(board.In(L"BLT5"), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_NE(stubborn, INVALID_HANDLE_VALUE);
  FileReplace::Replacement late = Replacing(board, "BLT5", "tomorrow");
  late.held_wait_ms = 500;
  const DWORD started = GetTickCount();
  EXPECT_EQ(CommitFailure(late).substr(0, 19), "Permission denied (");
  // Unsigned subtraction stays right when the tick count wraps: from 4294967000 to 300 gives 596.
  EXPECT_GE(GetTickCount() - started, 500u);
  CloseHandle(stubborn);
  EXPECT_EQ(WholeFile(board.path / "BLT5"), "today");
  EXPECT_EQ(Listing(board.path), "BLT5 ");
}

TEST(FileReplaceWin32Test, ANewerFileInPlaceIsNeverOverwritten) {
  ScratchBoard board;
  WriteWholeFile(board.path / "XFRATE.DAT", "old");
  // The target's state is noted before the rewrite below, so Commit has something to compare with.
  FileReplace::Replacement changed = Replacing(board, "XFRATE.DAT", "new");
  WriteWholeFile(board.path / "XFRATE.DAT", "NEW");  // same size, same file, other bytes
  EXPECT_EQ(CommitFailure(changed),
            "Permission denied (another program replaced or changed the file since it was read)");
  EXPECT_EQ(WholeFile(board.path / "XFRATE.DAT"), "NEW");
  // The target is missing at Begin; a file that appears before Commit counts as a change too.
  FileReplace::Replacement appeared = Replacing(board, "XFRATE.NEW", "mine");
  WriteWholeFile(board.path / "XFRATE.NEW", "theirs");
  EXPECT_EQ(CommitFailure(appeared),
            "Permission denied (another program replaced or changed the file since it was read)");
  EXPECT_EQ(WholeFile(board.path / "XFRATE.NEW"), "theirs");
  EXPECT_EQ(Listing(board.path), "XFRATE.DAT XFRATE.NEW ");
}

TEST(FileReplaceWin32Test, RefusesAReadOnlyFileAsDosDoes) {
  ScratchBoard board;
  WriteWholeFile(board.path / "XFRATE.DAT", "old");
  SetFileAttributesW(board.In(L"XFRATE.DAT").c_str(), FILE_ATTRIBUTE_READONLY);
  try {
    // The refusal has to come from Begin, before any bytes are written; returning at all is the
    // failure.
    FileReplace::Begin(PathWalk::Find(board.place, "XFRATE.DAT"));
    ADD_FAILURE() << "a read-only file was taken for replacing";
  } catch (const RunFailure& failure) {
    EXPECT_EQ(Explained(failure), "Permission denied (the file is read-only)");
  }
  // Windows won't delete a file while it is read-only, so the attribute is cleared once the check
  // is done.
  SetFileAttributesW(board.In(L"XFRATE.DAT").c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(Listing(board.path), "XFRATE.DAT ");
}

TEST(FileReplaceWin32Test, ACopyTakesItsModelsAccessAndDiscardLeavesNothing) {
  ScratchBoard board;
  WriteWholeFile(board.path / "XFRATE.DAT", "history");
  WriteWholeFile(board.path / "XFRATE.BAK", "older backup");
  const FileAccess::OpenFile model =
      FileAccess::OpenForReading(PathWalk::Find(board.place, "XFRATE.DAT"), FileAccess::Sharing::kPlain);
  FileReplace::Replacement copy = FileReplace::Begin(PathWalk::Find(board.place, "XFRATE.BAK"), model.handle.handle);
  // Smaller than the 7 bytes of "history", so the copy needs several rounds: 3, 3 and 1.
  char buffer[3];
  FileAccess::CopyData(model.handle.handle, copy.file.handle, buffer, sizeof buffer);
  EXPECT_EQ(CommitFailure(copy), "");
  EXPECT_EQ(WholeFile(board.path / "XFRATE.BAK"), "history");
  FileReplace::Replacement dropped = Replacing(board, "XFRATE.DAT", "never");
  FileReplace::Discard(dropped);
  EXPECT_EQ(WholeFile(board.path / "XFRATE.DAT"), "history");
  EXPECT_EQ(Listing(board.path), "XFRATE.BAK XFRATE.DAT ");
}

// The pid of a process that has ended.
DWORD EndedProcess() {
  // An array, not a literal pointer: CreateProcessW may write into its command line.
  wchar_t command[] = L"cmd.exe /c exit";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                      &process)) {
    // Zero stands for failure, which the caller asserts against.
    return 0;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return process.dwProcessId;
}

TEST(FileReplaceWin32Test, SweepsTheTemporariesOfEndedRunsAndOldOnes) {
  ScratchBoard board;
  const DWORD ended = EndedProcess();
  ASSERT_NE(ended, 0u);
  // This test's own process serves as the live run, so only age can make its temporaries stale.
  const std::string own = ".XFRATE.DAT." + std::to_string(GetCurrentProcessId());
  WriteWholeFile(board.path / (".XFRATE.DAT." + std::to_string(ended) + ".AbCd12"), "left by a killed run");
  WriteWholeFile(board.path / (own + ".AbCd12"), "a live run's, new");
  WriteWholeFile(board.path / (own + ".Old123"), "a live run's, but two hours old");
  WriteWholeFile(board.path / ".XFRATE.DAT.notes", "not a temporary");
  HANDLE old = OpenAsAnotherProgram(board.In(std::wstring(own.begin(), own.end()) + L".Old123"), FILE_WRITE_ATTRIBUTES,
                                    kShareAll);
  ASSERT_NE(old, INVALID_HANDLE_VALUE);
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER time{{now.dwLowDateTime, now.dwHighDateTime}};
  // File times count units of 100 ns, 10000000 to a second, so two hours are 72000000000; the ull
  // keeps the product from overflowing an int.
  time.QuadPart -= 2ull * 60 * 60 * 10000000;
  const FILETIME two_hours_ago{time.LowPart, time.HighPart};
  // Only the last-write time is set; the null arguments leave the creation and access times alone.
  SetFileTime(old, nullptr, nullptr, &two_hours_ago);
  CloseHandle(old);
  FileReplace::SweepStaleTemporaries(PathWalk::Find(board.place, "XFRATE.DAT"));
  // The ended run's file goes although it is new, and the live run's old one goes by its age; the
  // live run's new one and the name that doesn't fit the pattern stay.
  EXPECT_EQ(Listing(board.path), ".XFRATE.DAT." + std::to_string(GetCurrentProcessId()) + ".AbCd12 .XFRATE.DAT.notes ");
}

}  // namespace
