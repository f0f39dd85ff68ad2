// Making and unmaking moves on the one global board, and the null move.
#pragma once

#include "core/bitboards.h"

namespace velmo {

// Makes move for side at ply (record ply describes the board) and fills record ply + 1.
// Returns whether the move is legal (the mover's king is not attacked); the board is changed
// either way, and UnmakeMove must follow.
bool MakeMove(int side, Move move, int ply);

// Puts the board back as it was before MakeMove(side, move, ...).
void UnmakeMove(int side, Move move);

// The same for a side known where they are called (White or Black).
template <int Side>
bool MakeMoveT(Move move, int ply);
template <int Side>
void UnmakeMoveT(Move move);
extern template bool MakeMoveT<White>(Move move, int ply);
extern template bool MakeMoveT<Black>(Move move, int ply);
extern template void UnmakeMoveT<White>(Move move);
extern template void UnmakeMoveT<Black>(Move move);

// Passes the turn at ply without changing the board.
void MakeNullMove(int ply);

}  // namespace velmo
