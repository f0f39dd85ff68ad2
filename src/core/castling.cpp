// The castling rights as a FEN's castling field writes them, and the rights a placement of men
// allows; the rules themselves are in castling.h.
#include "core/castling.h"

#include <string>

namespace velmo {

int CastlingRightOfLetter(char c) {
  for (const auto& sideCastlings : Castlings)
    for (const CastlingRule& rule : sideCastlings)
      if (c == rule.Letter) return rule.Right;
  return 0;
}

int CastlingRightsAtHome(const Bitboard (&men)[2][7]) {
  int rights = 0;
  for (int side = White; side <= Black; side++)
    for (const CastlingRule& rule : Castlings[side])
      if ((men[side][King] & SquareMask[rule.KingFrom]) &&
          (men[side][Rook] & SquareMask[rule.RookFrom]))
        rights |= rule.Right;
  return rights;
}

std::string CastlingText(int rights) {
  std::string text;
  for (const auto& sideCastlings : Castlings)
    for (const CastlingRule& rule : sideCastlings)
      if (rights & rule.Right) text += rule.Letter;
  return text.empty() ? "-" : text;
}

}  // namespace velmo
