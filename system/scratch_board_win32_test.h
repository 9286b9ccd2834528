// A scratch board directory for the Windows tests of the file facilities:
// made under the temporary directory, the current directory while it lives
// (names in the tests are the board's, relative to it), and removed with
// its content after.
#pragma once

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

struct ScratchBoard {
  ScratchBoard() {
    previous = std::filesystem::current_path();
    path = std::filesystem::temp_directory_path() / ("xfrate-test-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(path);
    std::filesystem::current_path(path);
  }
  ~ScratchBoard() {
    std::filesystem::current_path(previous);
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  ScratchBoard(const ScratchBoard&) = delete;
  ScratchBoard& operator=(const ScratchBoard&) = delete;

  std::filesystem::path path;
  std::filesystem::path previous;
};

inline void WriteWholeFile(const std::filesystem::path& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// What the file holds; "<none>" when it can't be read.
inline std::string WholeFile(const std::filesystem::path& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return "<none>";
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Another program's handle on `name`, with the access and sharing it asks for.
inline HANDLE OpenAsAnotherProgram(const wchar_t* name, DWORD access, DWORD share) {
  return CreateFileW(name, access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The names in the current directory but "." and "..", in its order.
inline std::string Listing() {
  std::string names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) names += entry.path().filename().string() + " ";
  return names;
}
