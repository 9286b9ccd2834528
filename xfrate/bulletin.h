// The bulletin of --bulletin FILE: the run's report, from the title to the
// legend, as the board shows it to its callers (code page 437, CR LF line
// ends), in place of FILE once the run has gone through. FILE is named as
// XFRATE.CFG names files (a DOS name through its drive's variable, an
// existing name in any case, else created as written) and replaced as
// XFRATE.DAT is (file_replace.h): a temporary beside it, renamed over it
// when complete, by the run's user and on the link rule of every file the
// tool opens; a new one gets the mode a new history gets. Where it can't
// be, the old FILE stays byte for byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "rating_tables.h"
#include "run_place.h"

// FILE and the run's own files are named from `where`.
//
// Throws a refusal whose line names FILE when it can't be replaced: a
// directory, a FIFO, a device, a file the run's user may not write, a name
// that can't be walked (another user's link on the way, a missing
// directory), or a file of the run's own (XFRATE.DAT, XFRATE.CFG, a caller
// log...), which the bulletin must never take the place of. Writes nothing.
void CheckBulletin(const RunPlace& where, std::string_view name, const RunState& state);

// The same checks, then FILE replaced with `report`. Throws a refusal whose
// line names FILE when that fails; FILE then keeps its old content.
void WriteBulletin(const RunPlace& where, std::string_view name, const RunState& state, std::string_view report);

// The web page of --html FILE (web_page.h) is named, checked and replaced
// as the bulletin is, with "The page FILE" in its lines; nor may it be the
// bulletin's file.
void CheckPage(const RunPlace& where, std::string_view name, const RunState& state,
               const std::optional<std::string>& bulletin);
void WritePage(const RunPlace& where, std::string_view name, const RunState& state,
               const std::optional<std::string>& bulletin, std::string_view page);
