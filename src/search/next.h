// The staged move pickers of the main search.
#pragma once

#include "core/bitboards.h"

namespace velmo {

// The next move of the ply for a side not in check, or 0 when none is left: the hash move,
// good captures, killers, quiet moves by history, the rest of the quiet moves, then losing
// captures. The caller sets PickStage to 0 and HashMove before the first call.
Move NextMove(int side, int ply);

// The same for a side in check: the hash move, capturing evasions, the other evasions.
Move NextEvasion(int side, int ply);

// Stable sort of a move row and its scores, highest score first.
void SortByScore(int32_t* moves, int32_t* scores, int count);

}  // namespace velmo
