// A fault of the tools' own: an exception that none of their code expects,
// thrown at a test stop (XFRATE_TEST_STOP=throw:POINT). The run ends with
// one line on standard error and 1, after the cleanup a terminating signal
// would run, and the history stays as it was. (The terminal put back is
// the pseudo-terminal test's, at a prompt.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "fault_board.h"
#include "test_files.h"

namespace {

using FaultBoard::Board;

bool Holds(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

TEST(InternalErrorFault, FaultDuringTheSaveRemovesTheTemporaryAndKeepsTheHistory) {
  for (const bool rating : {true, false}) {
    SCOPED_TRACE(rating ? "xfrate" : "xfsetup");
    Board board(FaultBoard::OneNode(FaultBoard::RaisingLog()));
    ChildProcess::Options options = rating ? board.Options() : board.SetupOptions(FaultBoard::kSetupAnswers);
    // The new history complete and synced in its temporary, not yet renamed
    // (where a signal finds the temporary pending).
    options.environment->push_back("XFRATE_TEST_STOP=throw:before-rename:XFRATE.DAT");
    const ChildProcess::Result outcome = ChildProcess::Finish(board.Start(options, rating ? "xfrate" : "xfsetup"));
    EXPECT_EQ(outcome.signal, 0) << "nothing reaches std::terminate";
    EXPECT_EQ(outcome.exit_status, 1);
    const std::string tool = rating ? "xfrate" : "xfsetup";
    EXPECT_EQ(outcome.err, tool + ": internal error: thrown at the test stop before-rename\n");
    EXPECT_FALSE(Holds(outcome.out, FaultBoard::kLegendHead)) << "the run went no further";
    EXPECT_FALSE(Holds(outcome.out, FaultBoard::kSetupCompleted));
    EXPECT_EQ(board.History(), board.old_history);
    // xfsetup had kept the old history as XFRATE.BAK by then.
    if (!rating) {
      EXPECT_EQ(board.Backup(), board.old_history);
    }
    EXPECT_EQ(board.Listing(), FaultBoard::BoardFiles(!rating)) << "the temporary was removed";
  }
}

}  // namespace
