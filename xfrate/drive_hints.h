// DOS names in XFRATE.CFG (C:\PCB\CALLER1) need each drive letter to reach
// a directory: through an environment variable, or on Windows as Windows'
// own drive. A file on a drive that reaches none is just missing to the
// phase that opens it, so the sysop is told once per drive, before the
// report, which variable to set.
#pragma once

#include "rating_tables.h"
#include "run_place.h"

// One warning line per drive that `where` leaves unreachable among the protocol file path and the
// log slots, naming the first such path and the variable.
void WarnAboutUnmappedDrives(const RunPlace& where, const RunState& state);
