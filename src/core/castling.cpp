// The castling rules of the game being played, set from a position's kings, rooks and castling
// letters; and the castling fields of a FEN. The rules' form is in castling.h.
#include "core/castling.h"

#include <string>
#include <string_view>

namespace velmo {

namespace {

// Every square starts at 255, which keeps all the rights when ANDed, and each rule then clears its
// own bit on its king's and its rook's starting square. A square that two rules share, as a king's
// square, loses both bits.
std::array<int32_t, 64> MaskOf(const CastlingRule (&rules)[2][2]) {
  std::array<int32_t, 64> mask{};
  for (int32_t& rights : mask) rights = 255;
  for (const auto& sideCastlings : rules)
    for (const CastlingRule& rule : sideCastlings) {
      mask[rule.KingFrom] &= ~rule.Right;
      mask[rule.RookFrom] &= ~rule.Right;
    }
  return mask;
}

// The file of side's outermost rook on its first rank beyond the king's file (towards the h
// file for the short way, the a file for the long one), or -1.
int OutermostRookFile(const Bitboard (&men)[2][7], int side, int way, int kingFile) {
  const int firstRank = side == White ? 0 : 56;
  const int step = way == CastleShort ? -1 : 1;
  // Runs from the edge inwards and stops short of the king, so the first rook met is the
  // outermost: with the king on file 5 and rooks on 6 and 7, the short way gives 7. A king on the
  // edge file itself gives -1.
  for (int file = way == CastleShort ? 7 : 0; file != kingFile; file += step)
    if (men[side][Rook] & SquareMask[firstRank + file]) return file;
  return -1;
}

}  // namespace

CastlingRule Castlings[2][2] = {{StandardCastlings[0][0], StandardCastlings[0][1]},
                                {StandardCastlings[1][0], StandardCastlings[1][1]}};
std::array<int32_t, 64> CastleRightsMask = MaskOf(StandardCastlings);
bool Chess960 = false;
bool CastlingAsLetters = false;

// Set this before SetCastlingRules, which reads Chess960 to decide whether castlings from other
// squares are granted.
void SetChess960(bool on, bool asLetters) {
  Chess960 = on;
  CastlingAsLetters = on && asLetters;
}

// The whole text must match, so a trailing check sign makes it fail. isShort is written in either
// case, and is false when the text is no castling.
bool IsCastlingLetters(std::string_view text, bool& isShort) {
  isShort = text == "O-O" || text == "0-0";
  return isShort || text == "O-O-O" || text == "0-0-0";
}

int CastlingRightOfLetter(char c) {
  for (const auto& sideCastlings : StandardCastlings)
    for (const CastlingRule& rule : sideCastlings)
      if (c == rule.Letter) return rule.Right;
  return 0;
}

// Judges by placement alone: a king or rook that moved and came back still counts.
int CastlingRightsAtHome(const Bitboard (&men)[2][7]) {
  int rights = 0;
  for (int side = White; side <= Black; side++)
    for (const CastlingRule& rule : StandardCastlings[side])
      if ((men[side][King] & SquareMask[rule.KingFrom]) &&
          (men[side][Rook] & SquareMask[rule.RookFrom]))
        rights |= rule.Right;
  return rights;
}

// Only records the wish; SetCastlingRules tests it against the board. The standard letters are
// tried first, then files: 'C' sets RookFile[White][2], which may mean either way until the king's
// file is known.
bool ReadCastlingLetter(char c, CastlingRequest& request) {
  for (int side = White; side <= Black; side++)
    for (int way = CastleShort; way <= CastleLong; way++)
      if (c == StandardCastlings[side][way].Letter) return request.Outermost[side][way] = true;
  if (c >= 'A' && c <= 'H') return request.RookFile[White][c - 'A'] = true;
  if (c >= 'a' && c <= 'h') return request.RookFile[Black][c - 'a'] = true;
  return false;
}

void SetStandardCastlingRules() {
  for (int side = White; side <= Black; side++)
    for (int way = CastleShort; way <= CastleLong; way++)
      Castlings[side][way] = StandardCastlings[side][way];
  CastleRightsMask = MaskOf(StandardCastlings);
}

// Returns the rights granted; a request the board does not bear out is dropped silently. A way not
// granted keeps its standard rule.
int SetCastlingRules(const CastlingRequest& request, const Bitboard (&men)[2][7]) {
  SetStandardCastlingRules();
  int rights = 0;
  for (int side = White; side <= Black; side++) {
    const int firstRank = side == White ? 0 : 56;
    const Bitboard king = men[side][King];
    // One king, on its first rank: castling needs it there.
    if (!king || (king & (king - 1)) || !(king & (Bitboard(0xFF) << firstRank))) continue;
    const int kingSquare = LowestSquare(king), kingFile = kingSquare & 7;
    for (int way = CastleShort; way <= CastleLong; way++) {
      int rookFile =
          request.Outermost[side][way] ? OutermostRookFile(men, side, way, kingFile) : -1;
      // A rook named by file overrides the outermost one, and of several named on the same side of
      // the king the highest file wins.
      for (int file = 0; file < 8; file++) {
        const bool beyondKing = way == CastleShort ? file > kingFile : file < kingFile;
        if (request.RookFile[side][file] && beyondKing &&
            (men[side][Rook] & SquareMask[firstRank + file]))
          rookFile = file;
      }
      if (rookFile < 0) continue;
      const CastlingRule& standard = StandardCastlings[side][way];
      const int rookSquare = firstRank + rookFile;
      // Outside Chess960 a white king on e1 with its outermost rook on g1 gets no short right.
      if (!Chess960 && (kingSquare != standard.KingFrom || rookSquare != standard.RookFrom))
        continue;
      Castlings[side][way] = MakeCastlingRule(standard.Right, kingSquare, rookSquare);
      rights |= standard.Right;
    }
  }
  CastleRightsMask = MaskOf(Castlings);
  return rights;
}

std::string CastlingText(int rights) {
  std::string text;
  for (const auto& sideCastlings : StandardCastlings)
    for (const CastlingRule& rule : sideCastlings)
      if (rights & rule.Right) text += rule.Letter;
  return text.empty() ? "-" : text;
}

// A file letter appears only where the standard one would point to another rook: a white short
// right held with the f1 rook while another stands on h1 gives 'F'.
std::string XFenCastlingText(int rights, const Bitboard (&men)[2][7]) {
  std::string text;
  for (int side = White; side <= Black; side++)
    for (int way = CastleShort; way <= CastleLong; way++) {
      const CastlingRule& rule = Castlings[side][way];
      if (!(rights & rule.Right)) continue;
      const int rookFile = rule.RookFrom & 7;
      if (OutermostRookFile(men, side, way, rule.KingFrom & 7) == rookFile)
        text += rule.Letter;
      else
        text += char((side == White ? 'A' : 'a') + rookFile);
    }
  return text.empty() ? "-" : text;
}

}  // namespace velmo
