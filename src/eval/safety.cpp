// King safety: the phase decision, the king zones, the pawn shelter and storm of the
// middlegame, the king tables of the endgame, the shut-in rook, the boxed-in king and the
// score of the pieces bearing on each king zone.
#include "eval/safety.h"

#include <algorithm>

#include "core/bitboards.h"
#include "core/init.h"
#include "eval/eval.h"

namespace velmo {

namespace {

// King tables, indexed by square, rank 1 first. Where a table serves both kings, the black
// king reads the square reflected through the centre of the board (63 - s).

// The base of the middlegame shelter penalty (negated): the king belongs behind its pawns.
constexpr int32_t KingMiddleTable[64] = {
    0,   0,   -10, -20, -20, -10, 0,   0,    // rank 1
    0,   0,   -10, -25, -25, -10, 0,   0,    // rank 2
    -20, -20, -25, -30, -30, -25, -20, -20,  // rank 3
    -40, -40, -40, -40, -40, -40, -40, -40,  // rank 4
    -40, -40, -40, -40, -40, -40, -40, -40,  // rank 5
    -40, -40, -40, -40, -40, -40, -40, -40,  // rank 6
    -40, -40, -40, -40, -40, -40, -40, -40,  // rank 7
    -40, -40, -40, -40, -40, -40, -40, -40,  // rank 8
};

// Endgame with pawns on both wings or on neither: the king heads for the centre. h6 is 16
// against 15 on a6, so the white king on h6 and the black king on a3 get the extra point.
constexpr int32_t KingEndTable[64] = {
    -5,  5,   10, 15, 15, 10, 5,   -5,   // rank 1
    6,   11,  16, 21, 21, 16, 11,  6,    // rank 2
    12,  17,  22, 27, 27, 22, 17,  12,   // rank 3
    18,  24,  30, 34, 34, 30, 24,  18,   // rank 4
    20,  27,  33, 48, 48, 33, 27,  20,   // rank 5
    15,  25,  34, 40, 40, 34, 25,  16,   // rank 6 (h6 16, not 15)
    -10, 0,   10, 15, 15, 10, 0,   -10,  // rank 7
    -15, -10, 7,  10, 10, 7,  -10, -15,  // rank 8
};

// Endgame with pawns on the queenside only: the kings go to the pawns. The black table is
// the white one turned upside down and reads the black king's own square.
constexpr int32_t KingQueensideWhite[64] = {
    -30, -25, -25, -30, -40, -50, -60, -70,  // rank 1
    -15, -10, -10, -10, -10, -30, -40, -50,  // rank 2
    0,   10,  10,  10,  0,   -20, -30, -40,  // rank 3
    0,   20,  20,  20,  10,  -20, -30, -40,  // rank 4
    0,   20,  20,  20,  10,  -20, -30, -40,  // rank 5
    0,   20,  20,  20,  10,  -20, -30, -40,  // rank 6
    -10, 0,   0,   0,   0,   -20, -30, -40,  // rank 7
    -20, -20, -20, -20, -30, -40, -50, -60,  // rank 8
};
constexpr int32_t KingQueensideBlack[64] = {
    -20, -20, -20, -20, -30, -40, -50, -60,  // rank 1
    -10, 0,   0,   0,   0,   -20, -30, -40,  // rank 2
    0,   20,  20,  20,  10,  -20, -30, -40,  // rank 3
    0,   20,  20,  20,  10,  -20, -30, -40,  // rank 4
    0,   20,  20,  20,  10,  -20, -30, -40,  // rank 5
    0,   10,  10,  10,  0,   -20, -30, -40,  // rank 6
    -15, -10, -10, -10, -10, -30, -40, -50,  // rank 7
    -30, -25, -25, -30, -40, -50, -60, -70,  // rank 8
};

// Endgame with pawns on the kingside only, each table read by its own king's square. Neither
// is the exact mirror of the queenside tables: the white table has 0 on d8, and the black
// one, against the white table turned upside down, has 0 on d8 and d7 and -30 on d1.
constexpr int32_t KingKingsideWhite[64] = {
    -70, -60, -50, -40, -30, -25, -25, -30,  // rank 1
    -50, -40, -30, -10, -10, -10, -10, -15,  // rank 2
    -40, -30, -20, 0,   10,  10,  10,  0,    // rank 3
    -40, -30, -20, 10,  20,  20,  20,  0,    // rank 4
    -40, -30, -20, 10,  20,  20,  20,  0,    // rank 5
    -40, -30, -20, 10,  20,  20,  20,  0,    // rank 6
    -40, -30, -20, 0,   0,   0,   0,   -10,  // rank 7
    -60, -50, -40, 0,   -20, -20, -20, -20,  // rank 8 (d8 0)
};
constexpr int32_t KingKingsideBlack[64] = {
    -60, -50, -40, -30, -20, -20, -20, -20,  // rank 1 (d1 -30)
    -40, -30, -20, 0,   0,   0,   0,   -10,  // rank 2
    -40, -30, -20, 10,  20,  20,  20,  0,    // rank 3
    -40, -30, -20, 10,  20,  20,  20,  0,    // rank 4
    -40, -30, -20, 10,  20,  20,  20,  0,    // rank 5
    -40, -30, -20, 0,   10,  10,  10,  0,    // rank 6
    -50, -40, -30, 0,   -10, -10, -10, -15,  // rank 7 (d7 0)
    -70, -60, -50, 0,   -30, -25, -25, -30,  // rank 8 (d8 0)
};

constexpr bool IsUpsideDown(const int32_t* a, const int32_t* b) {
  for (int s = 0; s < 64; s++)
    if (a[s] != b[s ^ 56]) return false;
  return true;
}
static_assert(IsUpsideDown(KingQueensideBlack, KingQueensideWhite));

// By the number of pieces bearing on a king zone: a lone attacker is no threat, and the
// danger grows quickly with each one that joins.
constexpr int32_t AttackScale[17] = {0,   0,   128, 192, 224, 240, 248, 252, 254,
                                     255, 256, 256, 256, 256, 256, 256, 256};
constexpr int KingAttackWeight = 15;

constexpr int ShutInRookPenalty = 45;
constexpr int BoxedInKingPenalty = 8;

constexpr int A1 = 0, B1 = 1, D1 = 3, E1 = 4, G1 = 6, H1 = 7;
constexpr int A8 = 56, B8 = 57, D8 = 59, E8 = 60, G8 = 62, H8 = 63;
constexpr int Rank1 = 0, Rank2 = 1, Rank7 = 6, Rank8 = 7;

// Castling rights of the ply record.
constexpr int WhiteShort = 1, WhiteLong = 2, BlackShort = 4, BlackLong = 8;

// A side keeps the middlegame alive with a queen and 13 units, or 16 units without one.
bool KeepsMiddlegame(int units, Bitboard queens) { return units >= (queens ? 13 : 16); }

bool AllOn(Bitboard board, Bitboard squares) { return (board & squares) == squares; }

// A king in the corner behind two of its three pawns, or behind a fianchetto with the bishop
// of the long diagonal's colour still on the board, needs no file terms.
bool WhiteKingTucked(int king) {
  if (king == G1 || king == H1)
    return PopCount(WhitePawns & MaskG2H2H3) >= 2 ||
           (AllOn(WhitePawns, MaskF2H2G3) && (WhiteBishops & LightSquares));
  if (king == A1 || king == B1)
    return PopCount(WhitePawns & MaskA2B2A3) >= 2 ||
           (AllOn(WhitePawns, MaskA2C2B3) && (WhiteBishops & DarkSquares));
  return false;
}

bool BlackKingTucked(int king) {
  if (king == G8 || king == H8)
    return PopCount(BlackPawns & MaskH6G7H7) >= 2 ||
           (AllOn(BlackPawns, MaskG6F7H7) && (BlackBishops & DarkSquares));
  if (king == A8 || king == B8)
    return PopCount(BlackPawns & MaskA6A7B7) >= 2 ||
           (AllOn(BlackPawns, MaskB6A7C7) && (BlackBishops & LightSquares));
  return false;
}

// The king's own file counts double, its neighbours once.
int ShelterAround(int colour, int file) {
  int penalty = 2 * FileShelter(colour, file);
  if (file > 1) penalty += FileShelter(colour, file - 1);
  if (file < 8) penalty += FileShelter(colour, file + 1);
  return penalty;
}

// The endgame king tables, chosen by the wings the pawns stand on.
void AddEndgameKingTables() {
  const bool queenside = (AllPawns & QueensideFiles) != 0;
  const bool kingside = (AllPawns & KingsideFiles) != 0;
  if (queenside && !kingside)
    EvalScore += KingQueensideWhite[EvalWhiteKingSq] - KingQueensideBlack[EvalBlackKingSq];
  else if (kingside && !queenside)
    EvalScore += KingKingsideWhite[EvalWhiteKingSq] - KingKingsideBlack[EvalBlackKingSq];
  else
    EvalScore += KingEndTable[EvalWhiteKingSq] - KingEndTable[63 - EvalBlackKingSq];
}

// An uncastled king beside its corner rook keeps the rook out of play; on d1 or e1 the rook
// can still castle out.
void AddShutInRooks() {
  const int white = EvalWhiteKingSq, black = EvalBlackKingSq;
  if (RankOf[white] == Rank1 && white != D1 && white != E1 &&
      (RookTrapWhite[FileOf[white]] & WhiteRooks))
    EvalScore -= ShutInRookPenalty;
  if (RankOf[black] == Rank8 && black != D8 && black != E8 &&
      (RookTrapBlack[FileOf[black]] & BlackRooks))
    EvalScore += ShutInRookPenalty;
}

// A back-rank king whose every neighbour on the next rank is its own pawn can be mated there
// by an enemy rook or queen.
void AddBoxedInKings() {
  const int white = EvalWhiteKingSq, black = EvalBlackKingSq;
  if (WhiteRooksQueens && RankOf[black] == Rank8 &&
      AllOn(BlackPawns, KingAttacks[black] & RankMask[Rank7]))
    EvalScore += BoxedInKingPenalty;
  if (BlackRooksQueens && RankOf[white] == Rank1 &&
      AllOn(WhitePawns, KingAttacks[white] & RankMask[Rank2]))
    EvalScore -= BoxedInKingPenalty;
}

}  // namespace

int FileShelter(int colour, int file) {
  const Bitboard fileMask = FileMask[file - 1];
  const Bitboard own = Board.Men[colour][Pawn] & fileMask;
  const Bitboard enemy = Board.Men[colour ^ 1][Pawn] & fileMask;
  int c = 0, storm = 0;
  if (colour == White) {
    // The shield pawn nearest the king, and the enemy pawn that has come furthest.
    if (own) c = 8 - RankNumber[LowestSquare(own)];
    if (enemy) {
      const int rank = RankNumber[LowestSquare(enemy)];
      storm = rank == 3 ? 35 : rank == 4 ? 21 : rank == 5 ? 7 : 0;
    }
  } else {
    if (own) c = RankNumber[HighestSquare(own)] - 1;
    if (enemy) {
      const int rank = RankNumber[HighestSquare(enemy)];
      storm = rank == 6 ? 35 : rank == 5 ? 21 : rank == 4 ? 7 : 0;
    }
  }
  return 36 - c * c + storm;
}

int KingShelter(int colour, int ply) {
  const int castling = PlyStates[ply].Castling;
  const bool white = colour == White;
  const int king = white ? EvalWhiteKingSq : EvalBlackKingSq;
  int p = -KingMiddleTable[white ? king : 63 - king];
  if (!(white ? WhiteKingTucked(king) : BlackKingTucked(king))) {
    p += ShelterAround(colour, FileNumber[king]);
    // A king that may still castle is only half charged for where it stands: the other half
    // is the better of its present shelter and the shelter of the wing it can castle to.
    int m = p;
    if (castling & (white ? WhiteShort : BlackShort)) m = std::min(m, ShelterAround(colour, 7));
    if (castling & (white ? WhiteLong : BlackLong)) m = std::min(m, ShelterAround(colour, 2));
    p = (p + m) / 2;
  }
  // Without the enemy queen an attack on the king rarely carries through.
  if (!(white ? BlackQueens : WhiteQueens)) p /= 2;
  EvalScore += white ? -p : p;
  return p;
}

void EvaluateKingSafety(int ply) {
  const PlyState& state = PlyStates[ply];
  if (KeepsMiddlegame(state.WhiteUnits, WhiteQueens) &&
      KeepsMiddlegame(state.BlackUnits, BlackQueens)) {
    EndgamePhase = false;
    WhiteKingZone = KingAttacks[EvalWhiteKingSq] | SquareMask[EvalWhiteKingSq];
    BlackKingZone = KingAttacks[EvalBlackKingSq] | SquareMask[EvalBlackKingSq];
    KingShelter(White, ply);
    KingShelter(Black, ply);
  } else {
    EndgamePhase = true;
    WhiteKingZone = BlackKingZone = 0;
    AddEndgameKingTables();
  }
  AddShutInRooks();
  AddBoxedInKings();
}

void EvaluateKingAttack() {
  EvalScore += AttackScale[WhiteAttackers] * KingAttackWeight * WhiteAttackWeight / 256 -
               AttackScale[BlackAttackers] * KingAttackWeight * BlackAttackWeight / 256;
}

}  // namespace velmo
