// Recomputes the derived parts of the board and of a ply record from scratch.
#include "core/verify.h"

#include "core/bitboards.h"
#include "core/castling.h"
#include "core/hash.h"
#include "core/init.h"

namespace velmo {

// Both checks treat the piece boards as the source and rebuild everything derived from them,
// returning false at the first mismatch and changing nothing. The second check counts a square
// once for each piece board that holds it, so its sums mean something only when the first check
// holds.
bool BoardInvariantsHold() {
  Bitboard seen = 0, rotatedFiles = 0, rotatedA1H8 = 0, rotatedA8H1 = 0;
  for (int side = White; side <= Black; side++) {
    Bitboard army = 0;
    for (int type = Pawn; type <= King; type++) {
      const Bitboard b = Board().Men[side][type];
      // The set spans both colours, so this catches two types of one side on a square as well as a
      // white and a black man sharing it.
      if (b & seen) return false;
      seen |= b;
      army |= b;
    }
    if (army != Board().Men[side][0]) return false;
    const Bitboard* men = Board().Men[side];
    if (Board().RooksQueens[side] != (men[Rook] | men[Queen])) return false;
    if (Board().BishopsQueens[side] != (men[Bishop] | men[Queen])) return false;
  }
  if (AllPieces() != (WhitePieces() | BlackPieces())) return false;
  for (Bitboard b = AllPieces(); b; b = PopLowest(b)) {
    const int s = LowestSquare(b);
    rotatedFiles |= RotMaskFiles[s];
    rotatedA1H8 |= RotMaskA1H8[s];
    rotatedA8H1 |= RotMaskA8H1[s];
  }
  return rotatedFiles == RotatedFiles() && rotatedA1H8 == RotatedA1H8() &&
         rotatedA8H1 == RotatedA8H1();
}

bool PlyStateMatchesBoard(int ply, int side) {
  const PlyState& state = PlyStates()[ply];
  int balance = 0, armyUnits[2] = {0, 0};
  uint64_t key = 0;
  uint32_t pawnKey = 0;
  for (int colour = White; colour <= Black; colour++) {
    for (int type = Pawn; type <= King; type++) {
      for (Bitboard b = Board().Men[colour][type]; b; b = PopLowest(b)) {
        const int s = LowestSquare(b);
        // A white and a black rook cancel out here, yet each still adds to its own side's units
        // below.
        balance += (colour == White ? 1 : -1) * MaterialValue[type];
        armyUnits[colour] += UnitValue[type];
        // XOR does not depend on order, so this scan gives the same key as updates made in move
        // order.
        key ^= PieceKey(colour, type, s);
        if (type == Pawn) pawnKey ^= PawnKeyOf(colour, s);
      }
    }
  }
  // Square 0 can mean no en passant square because a corner is never one.
  if (state.EpSquare != 0) key ^= EpKey[state.EpSquare];
  if (side == Black) key ^= SideKey;
  // The range test comes first because both squares index SquareMask next.
  if (state.WhiteKingSq < 0 || state.WhiteKingSq > 63 || state.BlackKingSq < 0 ||
      state.BlackKingSq > 63)
    return false;
  // Equality rather than overlap also rejects a side with no king or with two.
  if (WhiteKing() != SquareMask[state.WhiteKingSq] || BlackKing() != SquareMask[state.BlackKingSq])
    return false;
  // A right still held has its king and its rook on their start squares.
  for (int colour = White; colour <= Black; colour++)
    for (const CastlingRule& rule : Castlings[colour])
      if ((state.Castling & rule.Right) &&
          (!(Board().Men[colour][King] & SquareMask[rule.KingFrom]) ||
           !(Board().Men[colour][Rook] & SquareMask[rule.RookFrom])))
        return false;
  return balance == state.Material && armyUnits[White] == state.WhiteUnits &&
         armyUnits[Black] == state.BlackUnits && key == state.Key && pawnKey == state.PawnKey;
}

}  // namespace velmo
