// The command interface's shared state, start-up and the main loop.
#include <unistd.h>

#include <iostream>
#include <string>

#include "book/book.h"
#include "core/fen.h"
#include "core/hash.h"
#include "core/init.h"
#include "core/params.h"
#include "core/tt.h"
#include "egtb/egtb.h"
#include "eval/pawnev.h"
#include "interface/x.h"

namespace velmo {

std::string InputLine;
bool EngineToMove = false;
bool ForceMode = false;
bool QuitFlag = false;
bool XboardMode = false;
bool UciMode = false;
bool EditMode = false;
bool PostFlag = true;
int TimeMode = 3;
int MovesPerControl = 0;
int SecondsPerMove = 10;
int Increment = 0;
int RemainingTime = 0;
int MovesLeft = 0;
int TimeForMove = 0;
int LastScore = 0;
int ResignCount = 0;
int FixedDepth = 0;
int MaxDepth = 0;
bool BookLoaded = false;
bool UseBook = false;

void StartUp() {
  BookLoaded = LoadBook();
  InitMasks();
  InitTables();
  InitPawnMasks();
  SeedRandomFromClock();
  InitKeys();
  ReadConfig();
  UciMode = false;
  XboardMode = false;
  TimeMode = 3;
  MovesPerControl = 0;
  SecondsPerMove = 10;
  Increment = 0;
  EgtbAvailable = TablesPresent();
  NewGame();
}

void MainLoop() {
  while (!QuitFlag) {
    while (!EngineToMove || ForceMode) {
      if (!std::getline(std::cin, InputLine)) {
        // The end of input ends the program as "quit" does.
        DispatchCommand("quit");
        break;
      }
      if (!InputLine.empty() && InputLine.back() == '\r') InputLine.pop_back();
      DispatchCommand(InputLine);
    }
    if (QuitFlag) break;
    ChooseAndReportMove();
    EngineToMove = false;
  }
  FreeTT();
  FreePawnHash();
  FreeBook();
  ReleaseTables();
}

}  // namespace velmo
