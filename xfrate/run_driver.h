// One run of the rating tool: the phases in their fixed order, one answer to
// the failure that stops any of them, then the sysop's notes on standard
// error.
//
// Exit status: 0 for a run that went through, also when some caller logs or
// the protocol file were missing, or when the reader of standard output went
// away (xfrate | head); 1 when XFRATE.CFG is missing or XFRATE.SPD can't be
// used (nothing else is read or written then), when XFRATE.DAT can't
// be loaded (nothing is scanned or saved then, the file is not touched:
// missing, damaged, or in use by another run past the lock's wait) or can't
// be saved (the file in place stays: a write failed, it was refused, or
// another program replaced it during the run), when no caller log could be
// read (after the whole report), and when the console text could not be
// written whole (the history is saved all the same). Those messages are
// console lines, in order with the report, and also go to standard error
// when standard output is not a terminal; but for the last, which goes to
// standard error only. A run that stops before the scan still scans the
// logs under --verbose, for the notes alone: it writes nothing and prints
// no box.
//
// With a bulletin or a page, a FILE that can't be replaced stops the run
// before anything is locked or scanned (1); after a run that would end with
// 0 the report goes to FILE, last of all (the page after the bulletin, and
// not when the bulletin could not be written), and a FILE that can't be written then
// ends it with 1 and a line on standard error (the history saved all the
// same). A dry run does all the same reading, checks and printing, and
// exits as the real run would as far as the checks can tell, but takes no
// lock and writes no file: neither the history nor the bulletin.
#pragma once

#include <optional>
#include <string>

#include "colour_codes.h"
#include "run_identity.h"
#include "run_settings.h"

struct RunOptions {
  bool verbose = false;  // per-file statistics on standard error after the run
  bool quiet = false;    // nothing on standard output
  bool dry_run = false;  // no lock, no file written
  // The file that takes the report (bulletin.h).
  std::optional<std::string> bulletin = std::nullopt;
  // The bulletin's colour codes; anything but none also colours standard
  // output when it is a terminal that shows ANSI colour.
  ColourCodes::Mode colour = ColourCodes::Mode::kNone;
  // The file that takes the web page (web_page.h), checked and written as
  // the bulletin is, after it.
  std::optional<std::string> html = std::nullopt;
  // Whose identity a run started as root took, said under verbose; or why
  // the run must not go on, its failure line.
  RunIdentity::Outcome identity;
  RunSettings settings;
};

int RunRatingTool(const RunOptions& options = {});
