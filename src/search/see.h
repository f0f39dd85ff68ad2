// Static exchange evaluation: the material a move wins or loses when both sides then keep
// capturing on its destination with their least valuable piece.
#pragma once

#include "core/bitboards.h"

namespace velmo {

// The exchange balance of move for side (the colour of the moving piece), in centipawns from
// side's point of view. The move need not capture; the board is left untouched.
int StaticExchange(int side, Move move);

}  // namespace velmo
