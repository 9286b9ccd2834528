#include "path_walk.h"

#include <windows.h>

#include <string>
#include <utility>

#include "dos_path.h"
#include "dos_path_win32.h"
#include "file_status_win32.h"
#include "native_handle_win32.h"
#include "path_walk_platform.h"
#include "run_failure.h"
#include "run_place_win32.h"
#include "system_failure.h"

// Windows walks the name itself: drive letters, "\" and "/" are its own,
// and case is the file system's to judge. Links and junctions on the way
// are followed, whoever made them: creating one takes a privilege or
// write access to the directory it stands in, and Windows' access lists
// already bound what the running user can reach through it. The file's
// name is then the one it has in the directory the links lead to, so that
// a replacement replaces the file and not the link.
//
// The directory found is held open for listing without FILE_SHARE_DELETE
// (an open without such access would take no part in sharing): nobody can
// rename or remove it while the run holds it, so its path (asked of the
// handle whenever a file in it is opened) keeps naming the same directory.

namespace PathWalk {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// "", "\", "C:", "." or "..", or a name ending in one: never a file.
bool NamesOnlyADirectory(std::wstring_view name) {
  while (!name.empty() && IsSeparator(name.back())) name.remove_suffix(1);
  if (name.size() == 2 && name[1] == L':') return true;
  std::size_t start = name.find_last_of(L"\\/");
  start = start == std::wstring_view::npos ? 0 : start + 1;
  if (start == 0 && name.size() >= 2 && name[1] == L':') start = 2;
  const std::wstring_view last = name.substr(start);
  return last.empty() || last == L"." || last == L"..";
}

std::wstring FullPath(const std::wstring& name) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = static_cast<DWORD>(full.size());
    const DWORD length = GetFullPathNameW(name.c_str(), size, full.data(), nullptr);
    if (length == 0) RaiseFailure(FailureCode::kBadFileName);
    full.resize(length);
    if (length < size) break;
  }
  while (full.size() > 3 && IsSeparator(full.back())) full.pop_back();
  return full;
}

// What `path` names itself, asking for no access, so that no other
// program's sharing is in the way; a link is not followed unless `follow`.
UniqueHandle OpenEntry(const std::wstring& path, bool follow) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  return OwnHandle(CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr));
}

UniqueHandle OpenDirectory(const std::wstring& path, const std::string& shown) {
  UniqueHandle directory = OwnHandle(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!directory) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) RaiseFailure(FailureCode::kPathNotFound);
    RaiseFailure(SystemFailure::ForOpen(static_cast<int>(error), shown, false));
  }
  FileStatus status;
  if (!StatusOf(Win32Handle(directory), status) || status.kind != FileKind::kDirectory) {
    RaiseFailure(FailureCode::kPathNotFound);
  }
  return directory;
}

FileStatus StatusOrRaise(const UniqueHandle& entry, DWORD* attributes = nullptr) {
  FileStatus status;
  if (!StatusOf(Win32Handle(entry), status, attributes)) {
    RaiseFailure(SystemFailure::ForTransfer(static_cast<int>(GetLastError()), false));
  }
  return status;
}

// Whether the entry open on `entry` (not followed) is a link to another
// file. A reparse point that is the file itself (a deduplicated or cloud
// file) is none: following it arrives where it is.
bool IsLink(const UniqueHandle& entry, const std::wstring& path, FileStatus& status) {
  DWORD attributes = 0;
  status = StatusOrRaise(entry, &attributes);
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
  UniqueHandle followed = OpenEntry(path, true);
  return !followed || !SameFile(StatusOrRaise(followed), status);
}

// The name `entry` has in its directory, in the board's code page; as
// written when Windows can't say or the name has no such form.
std::string EntryName(const UniqueHandle& entry, const std::wstring& written) {
  std::wstring final_path = DosPath::FinalPath(Win32Handle(entry));
  const std::size_t slash = final_path.find_last_of(L'\\');
  std::string name;
  if (slash != std::wstring::npos && DosPath::ExactName(final_path.substr(slash + 1), name)) return name;
  return DosPath::ShownName(written);
}

bool IsDevice(const std::wstring& full) { return full.starts_with(L"\\\\.\\"); }

}  // namespace

Target Find(const RunPlace& where, std::string_view name) {
  Target target;
  target.path = DosPath::MapToLocal(where, name);
  const std::wstring local = DosPath::WideLocalName(where.drive_roots, name);
  if (NamesOnlyADirectory(local)) RaiseFailure(FailureCode::kPathFileAccess);
  // A device's name (COM1, NUL) names it from any directory.
  if (IsDevice(FullPath(local))) RaiseFailure(FailureCode::kPathFileAccess);
  std::wstring path = NameFrom(where, local);
  for (int links = 0; links <= kMaxLinks; ++links) {
    const std::wstring full = FullPath(path);
    const std::size_t slash = full.find_last_of(L'\\');
    // A device (\\.\COM1) or a volume's root.
    if (IsDevice(full) || slash == std::wstring::npos || slash + 1 == full.size()) {
      RaiseFailure(FailureCode::kPathFileAccess);
    }
    const std::wstring leaf = full.substr(slash + 1);
    std::wstring parent = full.substr(0, slash);
    if (parent.ends_with(L':')) parent += L'\\';  // the drive's root, not the volume
    UniqueHandle directory = OpenDirectory(parent, target.path);
    UniqueHandle entry = OpenEntry(full, false);
    if (!entry) {
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_NOT_FOUND)
        RaiseFailure(SystemFailure::ForOpen(static_cast<int>(error), target.path, false));
      target.directory = std::move(directory);
      target.name = DosPath::ShownName(leaf);
      return target;
    }
    FileStatus status;
    if (!IsLink(entry, full, status)) {
      target.directory = std::move(directory);
      target.name = EntryName(entry, leaf);
      target.exists = true;
      target.status = status;
      return target;
    }
    UniqueHandle followed = OpenEntry(full, true);
    path = followed ? DosPath::FinalPath(Win32Handle(followed)) : std::wstring();
    if (path.empty()) RaiseFailure(FailureCode::kPathNotFound);  // a link to nothing
  }
  RaiseFailure(FailureCode::kPathNotFound);
}

UniqueHandle DuplicateDirectory(const UniqueHandle& directory) {
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), Win32Handle(directory), GetCurrentProcess(), &copy, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    RaiseFailure(FailureCode::kTooManyFiles);
  }
  return OwnHandle(copy);
}

Entry EntryNow(const Target& target) {
  const std::wstring path = DosPath::EntryPath(Win32Handle(target.directory), target.name);
  UniqueHandle entry = OpenEntry(path, false);
  if (!entry) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND)
      RaiseFailure(SystemFailure::ForOpen(static_cast<int>(error), target.path, false));
    return {};
  }
  Entry now;
  now.exists = true;
  now.is_link = IsLink(entry, path, now.status);
  return now;
}

}  // namespace PathWalk
