// Position keys: the Zobrist tables, their filling at start-up, and the from-scratch key
// computations that position setup uses (which also check the board's consistency).
#pragma once

#include <cstdint>

#include "core/params.h"

namespace velmo {

// [kind][square], kind = 2 * (type - 1) + colour for the pieces; kind 12 the en passant keys.
extern uint64_t ZobristKeys[13][64];
extern uint32_t WhitePawnKeys[64];
extern uint32_t BlackPawnKeys[64];
extern uint64_t SideKey;

inline uint64_t* const EpKey = ZobristKeys[12];

inline uint64_t PieceKey(int side, int type, int s) {
  return ZobristKeys[2 * (type - 1) + side][s];
}
inline uint32_t PawnKeyOf(int side, int s) {
  return side == 0 ? WhitePawnKeys[s] : BlackPawnKeys[s];
}

void InitKeys();

// The key of the current board with the given side to move and en passant square (0 none).
uint64_t FullKey(int side, int epSquare);
// The pawn-structure key of the current board.
uint32_t FullPawnKey();

}  // namespace velmo
