// The piece terms of the evaluation: square tables, mobility, knight outposts, the bishop pair
// and the lone bishop, rook files and the seventh rank, the early queen, and two fixed bishop
// patterns. The piece loops also count the pieces that hit the enemy king zone.
#include <cstdlib>

#include "core/attacks.h"
#include "core/bitboards.h"
#include "core/castling.h"
#include "core/init.h"
#include "eval/eval.h"
#include "eval/sides.h"

namespace velmo {

namespace {

using namespace sides;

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

// The fixed bishop patterns name their squares as white sees them; black's are their rank
// flips.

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

// A bishop that took a pawn in the enemy corner is shut in by the pawn beside it.
template <int Side>
void AddTrappedBishops() {
  constexpr int Enemy = 1 - Side;
  const Bitboard bishops = Board().Men[Side][Bishop], enemyPawns = Board().Men[Enemy][Pawn];
  if (!(bishops & (Side == White ? MaskA7H7B8G8 : MaskB1G1A2H2))) return;
  constexpr int Penalty = Sign<Side> * TrappedBishopPenalty;
  if (On(bishops, Flip<Side>(A7)) && On(enemyPawns, Flip<Side>(B6))) EvalScore -= Penalty;
  if (On(bishops, Flip<Side>(B8)) && On(enemyPawns, Flip<Side>(C7))) EvalScore -= Penalty;
  if (On(bishops, Flip<Side>(H7)) && On(enemyPawns, Flip<Side>(G6))) EvalScore -= Penalty;
  if (On(bishops, Flip<Side>(G8)) && On(enemyPawns, Flip<Side>(F7))) EvalScore -= Penalty;
}

// A centre pawn that cannot move keeps the bishop behind it at home.
template <int Side>
void AddBlockedCentrePawns() {
  const Bitboard pawns = Board().Men[Side][Pawn], bishops = Board().Men[Side][Bishop];
  constexpr int Penalty = Sign<Side> * BlockedCentrePenalty;
  if (On(pawns, Flip<Side>(E2)) && On(AllPieces(), Flip<Side>(E3)) && On(bishops, Flip<Side>(F1)))
    EvalScore -= Penalty;
  if (On(pawns, Flip<Side>(D2)) && On(AllPieces(), Flip<Side>(D3)) && On(bishops, Flip<Side>(C1)))
    EvalScore -= Penalty;
}

// Side's knights: square table, mobility off its own pawns, outposts, the king-zone count.
template <int Side>
void EvaluateKnights() {
  constexpr int Enemy = 1 - Side;
  const Bitboard ownPawns = Board().Men[Side][Pawn];
  for (Bitboard knights = Board().Men[Side][Knight]; knights; knights = PopLowest(knights)) {
    const int s = LowestSquare(knights);
    const Bitboard jumps = KnightAttacks[s];
    const Bitboard reach = jumps & ~ownPawns;
    EvalScore +=
        Sign<Side> * (KnightSquareTable[Mirror<Side>(s)] + KnightMobility * PopCount(reach));
    // Unlike the white knight's, the black knight's zone test keeps the squares of its own
    // pawns: one that reaches the zone only through one still counts. Intended.
    if ((Side == White ? reach : jumps) & KingZone[Enemy])
      Attackers[Side]++, AttackWeight[Side] += KnightAttackWeight;
    if (PawnAttacks<Enemy>[s] & ownPawns)
      EvalScore += Sign<Side> * KnightOutpostTable[Mirror<Side>(s)];
  }
}

// Side's bishops: square table, mobility off its own pawns, the king-zone count.
template <int Side>
void EvaluateBishops() {
  constexpr int Enemy = 1 - Side;
  const Bitboard ownPawns = Board().Men[Side][Pawn];
  for (Bitboard bishops = Board().Men[Side][Bishop]; bishops; bishops = PopLowest(bishops)) {
    const int s = LowestSquare(bishops);
    const Bitboard reach = BishopAttacksOf(s) & ~ownPawns;
    EvalScore +=
        Sign<Side> * (BishopSquareTable[Mirror<Side>(s)] + BishopMobility * PopCount(reach));
    if (reach & KingZone[Enemy]) Attackers[Side]++, AttackWeight[Side] += BishopAttackWeight;
  }
}

// The bishop pair, or the lone bishop's pawns on its colour and its play on both wings.
template <int Side>
void AddBishopCount(const PlyState& state, bool wings) {
  constexpr int Enemy = 1 - Side;
  const Bitboard bishops = Board().Men[Side][Bishop];
  // Three or more bishops get neither term.
  const int count = PopCount(bishops);
  if (count == 2) {
    EvalScore += Sign<Side> * BishopPairBonus[CentreType];
  } else if (count == 1) {
    EvalScore -= Sign<Side> * LoneBishopPawns(bishops, Board().Men[Side][Pawn]);
    if (wings && !Board().Men[Enemy][Bishop])
      EvalScore += Sign<Side> * WingBonus(UnitsOf<Enemy>(state));
  }
}

// Side's rooks: square table, mobility, the king-zone count, files and the seventh rank.
template <int Side>
void EvaluateRooks() {
  constexpr int Enemy = 1 - Side;
  const Bitboard ownPawns = Board().Men[Side][Pawn];
  const int enemyKing = EvalKingSq[Enemy];
  for (Bitboard rooks = Board().Men[Side][Rook]; rooks; rooks = PopLowest(rooks)) {
    const int s = LowestSquare(rooks);
    const Bitboard reach = RookAttacksOf(s) & ~ownPawns;
    EvalScore += Sign<Side> * (RookSquareTable[Mirror<Side>(s)] + RookMobility * PopCount(reach));
    if (reach & KingZone[Enemy]) Attackers[Side]++, AttackWeight[Side] += RookAttackWeight;
    EvalScore +=
        Sign<Side> * RookFileTerms(FileOfSquare(s), ownPawns, Board().Men[Enemy][Queen], enemyKing);
    // On the seventh (or the eighth) the rook attacks pawns on its rank or holds the king on
    // its last one.
    const int rank = RankOfSquare(s);
    if (OwnRank<Side>(rank) >= Rank7 && (RankOfSquare(enemyKing) == OwnRank<Side>(Rank8) ||
                                         (Board().Men[Enemy][Pawn] & RankMask[rank])))
      EvalScore += Sign<Side> * RookOnSeventhBonus;
  }
}

// Side's queens: square table, mobility, the king-zone count, the early queen, the seventh.
template <int Side>
void EvaluateQueens(int ply) {
  constexpr int Enemy = 1 - Side;
  const bool mayCastle = (PlyStates()[ply].Castling & CastleRightsOf(Side)) != 0;
  const int enemyKing = EvalKingSq[Enemy];
  for (Bitboard queens = Board().Men[Side][Queen]; queens; queens = PopLowest(queens)) {
    const int s = LowestSquare(queens);
    const Bitboard reach = QueenAttacksOf(s) & ~Board().Men[Side][Pawn];
    EvalScore += Sign<Side> * (QueenSquareTable[Mirror<Side>(s)] + QueenMobility * PopCount(reach));
    if (reach & KingZone[Enemy]) Attackers[Side]++, AttackWeight[Side] += QueenAttackWeight;
    const int rank = RankOfSquare(s);
    // Out before the king has castled, the queen only gets chased.
    if (OwnRank<Side>(rank) > Rank2 && mayCastle) EvalScore -= Sign<Side> * EarlyQueenPenalty;
    // Queen and rook together on the seventh against a king on its last rank mate often.
    if (OwnRank<Side>(rank) >= Rank7 && RankOfSquare(enemyKing) == OwnRank<Side>(Rank8) &&
        (Board().Men[Side][Rook] & RankMask[rank]))
      EvalScore += Sign<Side> * QueenAndRookOnSeventhBonus;
  }
}

}  // namespace

void EvaluateTrappedBishops() {
  AddTrappedBishops<White>();
  AddTrappedBishops<Black>();
}

void EvaluateBlockedCentrePawns() {
  AddBlockedCentrePawns<White>();
  AddBlockedCentrePawns<Black>();
}

void EvaluateWhiteKnights() { EvaluateKnights<White>(); }
void EvaluateBlackKnights() { EvaluateKnights<Black>(); }
void EvaluateWhiteBishops() { EvaluateBishops<White>(); }
void EvaluateBlackBishops() { EvaluateBishops<Black>(); }

void EvaluateBishopPairAndLoneBishops(int ply) {
  const PlyState& state = PlyStates()[ply];
  // A lone bishop against no bishop, with pawns on both wings and level units, can play on
  // both sides of the board where a knight cannot.
  const bool wings = EndgamePhase && state.WhiteUnits == state.BlackUnits &&
                     (AllPawns & QueensideFiles) && (AllPawns & KingsideFiles);
  AddBishopCount<White>(state, wings);
  AddBishopCount<Black>(state, wings);
}

void EvaluateWhiteRooks() { EvaluateRooks<White>(); }
void EvaluateBlackRooks() { EvaluateRooks<Black>(); }
void EvaluateWhiteQueens(int ply) { EvaluateQueens<White>(ply); }
void EvaluateBlackQueens(int ply) { EvaluateQueens<Black>(ply); }

}  // namespace velmo
