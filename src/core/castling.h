// The castling rules, kept in this one place: for each right (white short, white long, black
// short, black long) its bit in a record's Castling field and its FEN letter, the king's and
// the rook's start and end squares, the squares that must be empty and those that must not be
// attacked, and the king's move word; the rights a move from or onto each square keeps; and
// the tests and texts built on them. A castling is given by its four squares alone: the
// squares it needs empty and safe follow from them. The generators, the move check, make and
// unmake, the FEN reader, the protocols and the evaluation read them from here.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/attacks.h"
#include "core/bitboards.h"

namespace velmo {

// The rights, the bits of a record's Castling field.
constexpr int CastleWhiteShort = 1, CastleWhiteLong = 2, CastleBlackShort = 4, CastleBlackLong = 8;
constexpr int CastleWhite = CastleWhiteShort | CastleWhiteLong;
constexpr int CastleBlack = CastleBlackShort | CastleBlackLong;

// Both rights of side.
constexpr int CastleRightsOf(int side) { return side == White ? CastleWhite : CastleBlack; }

struct CastlingRule {
  int Right;    // its bit of the Castling field
  char Letter;  // its letter in a FEN's castling field
  int KingFrom, KingTo;
  int RookFrom, RookTo;
  Bitboard Empty;       // every square the king or the rook passes or lands on, but their own
  Bitboard Unattacked;  // the king's start, the squares it crosses and its end
  Move Word;            // the king's move, flagged as castling

  // The squares of Unattacked before the king's end: the generators leave the end to
  // MakeMove's test that the king is not left attacked.
  constexpr Bitboard UnattackedBeforeEnd() const { return Unattacked & ~(Bitboard(1) << KingTo); }
};

namespace castling_detail {

// The squares from a to b on one rank, both included.
constexpr Bitboard Span(int a, int b) {
  Bitboard squares = 0;
  for (int s = a < b ? a : b; s <= (a < b ? b : a); s++) squares |= Bitboard(1) << s;
  return squares;
}

constexpr CastlingRule Rule(int right, char letter, int kingFrom, int kingTo, int rookFrom,
                            int rookTo) {
  const Bitboard own = Bitboard(1) << kingFrom | Bitboard(1) << rookFrom;
  return {right,
          letter,
          kingFrom,
          kingTo,
          rookFrom,
          rookTo,
          (Span(kingFrom, kingTo) | Span(rookFrom, rookTo)) & ~own,
          Span(kingFrom, kingTo),
          MakeMoveWord(kingFrom, kingTo, King) | MoveCastle};
}

}  // namespace castling_detail

// The castlings by side, short (towards the h-file) before long (towards the a-file).
constexpr int CastleShort = 0, CastleLong = 1;
inline constexpr CastlingRule Castlings[2][2] = {
    {castling_detail::Rule(CastleWhiteShort, 'K', E1, G1, H1, F1),
     castling_detail::Rule(CastleWhiteLong, 'Q', E1, C1, A1, D1)},
    {castling_detail::Rule(CastleBlackShort, 'k', E8, G8, H8, F8),
     castling_detail::Rule(CastleBlackLong, 'q', E8, C8, A8, D8)},
};

// The castling moves by name.
inline constexpr Move CastleMoveWK = Castlings[White][CastleShort].Word;
inline constexpr Move CastleMoveWQ = Castlings[White][CastleLong].Word;
inline constexpr Move CastleMoveBK = Castlings[Black][CastleShort].Word;
inline constexpr Move CastleMoveBQ = Castlings[Black][CastleLong].Word;

// Whether a king's move from from to to is a castling: the king steps two files.
constexpr bool IsCastlingKingMove(int from, int to) { return to - from == 2 || from - to == 2; }

// Side's castling whose king ends on to: the short one when to is its king's end square, the
// long one otherwise.
constexpr const CastlingRule& CastlingEndingOn(int side, int to) {
  return Castlings[side][to == Castlings[side][CastleShort].KingTo ? CastleShort : CastleLong];
}

// By square, the rights a move from or onto it keeps: a move of a king or a rook from its
// start square, or a capture there, ends the rights that need it there (255 keeps them all).
inline constexpr std::array<int32_t, 64> CastleRightsMask = [] {
  std::array<int32_t, 64> mask{};
  for (int32_t& rights : mask) rights = 255;
  for (const auto& sideCastlings : Castlings)
    for (const CastlingRule& rule : sideCastlings) {
      mask[rule.KingFrom] &= ~rule.Right;
      mask[rule.RookFrom] &= ~rule.Right;
    }
  return mask;
}();

// Whether side may castle by rule with the rights given: the right held, the squares between
// empty, the rook on its start square, and none of the squares unattacked attacked.
template <int Side>
[[gnu::always_inline]] inline bool CastlingAllowed(const CastlingRule& rule, int rights,
                                                   Bitboard unattacked) {
  if (!(rights & rule.Right) || (AllPieces() & rule.Empty) ||
      !(Board.Men[Side][Rook] & SquareMask[rule.RookFrom]))
    return false;
  for (Bitboard b = unattacked; b; b = PopLowest(b))
    if (IsAttackedByT<1 - Side>(LowestSquare(b))) return false;
  return true;
}

// The right of a FEN castling letter (K, Q, k, q), 0 for any other character.
int CastlingRightOfLetter(char c);

// The rights whose king and rook stand on their start squares on the board of men
// [side][type].
int CastlingRightsAtHome(const Bitboard (&men)[2][7]);

// The castling field of a FEN: the letters of the rights in the order KQkq, "-" for none.
std::string CastlingText(int rights);

}  // namespace velmo
