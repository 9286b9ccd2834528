// The directory a tool runs in, for lines that tell the sysop where it
// looked for its files.
#pragma once

#include <string>

namespace WorkingDirectory {

// The absolute path of the current directory as the system names it (links
// resolved), or the empty text when it has none: removed since the tool
// was started, or out of this user's reach.
std::string Path();

}  // namespace WorkingDirectory
