#include "config_file.h"

#include "field_reader.h"
#include "file_channels.h"
#include "transfer_log_line.h"
#include "warning.h"

namespace {

// The node list's mark for a transfer log, which covers every node.
constexpr char kTransferLogNode = 'T';

// Whether the log at `path` starts with a transfer log's line: only a line
// of one, read here since the title is printed before any log is scanned.
// A log that can't be opened or read yet is none; the scan says why.
bool StartsAsTransferLog(const RunPlace& where, std::string_view path) {
  try {
    FieldReader::OpenForSharedReading(kLogChannel, where, path);
    const FieldReader::ChannelGuard log(kLogChannel);
    return StartsAsTransferLogLine(FieldReader::PastMarks(FieldReader::ReadLine(kLogChannel)));
  } catch (const RunFailure&) {
    return false;
  }
}

// Each log's name adds its last character, a transfer log its mark.
void AppendNode(const RunPlace& where, RunState& state, std::string_view path) {
  if (!path.empty()) state.node_list.push_back(StartsAsTransferLog(where, path) ? kTransferLogNode : path.back());
  state.node_list.push_back(' ');
}

// Reads the items after the tenth log path only to tell the sysop that they
// were not used; empty items (blank lines at the end) are not worth a word.
void WarnAboutExtraPaths(std::string first_extra) {
  bool any = !first_extra.empty();
  try {
    while (!any) any = !FieldReader::ReadText(kFileChannel).empty();
  } catch (const RunFailure&) {
  }
  if (any) {
    Warn("XFRATE.CFG names more than 10 caller logs; the 11th and later are ignored");
  }
}

}  // namespace

int ReadConfiguration(const RunPlace& where, RunState& state) {
  FieldReader::OpenForReading(kFileChannel, where, kConfigFileName);
  const FieldReader::ChannelGuard config(kFileChannel);
  state.protocol_file_path = FieldReader::ReadText(kFileChannel);
  int filled = 0;
  try {
    for (std::string& slot : state.log_slots) {
      slot = FieldReader::ReadText(kFileChannel);
      AppendNode(where, state, slot);
      ++filled;
    }
    WarnAboutExtraPaths(FieldReader::ReadText(kFileChannel));
  } catch (const RunFailure&) {
    // The end of the file ends the list.
  }
  return filled;
}
