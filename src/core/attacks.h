// Attack tests on the current board: line attack sets read from the rotated occupancy
// boards, the attackers of a square, and whether a side attacks a square.
#pragma once

#include "core/bitboards.h"
#include "core/init.h"

namespace velmo {

inline Bitboard RankAttacksOf(int s) { return RankAttacks[s][(AllPieces() >> (s & 56)) & 255]; }
inline Bitboard FileAttacksOf(int s) {
  return FileAttacks[s][(RotatedFiles() >> ((s & 7) << 3)) & 255];
}
inline Bitboard DiagA1H8AttacksOf(int s) {
  return DiagA1H8Attacks[s][(RotatedA1H8() >> DiagShiftA1H8[s]) & DiagMaskA1H8[s]];
}
inline Bitboard DiagA8H1AttacksOf(int s) {
  return DiagA8H1Attacks[s][(RotatedA8H1() >> DiagShiftA8H1[s]) & DiagMaskA8H1[s]];
}
inline Bitboard RookAttacksOf(int s) { return RankAttacksOf(s) | FileAttacksOf(s); }
inline Bitboard BishopAttacksOf(int s) { return DiagA8H1AttacksOf(s) | DiagA1H8AttacksOf(s); }
inline Bitboard QueenAttacksOf(int s) { return RookAttacksOf(s) | BishopAttacksOf(s); }

// The squares a knight, bishop, rook, queen or king on s attacks.
inline Bitboard PieceAttacksOf(int type, int s) {
  switch (type) {
    case Knight:
      return KnightAttacks[s];
    case Bishop:
      return BishopAttacksOf(s);
    case Rook:
      return RookAttacksOf(s);
    case Queen:
      return QueenAttacksOf(s);
    default:
      return KingAttacks[s];
  }
}

// Every piece of either colour that attacks s.
inline Bitboard AttackersOf(int s) {
  return (BishopAttacksOf(s) & (WhiteBishopsQueens() | BlackBishopsQueens())) |
         (PawnAttacksWhite[s] & BlackPawns()) | (PawnAttacksBlack[s] & WhitePawns()) |
         (KnightAttacks[s] & (WhiteKnights() | BlackKnights())) |
         (RookAttacksOf(s) & (WhiteRooksQueens() | BlackRooksQueens())) |
         (KingAttacks[s] & (WhiteKing() | BlackKing()));
}

// Whether side attacks s; sliders are looked up only when one stands on a line through s.
template <int Side>
[[gnu::always_inline]] inline bool IsAttackedByT(int s) {
  const Bitboard* men = Board().Men[Side];
  if ((BishopLines[s] & Board().BishopsQueens[Side]) &&
      (BishopAttacksOf(s) & Board().BishopsQueens[Side]))
    return true;
  if ((RookLines[s] & Board().RooksQueens[Side]) && (RookAttacksOf(s) & Board().RooksQueens[Side]))
    return true;
  if ((Side == White ? PawnAttacksBlack[s] : PawnAttacksWhite[s]) & men[Pawn]) return true;
  if (KnightAttacks[s] & men[Knight]) return true;
  return (KingAttacks[s] & men[King]) != 0;
}

[[gnu::always_inline]] inline bool AttackedByWhite(int s) { return IsAttackedByT<White>(s); }
[[gnu::always_inline]] inline bool AttackedByBlack(int s) { return IsAttackedByT<Black>(s); }
inline bool IsAttackedBy(int side, int s) {
  return side == White ? IsAttackedByT<White>(s) : IsAttackedByT<Black>(s);
}

}  // namespace velmo
