#include "bulletin.h"

#include <optional>
#include <string>
#include <vector>

#include "config_file_name.h"
#include "field_reader.h"
#include "file_channels.h"
#include "file_replace.h"
#include "history_file.h"
#include "path_walk.h"
#include "run_failure.h"
#include "speed_columns.h"

namespace {

std::string Named(std::string_view name) { return "The bulletin " + std::string(name); }

// The files a run reads or keeps, as they are named.
std::vector<std::string> RunsOwnFiles(const RunState& state) {
  std::vector<std::string> names = {std::string(kConfigFileName), std::string(kSpeedFileName),
                                    std::string(kHistoryFileName), std::string(kHistoryBackupName),
                                    state.protocol_file_path};
  for (const std::string& log : state.log_slots) names.push_back(log);
  return names;
}

// The run's own file that `bulletin` is (the same file, whatever its name),
// if it is one.
std::optional<std::string> OwnFileAt(const RunPlace& where, const PathWalk::Target& bulletin, const RunState& state) {
  if (!bulletin.exists) return std::nullopt;
  for (const std::string& name : RunsOwnFiles(state)) {
    if (name.empty()) continue;
    try {
      const PathWalk::Target own = PathWalk::Find(where, name);
      if (own.exists && SameFile(own.status, bulletin.status)) return name;
    } catch (const RunFailure&) {
      // No such file: not one the bulletin can be.
    }
  }
  return std::nullopt;
}

// Raises RunFailure for a FILE that can't be replaced; throws the refusal
// for one of the run's own.
void CheckReplaceable(const RunPlace& where, std::string_view name, const RunState& state) {
  const PathWalk::Target bulletin = PathWalk::Find(where, name);
  if (const std::optional<std::string> own = OwnFileAt(where, bulletin, state)) {
    throw Refused(Named(name) + " is the run's own " + *own + ": name another file for the bulletin");
  }
  FileReplace::CheckReplaceable(bulletin);
  FileReplace::CheckDirectoryWritable(bulletin);
}

}  // namespace

void CheckBulletin(const RunPlace& where, std::string_view name, const RunState& state) {
  try {
    CheckReplaceable(where, name, state);
  } catch (const RunFailure& failure) {
    if (IsRefusal(failure)) throw;
    throw Refused(Named(name) + " can't be written: " + Explained(failure));
  }
}

void WriteBulletin(const RunPlace& where, std::string_view name, const RunState& state, std::string_view report) {
  try {
    CheckReplaceable(where, name, state);
    FieldReader::OpenForWriting(kFileChannel, where, name);
    FieldReader::ChannelGuard bulletin(kFileChannel);
    FieldReader::WaitWhileHeld(kFileChannel);
    FieldReader::WriteText(kFileChannel, report);
    bulletin.Commit();
  } catch (const RunFailure& failure) {
    if (IsRefusal(failure)) throw;
    throw Refused(Named(name) + " could not be written: " + Explained(failure) + "; it keeps its previous content");
  }
}
