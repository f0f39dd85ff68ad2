// Static exchange evaluation: the material a move wins or loses when both sides then keep
// capturing on its destination with their least valuable piece.
#pragma once

#include "core/bitboards.h"

namespace velmo {

// The exchange balance of move for side (the colour of the moving piece), in centipawns from
// side's point of view. The move need not capture; the board is left untouched.
int StaticExchange(int side, Move move);

// The ordering score of a capture or promotion: what a lower piece gains by taking a higher
// one, otherwise the exchange's balance. The move pickers count it good when it is 0 or more.
inline int CaptureOrderScore(int side, Move move) {
  const int victim = PieceValue(CapturedType(move)), attacker = PieceValue(MovingType(move));
  return attacker < victim ? victim - attacker : StaticExchange(side, move);
}

}  // namespace velmo
