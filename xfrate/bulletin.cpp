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

// What a run publishes: the bulletin, or the page, and the file of the
// other one, which it must not take the place of either.
struct Published {
  std::string_view what;  // "bulletin", "page"
  std::string_view name;
  std::optional<std::string> other = std::nullopt;
};

std::string Named(const Published& file) { return "The " + std::string(file.what) + " " + std::string(file.name); }

// The files a run reads or keeps, as they are named.
std::vector<std::string> RunsOwnFiles(const RunState& state, const Published& file) {
  std::vector<std::string> names = {std::string(kConfigFileName), std::string(kSpeedFileName),
                                    std::string(kHistoryFileName), std::string(kHistoryBackupName),
                                    state.protocol_file_path};
  for (const std::string& log : state.log_slots) names.push_back(log);
  if (file.other) names.push_back(*file.other);
  return names;
}

// The run's own file that `bulletin` is (the same file, whatever its name),
// if it is one.
std::optional<std::string> OwnFileAt(const RunPlace& where, const PathWalk::Target& bulletin, const RunState& state,
                                     const Published& file) {
  if (!bulletin.exists) return std::nullopt;
  for (const std::string& name : RunsOwnFiles(state, file)) {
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
void CheckReplaceable(const RunPlace& where, const Published& file, const RunState& state) {
  const PathWalk::Target bulletin = PathWalk::Find(where, file.name);
  if (const std::optional<std::string> own = OwnFileAt(where, bulletin, state, file)) {
    throw Refused(Named(file) + " is the run's own " + *own + ": name another file for the " + std::string(file.what));
  }
  FileReplace::CheckReplaceable(bulletin);
  FileReplace::CheckDirectoryWritable(bulletin);
}

void Check(const RunPlace& where, const Published& file, const RunState& state) {
  try {
    CheckReplaceable(where, file, state);
  } catch (const RunFailure& failure) {
    if (IsRefusal(failure)) throw;
    throw Refused(Named(file) + " can't be written: " + Explained(failure));
  }
}

void Write(const RunPlace& where, const Published& file, const RunState& state, std::string_view content) {
  try {
    CheckReplaceable(where, file, state);
    FieldReader::OpenForWriting(kFileChannel, where, file.name);
    FieldReader::ChannelGuard written(kFileChannel);
    FieldReader::WaitWhileHeld(kFileChannel);
    FieldReader::WriteText(kFileChannel, content);
    written.Commit();
  } catch (const RunFailure& failure) {
    if (IsRefusal(failure)) throw;
    throw Refused(Named(file) + " could not be written: " + Explained(failure) + "; it keeps its previous content");
  }
}

}  // namespace

void CheckBulletin(const RunPlace& where, std::string_view name, const RunState& state) {
  Check(where, {.what = "bulletin", .name = name}, state);
}

void WriteBulletin(const RunPlace& where, std::string_view name, const RunState& state, std::string_view report) {
  Write(where, {.what = "bulletin", .name = name}, state, report);
}

void CheckPage(const RunPlace& where, std::string_view name, const RunState& state,
               const std::optional<std::string>& bulletin) {
  Check(where, {.what = "page", .name = name, .other = bulletin}, state);
}

void WritePage(const RunPlace& where, std::string_view name, const RunState& state,
               const std::optional<std::string>& bulletin, std::string_view page) {
  Write(where, {.what = "page", .name = name, .other = bulletin}, state, page);
}
