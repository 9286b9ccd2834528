// Scratch directories and whole-file helpers for tests that work on real files.
#pragma once

#include <string>
#include <string_view>

namespace TestFiles {

// A fresh directory under $TMPDIR (or /tmp), removed with its content on
// destruction.
struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string path;
  std::string File(std::string_view name) const { return path + "/" + std::string(name); }
};

void WriteFile(const std::string& path, std::string_view bytes);
void AppendFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);  // throws std::runtime_error if unreadable
bool FileExists(const std::string& path);

// Runs `body` with the current directory set to `dir`, restoring it after.
template <typename Body>
auto InDirectory(const std::string& dir, Body body);

}  // namespace TestFiles

namespace TestFiles {
struct DirectoryChange {
  explicit DirectoryChange(const std::string& dir);
  ~DirectoryChange();
  DirectoryChange(const DirectoryChange&) = delete;
  DirectoryChange& operator=(const DirectoryChange&) = delete;
  std::string previous;
};
template <typename Body>
auto InDirectory(const std::string& dir, Body body) {
  DirectoryChange change(dir);
  return body();
}
}  // namespace TestFiles
