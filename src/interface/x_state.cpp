// The command interface's state and the game's take-back records, with their start values.
#include "interface/x_state.h"

#include "search/think.h"

namespace velmo {

InterfaceState Interface;
TakeBackRecord TakeBacks[GameMovesSize];
int TakeBackCount = 0, TakeBackKept = 0;

void ResetInterfaceState() {
  Interface = InterfaceState{};
  Slices = {};
}

}  // namespace velmo
