#include "tool_start.h"

#include <exception>
#include <new>
#include <string>
#include <utility>

#include "cleanup_registry.h"
#include "console_output.h"
#include "memory_reserve.h"
#include "run_failure.h"
#include "standard_streams.h"

namespace ToolStart {
namespace {

constexpr int kExitFailure = 1;

// What the exception in flight says of itself.
std::string WhatOf(const std::exception_ptr& fault) {
  try {
    std::rethrow_exception(fault);
  } catch (const RunFailure& failure) {
    return Explained(failure);
  } catch (const std::exception& exception) {
    return exception.what();
  } catch (...) {
    return "an exception of unknown type";
  }
}

// By the time this runs the stack is unwound: what the run held has let go
// of its own accord, and the cleanup takes what a signal's would.
int ReportInternalError(std::string_view tool, const std::exception_ptr& fault) {
  CleanupRegistry::RunAll();
  try {
    ConsoleOutput::WriteErrorLine(std::string(tool) + ": internal error: " + WhatOf(fault));
  } catch (...) {
    // The line can't be said: the status still tells.
  }
  return kExitFailure;
}

}  // namespace

std::optional<int> Prepare(int (*report_out_of_memory)()) {
  if (!StandardStreams::OpenClosedOnes()) return kExitFailure;
  CleanupRegistry::Install();
  if (!MemoryReserve::Install()) return report_out_of_memory();
  return std::nullopt;
}

Start Begin(std::string_view tool, std::initializer_list<std::string_view> trusted_files) {
  Start start{.settings = ReadRunSettings(), .identity = {}};
  const RunSettings& settings = start.settings;
  ConsoleOutput::Configure(ConsoleOutput::DetectSettings(settings.charset, settings.utf8_locale));
  StandardStreams::KeepFailedWritesFromEndingTheRun();
  start.identity = RunIdentity::TakeBoardUsersIdentity(tool, trusted_files, settings.place, settings.current_directory);
  return start;
}

int RunTool(const Tool& tool, int argc, char** argv) {
  try {
    try {
      return tool.run(argc, argv);
    } catch (const std::bad_alloc&) {
      return tool.report_out_of_memory();
    }
  } catch (...) {
    // Also what the report of memory that ran out may throw.
    return ReportInternalError(tool.name, std::current_exception());
  }
}

}  // namespace ToolStart
