// How the tools say no to a run of their own accord: a damaged history or
// one changed by another program, speeds that differ from the history's, a
// bad XFRATE.SPD, a lock not given. The step that finds it throws a Refusal;
// the tool's driver shows the line and ends the run with its status. What
// the field reader raises stays a RunFailure, which the step turns into its
// own line where it means a refusal.
#pragma once

#include <string>

struct Refusal {
  std::string line;  // what is refused and why, as one line for the sysop
  int exit_status = 1;
};

// The line of the Refusal that `step` throws, or the empty text when it
// goes through: for a caller that only tells what was said.
template <typename Step>
std::string RefusalLine(Step&& step) {
  try {
    step();
  } catch (const Refusal& refusal) {
    return refusal.line;
  }
  return {};
}
