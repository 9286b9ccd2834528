// Scratch directories and whole-file helpers for tests that work on real files.
#pragma once

#include <string>
#include <string_view>

namespace TestFiles {

// A fresh directory, only its owner's, under $TMPDIR (or /tmp; on Windows
// under TEMP), removed with its content on destruction.
struct TempDir {
  TempDir();
  explicit TempDir(const std::string& parent);  // in `parent` rather than the temporary directory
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

// A file of CR LF lines as other systems leave it: every CR LF replaced by
// `line_end`, or, for the empty `line_end`, each line's by the next of CR LF,
// LF, LF CR and CR in turn. A last line without its line end stays so.
std::string WithLineEnds(std::string_view crlf_text, std::string_view line_end);
// The line-end forms, the mix ("") included, each with and without a UTF-8
// byte-order mark in front: the variants of a CR LF file that must read the
// same.
struct Variant {
  std::string_view line_end;
  bool byte_order_mark;
};
inline constexpr Variant kLineEndVariants[] = {
    {"\n", false}, {"\r", false}, {"\n\r", false}, {"", false}, {"\r\n", true},
    {"\n", true},  {"\r", true},  {"\n\r", true},  {"", true},
};
std::string Converted(std::string_view crlf_text, const Variant& variant);
std::string Describe(const Variant& variant);

}  // namespace TestFiles
