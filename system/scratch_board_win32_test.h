// A scratch board directory for the Windows tests of the file facilities:
// made under the temporary directory, the run's place that the tests' names
// start from (they are the board's, relative to it), and removed with its
// content after.
#pragma once

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include "run_place.h"

struct ScratchBoard {
  ScratchBoard() {
    path = std::filesystem::temp_directory_path() / ("xfrate-test-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(path);
    const std::u8string utf8 = path.u8string();
    place = PlaceAt(std::string(utf8.begin(), utf8.end()));
  }
  ~ScratchBoard() {
    place = {};  // nothing of the run's holds the directory any more
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  ScratchBoard(const ScratchBoard&) = delete;
  ScratchBoard& operator=(const ScratchBoard&) = delete;

  // The board's `name`, for the tests' own calls to Windows.
  std::wstring In(std::wstring_view name) const { return (path / name).wstring(); }

  std::filesystem::path path;
  RunPlace place;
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
inline HANDLE OpenAsAnotherProgram(const std::wstring& name, DWORD access, DWORD share) {
  return CreateFileW(name.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The names in `directory` but "." and "..", in its order.
inline std::string Listing(const std::filesystem::path& directory) {
  std::string names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names += entry.path().filename().string() + " ";
  }
  return names;
}
