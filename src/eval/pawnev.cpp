// Pawn structure. No pawn term is scored yet: every skeleton is level, with no passed pawn
// and an open centre.
#include "eval/pawnev.h"

#include "eval/eval.h"

namespace velmo {

PawnScores EvaluatePawns(int) {
  WhitePassedFiles = BlackPassedFiles = 0;
  CentreType = 0;
  return {0, 0};
}

void EvaluatePassedPawns(int, int) {}

}  // namespace velmo
