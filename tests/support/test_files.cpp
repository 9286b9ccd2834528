/*
 * Makes scratch directories, moves whole files as raw bytes, and rewrites CR LF text with other
 * line ends. Files are opened in binary mode, so the line ends under test reach the disk unchanged
 * on Windows too. Reading and writing throw std::runtime_error on failure, while FileExists and
 * the removal of a directory drop the error.
 */
#include "test_files.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

namespace TestFiles {

// A name no other directory has, taken in one step (on Windows as on Linux).
TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path().string()) {}

TempDir::TempDir(const std::string& parent) {
  const std::filesystem::path base = parent;
  std::random_device seed;
  std::mt19937 random(seed());
  std::uniform_int_distribution<int> letter(0, 25);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "xfrate-test-";
    for (int i = 0; i < 6; ++i) name += static_cast<char>('a' + letter(random));
    // False means a directory of this name exists, so another name is drawn; other failures throw.
    if (std::filesystem::create_directory(base / name)) {
      // Only its owner's, as mkdtemp makes it.
      std::filesystem::permissions(base / name, std::filesystem::perms::owner_all);
      path = (base / name).string();
      return;
    }
  }
  throw std::runtime_error("no scratch directory could be made in " + base.string());
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code form reports failure without throwing, as a destructor must.
  std::filesystem::remove_all(path, ignored);
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

void AppendFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot append to " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream content;
  // An empty file sets failbit on `content` alone, and the result is an empty string.
  content << in.rdbuf();
  return content.str();
}

bool FileExists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

std::string WithLineEnds(std::string_view crlf_text, std::string_view line_end) {
  // In this order no two line ends pair up, even around an empty line.
  static constexpr std::string_view kMix[] = {"\r\n", "\n", "\n\r", "\r"};
  std::string converted;
  std::size_t line = 0;
  for (std::size_t at = 0;;) {
    const std::size_t next = crlf_text.find("\r\n", at);
    // At the last piece `next` is npos, and the huge count makes substr take all that is left.
    converted += crlf_text.substr(at, next - at);
    if (next == std::string_view::npos) return converted;
    // For the mix, "A", an empty line and "B" become A CR LF, LF, B: the counter moves on at empty
    // lines too.
    converted += line_end.empty() ? kMix[line++ % std::size(kMix)] : line_end;
    at = next + 2;
  }
}

std::string Converted(std::string_view crlf_text, const Variant& variant) {
  return (variant.byte_order_mark ? "\xEF\xBB\xBF" : "") + WithLineEnds(crlf_text, variant.line_end);
}

std::string Describe(const Variant& variant) {
  std::string text = variant.line_end.empty() ? "mixed" : "";
  // Each character adds its name and a blank, so LF CR gives "LF CR ".
  for (char c : variant.line_end) text += c == '\r' ? "CR " : "LF ";
  return text + (variant.byte_order_mark ? " with a byte-order mark" : "");
}

}  // namespace TestFiles
