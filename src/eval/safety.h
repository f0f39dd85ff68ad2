// King safety: the choice between middlegame and endgame weights, the king terms of that
// phase, and the zones around the kings on which attackers are counted.
#pragma once

namespace velmo {

// Sets EndgamePhase and both king zones and adds the king terms to EvalScore.
void EvaluateKingSafety(int ply);

// Middlegame only: the score of the pieces counted against each king zone.
void EvaluateKingAttack();

}  // namespace velmo
