/*
 * Takes DOS names apart without touching the file system: Split checks the name, strips its drive
 * and cuts the rest into components, for the platform's own code to look up.
 */
#include "dos_path.h"

#include <cctype>
#include <cstddef>

#include "run_failure.h"

namespace DosPath {

std::string DriveVariable(char drive) {
  return std::string("XFRATE_DRIVE_") + static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
}

char DriveOf(std::string_view name) {
  if (name.size() < 2 || name[1] != ':' || std::isalpha(static_cast<unsigned char>(name[0])) == 0) return 0;
  return static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
}

const std::string& DriveRoot(const DriveRoots& drive_roots, char drive) {
  // Static, so that the reference returned for a character that is no letter stays valid.
  static const std::string kNone;
  const int letter = std::toupper(static_cast<unsigned char>(drive));
  if (letter < 'A' || letter > 'Z') return kNone;
  return drive_roots[static_cast<std::size_t>(letter - 'A')];
}

bool DriveIsMapped(const DriveRoots& drive_roots, char drive) { return !DriveRoot(drive_roots, drive).empty(); }

NameParts Split(const DriveRoots& drive_roots, std::string_view name) {
  if (name.empty()) RaiseFailure(FailureCode::kBadFileNameOrNumber);
  if (name.find('\0') != std::string_view::npos) RaiseFailure(FailureCode::kBadFileName);
  // The parts are views into the caller's characters, which must outlive them.
  NameParts parts;
  parts.drive = DriveOf(name);
  if (parts.drive != 0) {
    if (!DriveIsReachable(drive_roots, parts.drive)) RaiseFailure(FailureCode::kPathNotFound);
    name.remove_prefix(2);  // C:NAME and C:\NAME both start at the drive's directory
  } else {
    parts.from_root = name.front() == '/' || name.front() == '\\';
  }
  parts.rest = name;
  std::size_t start = 0;
  // "\PCB\.\MAIN" is cut into "", "PCB", "." and "MAIN", of which PCB and MAIN are kept. A ".."
  // stays in the list.
  while (start <= name.size()) {
    std::size_t stop = name.find_first_of("/\\", start);
    if (stop == std::string_view::npos) stop = name.size();
    const std::string_view component = name.substr(start, stop - start);
    start = stop + 1;
    if (!component.empty() && component != ".") parts.components.push_back(component);
  }
  return parts;
}

}  // namespace DosPath
