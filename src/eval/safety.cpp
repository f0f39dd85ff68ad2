// King safety: the phase decision, the king zones, and (still to come) the shelter, the
// endgame king tables, the shut-in rook, the boxed-in king and the king-attack term.
#include "eval/safety.h"

#include "core/bitboards.h"
#include "core/init.h"
#include "eval/eval.h"

namespace velmo {

namespace {

// A side keeps the middlegame alive with a queen and 13 units, or 16 units without one.
bool KeepsMiddlegame(int units, Bitboard queens) { return units >= (queens ? 13 : 16); }

}  // namespace

void EvaluateKingSafety(int ply) {
  const PlyState& state = PlyStates[ply];
  if (KeepsMiddlegame(state.WhiteUnits, WhiteQueens) &&
      KeepsMiddlegame(state.BlackUnits, BlackQueens)) {
    EndgamePhase = false;
    WhiteKingZone = KingAttacks[EvalWhiteKingSq] | SquareMask[EvalWhiteKingSq];
    BlackKingZone = KingAttacks[EvalBlackKingSq] | SquareMask[EvalBlackKingSq];
  } else {
    EndgamePhase = true;
    WhiteKingZone = BlackKingZone = 0;
  }
}

void EvaluateKingAttack() {}

}  // namespace velmo
