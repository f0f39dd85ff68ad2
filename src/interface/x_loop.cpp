// Start-up and the main loop: the engine's move, the next line, or an analysis, one round at
// a time, and the tables freed at the end.
#include <string>

#include "book/book.h"
#include "core/fen.h"
#include "core/init.h"
#include "core/platform.h"
#include "core/tt.h"
#include "egtb/egtb.h"
#include "eval/pawnev.h"
#include "interface/x.h"

namespace velmo {

void StartUp() {
  // The protocol and time-control start values (console mode, 10 seconds a move) come with
  // the state.
  ResetInterfaceState();
  BookLoaded = LoadBook();
  InitEngineTables(ClockSeed());  // the keys differ from run to run
  ReadConfig();
  EgtbAvailable = TablesPresent();
  ReseedChoices();
  NewGame();
}

bool MainLoopStep() {
  if (QuitFlag) return false;
  // The engine's move comes before the next line; lines kept during a search come before
  // new input, and an analysis runs whenever nothing else is to be done.
  if (Turn.Open) {
    ContinueTurn();
  } else if (EngineToMove && !ForceMode && !AnalyzeMode) {
    ChooseAndReportMove();
    EngineToMove = false;
  } else if (PonderDue && PendingLines.empty() && !Input.Waiting()) {
    PonderDue = false;
    StartPonder();
  } else if (!PendingLines.empty() || !AnalyzeMode) {
    PonderDue = false;
    // A line may change what an analysis in slices or at rest looks at: it starts afresh.
    SliceGoesOn = AnalysisIdle = false;
    std::string line;
    // The end of input ends the program as "quit" does.
    DispatchCommand(NextCommandLine(line) ? std::string_view(line) : "quit");
  } else {
    Analyze();
  }
  return !QuitFlag;
}

void MainLoop() {
  while (MainLoopStep()) {
  }
  FreeTT();
  FreePawnHash();
  FreeBook();
  ReleaseTables();
}

}  // namespace velmo
