// DOS names in XFRATE.CFG (C:\PCB\CALLER1) need each drive letter mapped to a
// directory through an environment variable. A file on an unmapped drive is
// just missing to the phase that opens it, so the sysop is told once per
// drive, before the report, which variable to set.
#pragma once

#include "rating_tables.h"

// One warning line per unmapped drive among the protocol file path and the
// log slots, naming the first such path and the variable.
void WarnAboutUnmappedDrives(const RunState& state);
