// Material functions of the position setup and the game-end tests.
#include "core/preeval.h"

#include "core/bitboards.h"
#include "core/init.h"

namespace velmo {

int PieceUnits(int side) {
  const Bitboard* men = Board.Men[side];
  return 3 * PopCount(men[Knight] | men[Bishop]) + 5 * PopCount(men[Rook]) +
         9 * PopCount(men[Queen]);
}

int MaterialBalance() {
  return 100 * (PopCount(WhitePawns) - PopCount(BlackPawns)) +
         400 * (PopCount(WhiteKnights) - PopCount(BlackKnights)) +
         400 * (PopCount(WhiteBishops) - PopCount(BlackBishops)) +
         600 * (PopCount(WhiteRooks) - PopCount(BlackRooks)) +
         1200 * (PopCount(WhiteQueens) - PopCount(BlackQueens));
}

bool MateImpossible() {
  if (WhitePawns | BlackPawns | WhiteRooks | BlackRooks | WhiteQueens | BlackQueens) return false;
  const Bitboard knights = WhiteKnights | BlackKnights;
  const Bitboard bishops = WhiteBishops | BlackBishops;
  if (PopCount(knights | bishops) <= 1) return true;
  return knights == 0 && ((bishops & LightSquares) == 0 || (bishops & DarkSquares) == 0);
}

bool InsufficientMaterial(int ply) {
  return (WhitePawns | BlackPawns) == 0 && PlyStates[ply].WhiteUnits <= 3 &&
         PlyStates[ply].BlackUnits <= 3;
}

}  // namespace velmo
