// The transposition table.
#pragma once

namespace velmo {

// Empties the transposition table (and the pawn hash beside it).
void ClearTT();

}  // namespace velmo
