// Pawn shifts and rank masks by side, shared by the generators.
#pragma once

#include "core/bitboards.h"
#include "core/init.h"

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
template <int Side>
constexpr int StepForward = Side == White ? 8 : -8;

template <int Side>
constexpr Bitboard LastRank = Side == White ? 0xFF00000000000000ull : 0xFFull;
template <int Side>
constexpr Bitboard SeventhRank = Side == White ? 0x00FF000000000000ull : 0xFF00ull;
template <int Side>
constexpr Bitboard ThirdRank = Side == White ? 0x0000000000FF0000ull : 0x0000FF0000000000ull;

}  // namespace velmo::gen
