// Names inside the Windows implementation. The tools hold file names as the
// board's DOS programs wrote them, in code page 437 (XFRATE.CFG, the DOS
// world's own names); Windows names files in UTF-16. Code page 437 is taken
// explicitly, not the console's OEM code page (850 on much of Europe), so
// that a name means the same file it meant to the board.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "run_place.h"

namespace DosPath {

std::wstring WideName(std::string_view cp437);
// Characters that code page 437 lacks become "?": for messages only.
std::string ShownName(std::wstring_view wide);
// The code page 437 form of `wide`; false when a character has none.
bool ExactName(std::wstring_view wide, std::string& cp437);

// `name` (DOS-style or native) in Windows' terms: a drive that an
// XFRATE_DRIVE_ setting maps stands for that directory, any other drive
// letter is Windows' own.
std::wstring WideLocalName(const DriveRoots& drive_roots, std::string_view name);

// The path of what `handle` has open, as Windows names it now, in its long
// form (\\?\C:\...); empty when Windows can't say.
std::wstring FinalPath(HANDLE handle);
// "\\?\C:\BBS" as "C:\BBS", "\\?\UNC\server\share" as "\\server\share".
std::wstring WithoutLongPathPrefix(std::wstring path);
// The entry `name` of the directory open on `directory`.
std::wstring EntryPath(HANDLE directory, std::string_view name);

}  // namespace DosPath
