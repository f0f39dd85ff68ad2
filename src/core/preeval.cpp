// Material functions of the position setup and the game-end tests.
#include "core/preeval.h"

#include "core/bitboards.h"
#include "core/init.h"

namespace velmo {

int PieceUnits(int side) {
  int units = 0;
  // Pawns fall outside the loop and add nothing: a queen, a rook and two pawns give 9 + 5 = 14.
  for (int type = Knight; type <= Queen; type++)
    units += UnitValue[type] * PopCount(Board().Men[side][type]);
  return units;
}

int MaterialBalance() {
  int balance = 0;
  for (int type = Pawn; type <= Queen; type++)
    balance += MaterialValue[type] *
               (PopCount(Board().Men[White][type]) - PopCount(Board().Men[Black][type]));
  return balance;
}

bool MateImpossible() {
  if (WhitePawns() | BlackPawns() | WhiteRooks() | BlackRooks() | WhiteQueens() | BlackQueens())
    return false;
  const Bitboard knights = WhiteKnights() | BlackKnights();
  const Bitboard bishops = WhiteBishops() | BlackBishops();
  if (PopCount(knights | bishops) <= 1) return true;
  // At least two minor pieces remain here, so a single knight already rules the draw out; bishops
  // count together, whichever side owns them.
  return knights == 0 && ((bishops & LightSquares) == 0 || (bishops & DarkSquares) == 0);
}

// Pawns are read from the board but units from the record, so ply must match the current position.
// Bishop against knight passes, at 3 units each, though MateImpossible returns false for it.
bool InsufficientMaterial(int ply) {
  return (WhitePawns() | BlackPawns()) == 0 && PlyStates()[ply].WhiteUnits <= 3 &&
         PlyStates()[ply].BlackUnits <= 3;
}

}  // namespace velmo
