// The castling rules, kept in this one place: for each right (white short, white long, black
// short, black long) its bit in a record's Castling field and its FEN letter, the king's and
// the rook's start and end squares, the squares that must be empty and those that must not be
// attacked, and the king's move word; the rights a move from or onto each square keeps; and
// the tests and texts built on them. A castling is given by its four squares alone: the
// squares it needs empty and safe follow from them. The rules are those of standard chess
// until a position sets up others: in Chess960 the king and the rooks start on any files (the
// king between its rooks) and end, as in standard chess, on the g and f or c and d files.
// The generators, the move check, make and unmake, the FEN reader and writer, the protocols
// and the evaluation read them from here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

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
  // The squares of Unattacked but the king's end (its start always): the generators leave
  // the end to MakeMove's test that the king is not left attacked.
  Bitboard UnattackedBeforeEnd;
  // The king's move, flagged as castling. Its from and to squares are the king's (equal when
  // the king starts on its end square): a castling is never taken for another king move,
  // since the flag tells them apart.
  Move Word;
};

namespace castling_detail {

// The squares from a to b on one rank, both included.
constexpr Bitboard Span(int a, int b) {
  Bitboard squares = 0;
  for (int s = a < b ? a : b; s <= (a < b ? b : a); s++) squares |= Bitboard(1) << s;
  return squares;
}

}  // namespace castling_detail

// The castling of a right whose king starts on kingFrom and rook on rookFrom (one rank; the
// rook on the h-file side of the king for a short castling, on the a-file side for a long one).
constexpr CastlingRule MakeCastlingRule(int right, int kingFrom, int rookFrom) {
  using castling_detail::Span;
  const bool white = right == CastleWhiteShort || right == CastleWhiteLong;
  const bool isShort = right == CastleWhiteShort || right == CastleBlackShort;
  const int firstRank = white ? 0 : 56;
  const int kingTo = firstRank + (isShort ? 6 : 2), rookTo = firstRank + (isShort ? 5 : 3);
  const char letter = white ? (isShort ? 'K' : 'Q') : (isShort ? 'k' : 'q');
  const Bitboard own = Bitboard(1) << kingFrom | Bitboard(1) << rookFrom;
  const Bitboard unattacked = Span(kingFrom, kingTo);
  return {right,
          letter,
          kingFrom,
          kingTo,
          rookFrom,
          rookTo,
          (Span(kingFrom, kingTo) | Span(rookFrom, rookTo)) & ~own,
          unattacked,
          (unattacked & ~(Bitboard(1) << kingTo)) | Bitboard(1) << kingFrom,
          MakeMoveWord(kingFrom, kingTo, King) | MoveCastle};
}

// The castlings by side, short (towards the h-file) before long (towards the a-file).
constexpr int CastleShort = 0, CastleLong = 1;
inline constexpr CastlingRule StandardCastlings[2][2] = {
    {MakeCastlingRule(CastleWhiteShort, E1, H1), MakeCastlingRule(CastleWhiteLong, E1, A1)},
    {MakeCastlingRule(CastleBlackShort, E8, H8), MakeCastlingRule(CastleBlackLong, E8, A8)},
};

// The castlings of the game being played: the standard ones, or those a Chess960 position set
// up. Written only by the position setup, between searches; every search thread reads them.
extern CastlingRule Castlings[2][2];

// By square, the rights a move from or onto it keeps under Castlings: a move of a king or a
// rook from its start square, or a capture there, ends the rights that need it there (255
// keeps them all).
extern std::array<int32_t, 64> CastleRightsMask;

// Whether the game is a Chess960 game: positions are set up with the rules their kings and
// rooks give (any files), castlings written as the protocol asks for Chess960, FENs in
// X-FEN. Off, only the standard castlings exist, as in every standard game.
extern bool Chess960;

// Whether a Chess960 game writes its castlings as O-O and O-O-O (xboard) rather than as the
// king taking its own rook (UCI). Both are read.
extern bool CastlingAsLetters;

// Starts or ends Chess960 games, from the next position set up.
void SetChess960(bool on, bool asLetters);

// Whether text is a castling written with letters: O-O or O-O-O (or with zeros); sets isShort.
bool IsCastlingLetters(std::string_view text, bool& isShort);

// The standard castling moves by name.
inline constexpr Move CastleMoveWK = StandardCastlings[White][CastleShort].Word;
inline constexpr Move CastleMoveWQ = StandardCastlings[White][CastleLong].Word;
inline constexpr Move CastleMoveBK = StandardCastlings[Black][CastleShort].Word;
inline constexpr Move CastleMoveBQ = StandardCastlings[Black][CastleLong].Word;

// Whether a king's move from from to to is a standard castling: the king steps two files.
constexpr bool IsCastlingKingMove(int from, int to) { return to - from == 2 || from - to == 2; }

// Side's castling whose king ends on to: the short one when to is its king's end square (the
// g-file), the long one otherwise.
inline const CastlingRule& CastlingEndingOn(int side, int to) {
  return Castlings[side][(to & 7) == 6 ? CastleShort : CastleLong];
}

// Whether side may castle by rule with the rights given: the right held, the squares between
// empty, the rook on its start square, and none of the squares unattacked attacked.
template <int Side>
[[gnu::always_inline]] inline bool CastlingAllowed(const CastlingRule& rule, int rights,
                                                   Bitboard unattacked) {
  if (!(rights & rule.Right) || (AllPieces() & rule.Empty) ||
      !(Board().Men[Side][Rook] & SquareMask[rule.RookFrom]))
    return false;
  for (Bitboard b = unattacked; b; b = PopLowest(b))
    if (IsAttackedByT<1 - Side>(LowestSquare(b))) return false;
  return true;
}

// The right of a FEN castling letter (K, Q, k, q), 0 for any other character.
int CastlingRightOfLetter(char c);

// The rights whose king and rook stand on the standard start squares on the board of men
// [side][type].
int CastlingRightsAtHome(const Bitboard (&men)[2][7]);

// The castlings a FEN asks for, read from its castling letters: K, Q, k, q (the outermost
// rook on that side of the king, as X-FEN and standard FENs mean them) or a rook's file
// letter (as Shredder-FEN writes it, and X-FEN where the rook is not the outermost one; upper
// case white).
struct CastlingRequest {
  bool Outermost[2][2] = {};  // [side][short/long]: asked for by K, Q, k or q
  bool RookFile[2][8] = {};   // [side][file]: asked for by a file letter
};

// Reads one character of a FEN's castling field into request; false for a character that is
// none of the letters above.
bool ReadCastlingLetter(char c, CastlingRequest& request);

// Sets Castlings and CastleRightsMask for the board of men [side][type] and returns the
// rights granted: those the request asks for whose king and rook stand on their start
// squares (on the standard squares only, unless the game is a Chess960 game).
int SetCastlingRules(const CastlingRequest& request, const Bitboard (&men)[2][7]);

// The standard rules, for the start position.
void SetStandardCastlingRules();

// The castling field of a FEN: the letters of the rights in the order KQkq, "-" for none.
std::string CastlingText(int rights);

// The castling field of a FEN in X-FEN for the rights held under Castlings on the board of
// men: K, Q, k, q where the castling's rook is the outermost one on its side of the king, its
// file letter otherwise (upper case white), "-" for none. For standard castlings it is
// CastlingText's.
std::string XFenCastlingText(int rights, const Bitboard (&men)[2][7]);

}  // namespace velmo
