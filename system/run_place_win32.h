// The run's place in Windows' terms, for the Windows files of the seam.
#pragma once

#include <string>

#include "run_place.h"

// `name` (a Windows name) as Windows takes it when `where` is the current
// directory: a name of its own drive and root as it is, one of a root only
// on the directory's drive or share, one of the directory's drive only (C:NAME)
// or of neither from the directory; a name of another drive only is that
// drive's own. As it is when `where` has no path.
std::wstring NameFrom(const RunPlace& where, const std::wstring& name);

// The directory's name as the file system gives it now (junctions and links
// resolved, without the long form's prefix), in UTF-8; its path when
// Windows can't say.
std::string ResolvedPath(const RunPlace& where);
