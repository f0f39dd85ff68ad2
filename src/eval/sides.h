// The evaluation's views by side: the sign of a side's terms, the squares of its tables and
// patterns, and the pawn masks that exist in a white and a black copy; the ranks and steps
// counted from a side's own first rank come from core/sides.h. Each routine written once as a
// template on the side reads them with the side as a constant.
#pragma once

#include "core/bitboards.h"
#include "core/init.h"
#include "core/sides.h"

namespace velmo::sides {

// The evaluation sums white minus black: a side's terms enter with this sign.
template <int Side>
constexpr int Sign = Side == White ? 1 : -1;

// The square a table laid out for white reads for side's man on s: black reads the square
// reflected through the centre of the board (63 - s), not the rank flip.
template <int Side>
constexpr int Mirror(int s) {
  return Side == White ? s : 63 - s;
}

// A fixed square of a white pattern as side sees it: the same file, the rank turned over.
template <int Side>
constexpr int Flip(int s) {
  return Side == White ? s : s ^ 56;
}

// Whether s lies behind side's relative rank 1..8 (rank 8: not yet on the last rank).
template <int Side>
constexpr bool BeforeRank(int s, int rank) {
  return Side == White ? s < 8 * (rank - 1) : s > 63 - 8 * (rank - 1);
}

// Whether a stands ahead of b from side's point of view (the kings and pawns compared share
// a file, so the square order is the rank order).
template <int Side>
constexpr bool Ahead(int a, int b) {
  return Side == White ? a > b : a < b;
}

// The man of b furthest up the board for side, and the one nearest side's first rank.
template <int Side>
inline int Foremost(Bitboard b) {
  return Side == White ? HighestSquare(b) : LowestSquare(b);
}
template <int Side>
inline int Rearmost(Bitboard b) {
  return Side == White ? LowestSquare(b) : HighestSquare(b);
}

// The square a pawn of side on s queens on.
template <int Side>
inline int QueeningSquare(int s) {
  return Side == White ? 56 + FileOf[s] : FileOf[s];
}

template <int Side>
inline int UnitsOf(const PlyState& state) {
  return Side == White ? state.WhiteUnits : state.BlackUnits;
}

// The per-side pawn masks. PawnAttacks<Side>[s] are the squares a pawn of side on s attacks,
// so PawnAttacks<Enemy>[s] are those from which side's own pawns defend s.
template <int Side>
constexpr const Bitboard (&PawnAttacks)[64] = Side == White ? PawnAttacksWhite : PawnAttacksBlack;
template <int Side>
constexpr const Bitboard (&PassedMask)[64] = Side == White ? PassedMaskWhite : PassedMaskBlack;
// The squares of s's file ahead of s, and those of the neighbouring files behind it.
template <int Side>
constexpr const Bitboard (&FileAhead)[64] = Side == White ? FileAbove : FileBelow;
template <int Side>
constexpr const Bitboard (&AdjacentBehind)[64] = Side == White ? AdjacentBelow : AdjacentAbove;
template <int Side>
constexpr const Bitboard (&RookTrap)[8] = Side == White ? RookTrapWhite : RookTrapBlack;

}  // namespace velmo::sides
