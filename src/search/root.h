// The root move list: built and ordered once per search, reordered between iterations.
#pragma once

#include "core/bitboards.h"

namespace velmo {

// Fills the root list (the ply-1 QuietList row) with the legal moves of the game position,
// ordered by their quiescence score.
void BuildRootList(int side);

// Moves the given move to the front of the root list; the others keep their order.
void SortRootList(Move move);

}  // namespace velmo
