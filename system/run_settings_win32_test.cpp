/*
 * Checks on Windows how ReadRunSettings turns environment variables into settings and how
 * ResolvedPath names a place's directory. The first two tests change the process's own environment
 * before they read the settings, and ScopedVariable deletes again what it set.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "run_place_win32.h"
#include "run_settings.h"
#include "wide_text_win32.h"

namespace {

// Sets a variable for the test's while and puts back its absence after.
struct ScopedVariable {
  // Keeps the pointer, not a copy of the text, so `name` must outlive the guard, as a literal
  // does. An empty `value` is passed on as it is; a null one would delete the variable.
  ScopedVariable(const wchar_t* name, const wchar_t* value) : name_(name) { SetEnvironmentVariableW(name, value); }
  ~ScopedVariable() { SetEnvironmentVariableW(name_, nullptr); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const wchar_t* name_;
};

TEST(RunSettingsWin32Test, UnsetIsNoValueAndSetEmptyIsEmpty) {
  SetEnvironmentVariableW(L"XFRATE_CHARSET", nullptr);
  ScopedVariable wait(L"XFRATE_LOCK_WAIT", L"");
  const RunSettings settings = ReadRunSettings();
  EXPECT_FALSE(settings.charset.has_value());
  ASSERT_TRUE(settings.lock_wait.has_value());
  EXPECT_EQ(*settings.lock_wait, "");
}

TEST(RunSettingsWin32Test, ValuesComeAsUtf8AndLongOnesWhole) {
  ScopedVariable charset(L"XFRATE_CHARSET", L"caf\u00e9");
  // 1003 characters, 3 for `D:\` and 1000 for the x's: far more than MAX_PATH (260), so a value
  // cut at that length would show.
  const std::wstring root = L"D:\\" + std::wstring(1000, L'x');
  ScopedVariable drive(L"XFRATE_DRIVE_C", root.c_str());
  const RunSettings settings = ReadRunSettings();
  EXPECT_EQ(settings.charset, "caf\xc3\xa9");
  // Roots are indexed from A as 0, so drive C is 2; D, at 3, gets no variable here.
  EXPECT_EQ(settings.place.drive_roots[2], "D:\\" + std::string(1000, 'x'));
  EXPECT_EQ(settings.place.drive_roots[3], "");
}

// The current directory's name is its place's, as the file system names
// it: absolute with its drive, in UTF-8.
TEST(RunSettingsWin32Test, TheDirectorysNameIsAbsoluteWithItsDrive) {
  wchar_t temp[MAX_PATH + 1];
  ASSERT_NE(GetTempPathW(MAX_PATH + 1, temp), 0u);
  const std::wstring board = std::wstring(temp) + L"xfrate settings \u00e9";
  CreateDirectoryW(board.c_str(), nullptr);
  std::string directory;
  {
    // The place ends with this block, before the directory is removed, so that it no longer holds
    // the directory then.
    const RunPlace place = PlaceAt(WideText::ToUtf8(board));
    directory = ResolvedPath(place);
  }
  RemoveDirectoryW(board.c_str());
  // substr(1, 2) throws on an empty string, so the test stops here if no name came.
  ASSERT_GE(directory.size(), 3u);
  EXPECT_EQ(directory.substr(1, 2), ":\\") << directory;
  EXPECT_TRUE(directory.ends_with("\\xfrate settings \xc3\xa9")) << directory;
  EXPECT_EQ(ReadRunSettings().current_directory.substr(1, 2), ":\\");
}

}  // namespace
