// Pawn shifts and rank masks by side, shared by the generators.
#pragma once

#include "core/bitboards.h"
#include "core/init.h"
#include "core/sides.h"

namespace velmo::gen {

// Shifts a pawn set one rank forward for the side (up for white, down for black).
template <int Side>
inline Bitboard Forward(Bitboard b) {
  return Side == White ? b << 8 : b >> 8;
}

// Diagonal captures: towards the a-file and towards the h-file, and the step back to the
// pawn that made them.
template <int Side>
inline Bitboard CapturesTowardsA(Bitboard pawns) {
  return Side == White ? (pawns & NotFileA) << 7 : (pawns & NotFileA) >> 9;
}
template <int Side>
inline Bitboard CapturesTowardsH(Bitboard pawns) {
  return Side == White ? (pawns & NotFileH) << 9 : (pawns & NotFileH) >> 7;
}
template <int Side>
constexpr int StepTowardsA = Side == White ? 7 : -9;
template <int Side>
constexpr int StepTowardsH = Side == White ? 9 : -7;

// The rank a pawn queens on, the one it queens from, and the one its double step passes.
template <int Side>
constexpr Bitboard LastRank = OwnRankMask<Side>(Rank8);
template <int Side>
constexpr Bitboard SeventhRank = OwnRankMask<Side>(Rank7);
template <int Side>
constexpr Bitboard ThirdRank = OwnRankMask<Side>(Rank3);

}  // namespace velmo::gen
