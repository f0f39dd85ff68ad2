// The piece terms of the evaluation: square tables, mobility, knight outposts, the bishop pair
// and the lone bishop, rook files and the seventh rank, the early queen, and two fixed bishop
// patterns. The piece loops also count the pieces that hit the enemy king zone.
#include <cstdlib>

#include "core/attacks.h"
#include "core/bitboards.h"
#include "core/init.h"
#include "eval/eval.h"

namespace velmo {

namespace {

// Square tables, indexed by square for a white piece; a black piece on s reads 63 - s.
constexpr int32_t KnightSquareTable[64] = {
    -20, -12, -10, -12, -12, -10, -12, -20,  // rank 1
    -15, -8,  0,   3,   3,   0,   -8,  -15,  // rank 2
    -15, 2,   4,   4,   4,   4,   2,   -15,  // rank 3
    -15, 2,   6,   8,   8,   6,   2,   -15,  // rank 4
    -15, 6,   10,  15,  15,  10,  6,   -15,  // rank 5
    -15, 2,   15,  15,  15,  15,  2,   -15,  // rank 6
    -25, -30, 0,   4,   4,   0,   -30, -25,  // rank 7
    -30, -25, -8,  -8,  -8,  -8,  -25, -30,  // rank 8
};

constexpr int32_t BishopSquareTable[64] = {
    -10, -6, -6, -6, -6, -6, -6, -10,  // rank 1
    -10, 5,  0,  0,  0,  0,  5,  -10,  // rank 2
    -4,  2,  5,  2,  2,  5,  2,  -4,   // rank 3
    -4,  2,  3,  5,  5,  3,  2,  -4,   // rank 4
    -4,  2,  5,  5,  5,  5,  2,  -4,   // rank 5
    -4,  2,  8,  8,  8,  8,  2,  -4,   // rank 6
    -5,  2,  4,  4,  4,  4,  2,  -5,   // rank 7
    -5,  -5, -5, -5, -5, -5, -5, -5,   // rank 8
};

constexpr int32_t RookSquareTable[64] = {
    1, 2, 3, 4, 4, 3, 2, 1,  // rank 1
    1, 2, 3, 4, 4, 3, 2, 1,  // rank 2
    0, 0, 0, 3, 3, 0, 0, 0,  // rank 3
    0, 0, 0, 3, 3, 0, 0, 0,  // rank 4
    0, 0, 0, 3, 3, 0, 0, 0,  // rank 5
    0, 0, 0, 3, 3, 0, 0, 0,  // rank 6
    5, 5, 5, 5, 5, 5, 5, 5,  // rank 7
    5, 5, 5, 5, 5, 5, 5, 5,  // rank 8
};

// The rim squares of ranks 4 and 5 differ (-10 against 0) on purpose.
constexpr int32_t QueenSquareTable[64] = {
    -10, -8, 0, 0, 0, 0, -8, -10,  // rank 1
    -10, 2,  3, 3, 3, 3, 2,  -10,  // rank 2
    -10, -5, 4, 5, 5, 4, -5, -10,  // rank 3
    -10, 2,  5, 6, 6, 5, 2,  -10,  // rank 4
    0,   2,  5, 6, 6, 5, 2,  0,    // rank 5
    0,   2,  4, 5, 5, 4, 2,  0,    // rank 6
    -10, 0,  4, 5, 5, 4, 0,  -10,  // rank 7
    0,   0,  0, 0, 0, 0, 0,  0,    // rank 8
};

// A knight defended by its own pawn in the enemy half is hard to drive away.
constexpr int32_t KnightOutpostTable[64] = {
    0, 0, 0, 0,  0,  0, 0, 0,  // rank 1
    0, 0, 0, 0,  0,  0, 0, 0,  // rank 2
    0, 0, 0, 0,  0,  0, 0, 0,  // rank 3
    0, 0, 4, 8,  8,  4, 0, 0,  // rank 4
    0, 0, 8, 16, 16, 8, 0, 0,  // rank 5
    0, 0, 8, 16, 16, 8, 0, 0,  // rank 6
    0, 0, 0, 0,  0,  0, 0, 0,  // rank 7
    0, 0, 0, 0,  0,  0, 0, 0,  // rank 8
};

// Two bishops, by CentreType: worth most in an open centre, little in a locked one.
constexpr int32_t BishopPairBonus[3] = {30, 20, 5};

// A lone bishop facing no bishop in an endgame of level units, with pawns on both wings, by
// the units of a side.
constexpr int32_t LoneBishopWingBonus[16] = {0, 0, 0, 35, 0, 0, 30, 0, 15, 0, 0, 0, 15, 10, 0, 0};

constexpr int TrappedBishopPenalty = 175;
constexpr int BlockedCentrePenalty = 20;
constexpr int RookOnSeventhBonus = 30;
constexpr int QueenAndRookOnSeventhBonus = 35;
constexpr int EarlyQueenPenalty = 20;
constexpr int KnightMobility = 4, BishopMobility = 5, RookMobility = 2, QueenMobility = 1;
constexpr int KnightAttackWeight = 1, BishopAttackWeight = 1, RookAttackWeight = 2,
              QueenAttackWeight = 4;

constexpr int Rank1 = 0, Rank2 = 1, Rank7 = 6, Rank8 = 7;

// The squares of the fixed bishop patterns.
constexpr int B1 = 1, C1 = 2, F1 = 5, G1 = 6, A2 = 8, C2 = 10, D2 = 11, E2 = 12, F2 = 13, H2 = 15,
              B3 = 17, D3 = 19, E3 = 20, G3 = 22, B6 = 41, D6 = 43, E6 = 44, G6 = 46, A7 = 48,
              C7 = 50, D7 = 51, E7 = 52, F7 = 53, H7 = 55, B8 = 57, C8 = 58, F8 = 61, G8 = 62;

inline bool On(Bitboard board, int s) { return (board & SquareMask[s]) != 0; }

// The rook's file terms: open (no pawn at all) or half-open (none of its own), each worth
// more next to the enemy king while the king still needs cover.
inline int RookFileTerms(int file, Bitboard ownPawns, Bitboard enemyQueens, int enemyKingSq) {
  const Bitboard fileMask = FileMask[file];
  const bool nearKing = !EndgamePhase && std::abs(file - FileOfSquare(enemyKingSq)) < 2;
  if (!(AllPawns & fileMask)) {
    int score = 20;
    if (enemyQueens & fileMask) score += 10;
    if (nearKing) score += 20;
    return score;
  }
  if (!(ownPawns & fileMask)) return nearKing ? 20 : 10;
  return 0;
}

// The lone bishop's own pawns on its colour, charged more in the endgame.
inline int LoneBishopPawns(Bitboard bishop, Bitboard ownPawns) {
  const int weight = EndgamePhase ? 6 : 4;
  const Bitboard colour = (bishop & DarkSquares) ? DarkSquares : LightSquares;
  return weight * PopCount(ownPawns & colour);
}

// Units of an endgame with equal armies stay below 16; larger counts get no bonus.
inline int WingBonus(int units) { return units < 16 ? LoneBishopWingBonus[units] : 0; }

}  // namespace

void EvaluateTrappedBishops() {
  // A bishop that took a pawn in the enemy corner is shut in by the pawn beside it.
  if (WhiteBishops & MaskA7H7B8G8) {
    if (On(WhiteBishops, A7) && On(BlackPawns, B6)) EvalScore -= TrappedBishopPenalty;
    if (On(WhiteBishops, B8) && On(BlackPawns, C7)) EvalScore -= TrappedBishopPenalty;
    if (On(WhiteBishops, H7) && On(BlackPawns, G6)) EvalScore -= TrappedBishopPenalty;
    if (On(WhiteBishops, G8) && On(BlackPawns, F7)) EvalScore -= TrappedBishopPenalty;
  }
  if (BlackBishops & MaskB1G1A2H2) {
    if (On(BlackBishops, A2) && On(WhitePawns, B3)) EvalScore += TrappedBishopPenalty;
    if (On(BlackBishops, B1) && On(WhitePawns, C2)) EvalScore += TrappedBishopPenalty;
    if (On(BlackBishops, H2) && On(WhitePawns, G3)) EvalScore += TrappedBishopPenalty;
    if (On(BlackBishops, G1) && On(WhitePawns, F2)) EvalScore += TrappedBishopPenalty;
  }
}

void EvaluateBlockedCentrePawns() {
  // A centre pawn that cannot move keeps the bishop behind it at home.
  if (On(WhitePawns, E2) && On(AllPieces, E3) && On(WhiteBishops, F1))
    EvalScore -= BlockedCentrePenalty;
  if (On(WhitePawns, D2) && On(AllPieces, D3) && On(WhiteBishops, C1))
    EvalScore -= BlockedCentrePenalty;
  if (On(BlackPawns, E7) && On(AllPieces, E6) && On(BlackBishops, F8))
    EvalScore += BlockedCentrePenalty;
  if (On(BlackPawns, D7) && On(AllPieces, D6) && On(BlackBishops, C8))
    EvalScore += BlockedCentrePenalty;
}

void EvaluateWhiteKnights() {
  for (Bitboard knights = WhiteKnights; knights; knights = PopLowest(knights)) {
    const int s = LowestSquare(knights);
    const Bitboard reach = KnightAttacks[s] & ~WhitePawns;
    EvalScore += KnightSquareTable[s] + KnightMobility * PopCount(reach);
    if (reach & BlackKingZone) WhiteAttackers++, WhiteAttackWeight += KnightAttackWeight;
    if (PawnAttacksBlack[s] & WhitePawns) EvalScore += KnightOutpostTable[s];
  }
}

void EvaluateBlackKnights() {
  for (Bitboard knights = BlackKnights; knights; knights = PopLowest(knights)) {
    const int s = LowestSquare(knights);
    const Bitboard jumps = KnightAttacks[s];
    EvalScore -= KnightSquareTable[63 - s] + KnightMobility * PopCount(jumps & ~BlackPawns);
    // Unlike the white knight's, this test keeps the squares of the own pawns: a black knight
    // that reaches the zone only through one still counts.
    if (jumps & WhiteKingZone) BlackAttackers++, BlackAttackWeight += KnightAttackWeight;
    if (PawnAttacksWhite[s] & BlackPawns) EvalScore -= KnightOutpostTable[63 - s];
  }
}

void EvaluateWhiteBishops() {
  for (Bitboard bishops = WhiteBishops; bishops; bishops = PopLowest(bishops)) {
    const int s = LowestSquare(bishops);
    const Bitboard reach = BishopAttacksOf(s) & ~WhitePawns;
    EvalScore += BishopSquareTable[s] + BishopMobility * PopCount(reach);
    if (reach & BlackKingZone) WhiteAttackers++, WhiteAttackWeight += BishopAttackWeight;
  }
}

void EvaluateBlackBishops() {
  for (Bitboard bishops = BlackBishops; bishops; bishops = PopLowest(bishops)) {
    const int s = LowestSquare(bishops);
    const Bitboard reach = BishopAttacksOf(s) & ~BlackPawns;
    EvalScore -= BishopSquareTable[63 - s] + BishopMobility * PopCount(reach);
    if (reach & WhiteKingZone) BlackAttackers++, BlackAttackWeight += BishopAttackWeight;
  }
}

void EvaluateBishopPairAndLoneBishops(int ply) {
  const PlyState& state = PlyStates[ply];
  // A lone bishop against no bishop, with pawns on both wings and level units, can play on
  // both sides of the board where a knight cannot.
  const bool wings = EndgamePhase && state.WhiteUnits == state.BlackUnits &&
                     (AllPawns & QueensideFiles) && (AllPawns & KingsideFiles);
  // Three or more bishops get neither term.
  const int white = PopCount(WhiteBishops);
  if (white == 2) {
    EvalScore += BishopPairBonus[CentreType];
  } else if (white == 1) {
    EvalScore -= LoneBishopPawns(WhiteBishops, WhitePawns);
    if (wings && !BlackBishops) EvalScore += WingBonus(state.BlackUnits);
  }
  const int black = PopCount(BlackBishops);
  if (black == 2) {
    EvalScore -= BishopPairBonus[CentreType];
  } else if (black == 1) {
    EvalScore += LoneBishopPawns(BlackBishops, BlackPawns);
    if (wings && !WhiteBishops) EvalScore -= WingBonus(state.WhiteUnits);
  }
}

void EvaluateWhiteRooks() {
  for (Bitboard rooks = WhiteRooks; rooks; rooks = PopLowest(rooks)) {
    const int s = LowestSquare(rooks);
    const Bitboard reach = RookAttacksOf(s) & ~WhitePawns;
    EvalScore += RookSquareTable[s] + RookMobility * PopCount(reach);
    if (reach & BlackKingZone) WhiteAttackers++, WhiteAttackWeight += RookAttackWeight;
    EvalScore += RookFileTerms(FileOfSquare(s), WhitePawns, BlackQueens, EvalBlackKingSq);
    // On the seventh (or the eighth) the rook attacks pawns on its rank or holds the king on
    // its last one.
    const int rank = RankOfSquare(s);
    if (rank >= Rank7 && (RankOfSquare(EvalBlackKingSq) == Rank8 || (BlackPawns & RankMask[rank])))
      EvalScore += RookOnSeventhBonus;
  }
}

void EvaluateBlackRooks() {
  for (Bitboard rooks = BlackRooks; rooks; rooks = PopLowest(rooks)) {
    const int s = LowestSquare(rooks);
    const Bitboard reach = RookAttacksOf(s) & ~BlackPawns;
    EvalScore -= RookSquareTable[63 - s] + RookMobility * PopCount(reach);
    if (reach & WhiteKingZone) BlackAttackers++, BlackAttackWeight += RookAttackWeight;
    EvalScore -= RookFileTerms(FileOfSquare(s), BlackPawns, WhiteQueens, EvalWhiteKingSq);
    const int rank = RankOfSquare(s);
    if (rank <= Rank2 && (RankOfSquare(EvalWhiteKingSq) == Rank1 || (WhitePawns & RankMask[rank])))
      EvalScore -= RookOnSeventhBonus;
  }
}

void EvaluateWhiteQueens(int ply) {
  const bool mayCastle = (PlyStates[ply].Castling & 3) != 0;
  for (Bitboard queens = WhiteQueens; queens; queens = PopLowest(queens)) {
    const int s = LowestSquare(queens);
    const Bitboard reach = QueenAttacksOf(s) & ~WhitePawns;
    EvalScore += QueenSquareTable[s] + QueenMobility * PopCount(reach);
    if (reach & BlackKingZone) WhiteAttackers++, WhiteAttackWeight += QueenAttackWeight;
    const int rank = RankOfSquare(s);
    // Out before the king has castled, the queen only gets chased.
    if (rank > Rank2 && mayCastle) EvalScore -= EarlyQueenPenalty;
    // Queen and rook together on the seventh against a king on its last rank mate often.
    if (rank >= Rank7 && RankOfSquare(EvalBlackKingSq) == Rank8 && (WhiteRooks & RankMask[rank]))
      EvalScore += QueenAndRookOnSeventhBonus;
  }
}

void EvaluateBlackQueens(int ply) {
  const bool mayCastle = (PlyStates[ply].Castling & 12) != 0;
  for (Bitboard queens = BlackQueens; queens; queens = PopLowest(queens)) {
    const int s = LowestSquare(queens);
    const Bitboard reach = QueenAttacksOf(s) & ~BlackPawns;
    EvalScore -= QueenSquareTable[63 - s] + QueenMobility * PopCount(reach);
    if (reach & WhiteKingZone) BlackAttackers++, BlackAttackWeight += QueenAttackWeight;
    const int rank = RankOfSquare(s);
    if (rank < Rank7 && mayCastle) EvalScore += EarlyQueenPenalty;
    if (rank <= Rank2 && RankOfSquare(EvalWhiteKingSq) == Rank1 && (BlackRooks & RankMask[rank]))
      EvalScore -= QueenAndRookOnSeventhBonus;
  }
}

}  // namespace velmo
