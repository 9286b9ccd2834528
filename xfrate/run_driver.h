// One run of the rating tool: the phases in their fixed order, each with its
// own answer to a failure.
//
// Exit status: 0 for a run that went through, also when caller logs or the
// protocol file were missing; 1 when XFRATE.CFG is missing, when XFRATE.DAT
// can't be loaded (nothing is scanned or saved then, the file is not touched)
// or can't be saved (the old file stays). Those messages are console lines,
// in order with the report.
#pragma once

int RunRatingTool();
