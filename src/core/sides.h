// The board as a side sees it: ranks counted from the side's own first rank, the step of its
// pawns, a square's rank number from its side and the board of one of its ranks. Each helper
// serves a side known at compile time (the routines written once as a template on the side)
// and a side known only at run time from one definition; the generators, the move check, the
// quiet checks, the FEN reader, the evaluation and the endgame-table probe read them.
#pragma once

#include "core/init.h"
#include "core/params.h"

namespace velmo {

// Rank indices as white counts them, rank 1 first; OwnRank turns them round for black.
constexpr int Rank1 = 0, Rank2 = 1, Rank3 = 2, Rank4 = 3, Rank5 = 4, Rank6 = 5, Rank7 = 6,
              Rank8 = 7;

// The index of side's rank (Rank1 .. Rank8 counted from side's own first rank).
constexpr int OwnRank(int side, int rank) { return side == White ? rank : 7 - rank; }
template <int Side>
constexpr int OwnRank(int rank) {
  return OwnRank(Side, rank);
}

// The squares of side's rank (Rank1 .. Rank8 counted from side's own first rank).
template <int Side>
constexpr Bitboard OwnRankMask(int rank) {
  return Bitboard(0xFF) << 8 * OwnRank<Side>(rank);
}

// The step of side's pawns one rank forward: up the board for white, down for black.
constexpr int StepForwardOf(int side) { return side == White ? 8 : -8; }
template <int Side>
constexpr int StepForward = StepForwardOf(Side);

// The rank number 1..8 of s counted from side's first rank.
inline int RankNumberOf(int side, int s) {
  return side == White ? RankNumber[s] : 9 - RankNumber[s];
}
template <int Side>
inline int RankNumberOf(int s) {
  return RankNumberOf(Side, s);
}

}  // namespace velmo
