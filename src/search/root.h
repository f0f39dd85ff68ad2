// The root move list: built and ordered once per search, reordered between iterations.
#pragma once

#include "core/bitboards.h"

namespace velmo {

// Fills the root list (the ply-1 QuietList row) with the legal moves of the game position,
// ordered by their quiescence score.
void BuildRootList(int side);

// Moves the given move to the front of the root list; the others keep their order.
void SortRootList(Move move);

// Moves the given move to the position-th place of the root list (counting from 1), the
// moves from that place on keeping their order behind it; nothing when the move stands
// before that place or not at all.
void PlaceRootMove(Move move, int position);

// Keeps only the root moves that are among the only moves (when there are some) and not
// among the excluded ones, in their order; when none would be left, the list stays whole.
void FilterRootList(const Move* only, int onlyCount, const Move* excluded, int excludedCount);

}  // namespace velmo
