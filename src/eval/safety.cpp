// King safety. No king term is scored yet: every position is taken as a middlegame with
// no king zone to attack.
#include "eval/safety.h"

#include "eval/eval.h"

namespace velmo {

void EvaluateKingSafety(int) {
  EndgamePhase = false;
  WhiteKingZone = BlackKingZone = 0;
}

void EvaluateKingAttack() {}

}  // namespace velmo
