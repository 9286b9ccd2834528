// The one failure type of both tools. Whatever stops a step throws it: an
// open, a read or a write of the field reader, a number conversion, a check
// of a file before it is replaced, a refusal of the tool's own (a damaged
// history, a bad XFRATE.SPD, a lock not given) and Ctrl+C at a prompt. The
// code says which condition it is, and each caller decides by it what the
// failure means where it happens; the message is only ever shown. Memory
// that runs out stays the library's std::bad_alloc, which the tools' run
// wrapper answers (tool_start.h).
#pragma once

#include <string>
#include <string_view>
#include <utility>

enum class FailureCode {
  // The field reader's and the file layer's conditions, each shown as its
  // message (MessageOf).
  kInputPastEnd,
  kFileNotFound,
  kPathNotFound,
  kBadFileNameOrNumber,
  kBadFileName,
  kFileAlreadyOpen,
  kPermissionDenied,
  kPathFileAccess,
  kTooManyFiles,
  kDiskFull,
  kDiskNotReady,
  kDiskMedia,
  kDeviceIo,
  kBadFileMode,
  kIllegalFunctionCall,
  kOverflow,
  kTypeMismatch,
  kOutOfStringSpace,  // memory ran out: the setup tool's report of it
  kUtf16Text,         // a file that starts with a UTF-16 byte-order mark
  // A step that says no of its own accord; its line tells what and why.
  kRefusal,
  // Ctrl+C at a prompt, once "*Break*" has been shown.
  kBreak,
};

// What a line shows for `code`.
constexpr std::string_view MessageOf(FailureCode code) {
  switch (code) {
    case FailureCode::kInputPastEnd:
      return "Input past end of file";
    case FailureCode::kFileNotFound:
      return "File not found";
    case FailureCode::kPathNotFound:
      return "Path not found";
    case FailureCode::kBadFileNameOrNumber:
      return "Bad file name or number";
    case FailureCode::kBadFileName:
      return "Bad file name";
    case FailureCode::kFileAlreadyOpen:
      return "File already open";
    case FailureCode::kPermissionDenied:
      return "Permission denied";
    case FailureCode::kPathFileAccess:
      return "Path/File access error";
    case FailureCode::kTooManyFiles:
      return "Too many files";
    case FailureCode::kDiskFull:
      return "Disk full";
    case FailureCode::kDiskNotReady:
      return "Disk not ready";
    case FailureCode::kDiskMedia:
      return "Disk-media error";
    case FailureCode::kDeviceIo:
      return "Device I/O error";
    case FailureCode::kBadFileMode:
      return "Bad file mode";
    case FailureCode::kIllegalFunctionCall:
      return "Illegal function call";
    case FailureCode::kOverflow:
      return "Overflow";
    case FailureCode::kTypeMismatch:
      return "Type mismatch";
    case FailureCode::kOutOfStringSpace:
      return "Out of string space";
    case FailureCode::kUtf16Text:
      return "UTF-16 text";
    case FailureCode::kRefusal:
      return "Refused";
    case FailureCode::kBreak:
      return "Break";
  }
  return {};
}

// Exit statuses that a failure carries.
inline constexpr int kFailedStatus = 1;
inline constexpr int kBreakStatus = 130;  // as a shell reports a run that SIGINT ended

struct RunFailure {
  FailureCode code = FailureCode::kIllegalFunctionCall;
  std::string_view message = MessageOf(code);  // always MessageOf(code)
  std::string_view detail = {};                // empty, or one of the FailureDetail literals
  // Empty, or what the system said or a check found: "Permission denied:
  // running as alice, who can't write /srv/bbs". Built only where a system
  // call failed or a check refused, so that a failure without one never
  // allocates.
  std::string reason = {};
  // A refusal's whole line for the sysop; empty for every other code.
  std::string line = {};
  // The status a run that this failure ends exits with.
  int exit_status = kFailedStatus;
};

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

inline RunFailure Failure(FailureCode code, std::string_view detail = {}, std::string reason = {}) {
  return {.code = code, .detail = detail, .reason = std::move(reason)};
}

// How the tools say no to a run of their own accord: a damaged history or
// one changed by another program, speeds that differ from the history's, a
// bad XFRATE.SPD, a lock not given. The step that finds it throws this; the
// tool's driver shows the line and ends the run with its status. What the
// field reader raises stays its own condition, which the step turns into a
// refusal of its own where it means one.
inline RunFailure Refused(std::string line) { return {.code = FailureCode::kRefusal, .line = std::move(line)}; }

inline RunFailure BreakFailure() { return {.code = FailureCode::kBreak, .exit_status = kBreakStatus}; }

[[noreturn]] inline void RaiseFailure(FailureCode code, std::string_view detail = {}) { throw Failure(code, detail); }

// Whether the failure is the tool's own word, which a step that turns the
// reader's conditions into a refusal of its own passes on as it is.
inline bool IsRefusal(const RunFailure& failure) { return failure.code == FailureCode::kRefusal; }

// The failure as a line tells it: a refusal's line; else the message, then
// the detail and the system's reason in parentheses where there are any.
inline std::string Explained(const RunFailure& failure) {
  if (IsRefusal(failure)) return failure.line;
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

// The line of the refusal that `step` throws, or the empty text when it
// goes through: for a caller that only tells what was said. Any other
// failure goes on.
template <typename Step>
std::string RefusalLine(Step&& step) {
  try {
    step();
  } catch (const RunFailure& failure) {
    if (!IsRefusal(failure)) throw;
    return failure.line;
  }
  return {};
}
