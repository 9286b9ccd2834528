#include "tool_start.h"

#include <utility>

#include "cleanup_registry.h"
#include "console_output.h"
#include "dos_path.h"
#include "memory_reserve.h"
#include "standard_streams.h"

namespace ToolStart {
namespace {

constexpr int kExitFailure = 1;

}  // namespace

std::optional<int> Prepare(int (*report_out_of_memory)()) {
  if (!StandardStreams::OpenClosedOnes()) return kExitFailure;
  CleanupRegistry::Install();
  if (!MemoryReserve::Install()) return report_out_of_memory();
  return std::nullopt;
}

Start Begin(std::string_view tool, std::initializer_list<std::string_view> trusted_files) {
  Start start{.settings = ReadRunSettings(), .identity = {}};
  DosPath::MapDrives(start.settings.drive_roots);
  ConsoleOutput::Configure(ConsoleOutput::DetectSettings(start.settings.charset));
  StandardStreams::KeepFailedWritesFromEndingTheRun();
  start.identity = RunIdentity::TakeBoardUsersIdentity(tool, trusted_files, start.settings.current_directory);
  return start;
}

}  // namespace ToolStart
