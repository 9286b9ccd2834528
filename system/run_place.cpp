#include "run_place.h"

#include <filesystem>
#include <system_error>

// As std::filesystem::absolute makes a name absolute from the current
// directory, on either system: a name with a root of its own keeps it, on
// Windows a name with only a drive or only a root takes the rest from the
// directory's, and the result is the system's full form of the name.
std::string AbsolutePath(const RunPlace& where, const std::string& local) {
  if (where.path.empty()) return local;
  const std::filesystem::path directory(std::u8string(where.path.begin(), where.path.end()));
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(directory / local, error);
  return error ? local : absolute.string();
}
