#include "config_file.h"

#include "field_reader.h"
#include "file_channels.h"
#include "warning.h"

namespace {

void AppendNode(RunState& state, std::string_view path) {
  if (!path.empty()) state.node_list.push_back(path.back());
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
      AppendNode(state, slot);
      ++filled;
    }
    WarnAboutExtraPaths(FieldReader::ReadText(kFileChannel));
  } catch (const RunFailure&) {
    // The end of the file ends the list.
  }
  return filled;
}
