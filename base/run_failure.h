// The one failure type of both tools. File opening, item and line reading,
// number conversion and the scanner's text operations raise it; each caller
// decides what a failure means where it happens, so the payload is the
// message, which the setup tool's failure report shows, for a refusal that
// the message alone doesn't explain a short reason, and the system's own
// word where it gave one.
#pragma once

#include <string>
#include <string_view>

struct RunFailure {
  std::string_view message;  // always one of the literals below
  std::string_view detail = {};  // empty, or one of the FailureDetail literals
  // Empty, or what the system said or a check found: "Permission denied:
  // running as alice, who can't write /srv/bbs". Built only where a system
  // call failed or a check refused, so that a failure without one never
  // allocates.
  std::string reason = {};
};

namespace FailureMessage {
inline constexpr std::string_view kInputPastEnd = "Input past end of file";
inline constexpr std::string_view kFileNotFound = "File not found";
inline constexpr std::string_view kPathNotFound = "Path not found";
inline constexpr std::string_view kBadFileNameOrNumber = "Bad file name or number";
inline constexpr std::string_view kBadFileName = "Bad file name";
inline constexpr std::string_view kFileAlreadyOpen = "File already open";
inline constexpr std::string_view kPermissionDenied = "Permission denied";
inline constexpr std::string_view kPathFileAccess = "Path/File access error";
inline constexpr std::string_view kTooManyFiles = "Too many files";
inline constexpr std::string_view kDiskFull = "Disk full";
inline constexpr std::string_view kDiskNotReady = "Disk not ready";
inline constexpr std::string_view kDiskMedia = "Disk-media error";
inline constexpr std::string_view kDeviceIo = "Device I/O error";
inline constexpr std::string_view kBadFileMode = "Bad file mode";
inline constexpr std::string_view kIllegalFunctionCall = "Illegal function call";
inline constexpr std::string_view kOverflow = "Overflow";
inline constexpr std::string_view kTypeMismatch = "Type mismatch";
inline constexpr std::string_view kOutOfStringSpace = "Out of string space";
inline constexpr std::string_view kUtf16Text = "UTF-16 text";  // a file that starts with a UTF-16 byte-order mark
}  // namespace FailureMessage

// Why a file can't be replaced when the message alone would not say.
namespace FailureDetail {
inline constexpr std::string_view kForeignLink = "the file is a symbolic link owned by another user";
// The reason then names both users and the fix.
inline constexpr std::string_view kAnotherUsersFile = "the file belongs to another user";
inline constexpr std::string_view kReadOnly = "the file is read-only";
inline constexpr std::string_view kGroupNotKept = "the file's group, which has access to it, can't be kept";
inline constexpr std::string_view kAccessListNotKept = "the file's access control list can't be kept";
inline constexpr std::string_view kChangedMeanwhile = "another program replaced or changed the file since it was read";
inline constexpr std::string_view kInUse = "the file is in use by another run of xfrate or xfsetup";
}  // namespace FailureDetail

[[noreturn]] inline void RaiseFailure(std::string_view message, std::string_view detail = {}) {
  throw RunFailure{message, detail};
}

// The failure as a line tells it: the message, then the detail and the
// system's reason in parentheses where there are any.
inline std::string Explained(const RunFailure& failure) {
  std::string text(failure.message);
  if (failure.detail.empty() && failure.reason.empty()) return text;
  text += " (";
  text += failure.detail;
  if (!failure.detail.empty() && !failure.reason.empty()) text += "; ";
  text += failure.reason;
  text += ")";
  return text;
}

// The line that refuses a file saved as UTF-16 (a Windows editor's
// "Unicode"), which the tools can't read: `what` names the file.
inline std::string Utf16Refusal(std::string_view what) {
  return std::string(what) + " is UTF-16 text: save it as plain text";
}
