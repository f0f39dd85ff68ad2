// King safety: the phase decision, the king zones, the pawn shelter and storm of the
// middlegame, the king tables of the endgame, the shut-in rook, the boxed-in king and the
// score of the pieces bearing on each king zone.
#include "eval/safety.h"

#include <algorithm>
#include <cstdint>

#include "core/bitboards.h"
#include "core/castling.h"
#include "core/init.h"
#include "eval/eval.h"
#include "eval/sides.h"

namespace velmo {

namespace {

using namespace sides;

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

// Endgame with pawns on the queenside only: the kings go to the pawns. Indexed [side][square],
// each king reading its own square; black's table is white's turned upside down.
constexpr int32_t KingQueensideTable[2][64] = {
    {
        -30, -25, -25, -30, -40, -50, -60, -70,  // rank 1
        -15, -10, -10, -10, -10, -30, -40, -50,  // rank 2
        0,   10,  10,  10,  0,   -20, -30, -40,  // rank 3
        0,   20,  20,  20,  10,  -20, -30, -40,  // rank 4
        0,   20,  20,  20,  10,  -20, -30, -40,  // rank 5
        0,   20,  20,  20,  10,  -20, -30, -40,  // rank 6
        -10, 0,   0,   0,   0,   -20, -30, -40,  // rank 7
        -20, -20, -20, -20, -30, -40, -50, -60,  // rank 8
    },
    {
        -20, -20, -20, -20, -30, -40, -50, -60,  // rank 1
        -10, 0,   0,   0,   0,   -20, -30, -40,  // rank 2
        0,   20,  20,  20,  10,  -20, -30, -40,  // rank 3
        0,   20,  20,  20,  10,  -20, -30, -40,  // rank 4
        0,   20,  20,  20,  10,  -20, -30, -40,  // rank 5
        0,   10,  10,  10,  0,   -20, -30, -40,  // rank 6
        -15, -10, -10, -10, -10, -30, -40, -50,  // rank 7
        -30, -25, -25, -30, -40, -50, -60, -70,  // rank 8
    },
};

// Endgame with pawns on the kingside only, indexed the same way. Neither is the exact mirror
// of the queenside tables: the white table has 0 on d8, and the black one, against the white
// table turned upside down, has 0 on d8 and d7 and -30 on d1.
constexpr int32_t KingKingsideTable[2][64] = {
    {
        -70, -60, -50, -40, -30, -25, -25, -30,  // rank 1
        -50, -40, -30, -10, -10, -10, -10, -15,  // rank 2
        -40, -30, -20, 0,   10,  10,  10,  0,    // rank 3
        -40, -30, -20, 10,  20,  20,  20,  0,    // rank 4
        -40, -30, -20, 10,  20,  20,  20,  0,    // rank 5
        -40, -30, -20, 10,  20,  20,  20,  0,    // rank 6
        -40, -30, -20, 0,   0,   0,   0,   -10,  // rank 7
        -60, -50, -40, 0,   -20, -20, -20, -20,  // rank 8 (d8 0)
    },
    {
        -60, -50, -40, -30, -20, -20, -20, -20,  // rank 1 (d1 -30)
        -40, -30, -20, 0,   0,   0,   0,   -10,  // rank 2
        -40, -30, -20, 10,  20,  20,  20,  0,    // rank 3
        -40, -30, -20, 10,  20,  20,  20,  0,    // rank 4
        -40, -30, -20, 10,  20,  20,  20,  0,    // rank 5
        -40, -30, -20, 0,   10,  10,  10,  0,    // rank 6
        -50, -40, -30, 0,   -10, -10, -10, -15,  // rank 7 (d7 0)
        -70, -60, -50, 0,   -30, -25, -25, -30,  // rank 8 (d8 0)
    },
};

constexpr bool IsUpsideDown(const int32_t* a, const int32_t* b) {
  for (int s = 0; s < 64; s++)
    if (a[s] != b[s ^ 56]) return false;
  return true;
}
static_assert(IsUpsideDown(KingQueensideTable[Black], KingQueensideTable[White]));

// By the number of pieces bearing on a king zone: a lone attacker is no threat, and the
// danger grows quickly with each one that joins.
constexpr int32_t AttackScale[17] = {0,   0,   128, 192, 224, 240, 248, 252, 254,
                                     255, 256, 256, 256, 256, 256, 256, 256};
constexpr int KingAttackWeight = 15;

constexpr int ShutInRookPenalty = 45;
constexpr int BoxedInKingPenalty = 8;

// A file in front of the king without a shield pawn costs MissingShieldPenalty; a shield pawn
// takes off the square of the ranks it stands short of the last one (all of it on its start
// rank). The enemy pawn that has come furthest adds the storm of its rank, 1..8 counted from
// the king's side: most on the third, nothing from the sixth on.
constexpr int MissingShieldPenalty = 36;
constexpr int StormByRank[9] = {0, 0, 0, 35, 21, 7, 0, 0, 0};

// A side keeps the middlegame alive with a queen and 13 units, or 16 units without one.
bool KeepsMiddlegame(int units, Bitboard queens) { return units >= (queens ? 13 : 16); }

bool AllOn(Bitboard board, Bitboard squares) { return (board & squares) == squares; }

// A king in the corner behind two of its three pawns, or behind a fianchetto with the bishop
// of the long diagonal's colour still on the board, needs no file terms.
template <int Side>
bool KingTucked(int king) {
  const Bitboard pawns = Board().Men[Side][Pawn], bishops = Board().Men[Side][Bishop];
  if (king == Flip<Side>(G1) || king == Flip<Side>(H1))
    return PopCount(pawns & (Side == White ? MaskG2H2H3 : MaskH6G7H7)) >= 2 ||
           (AllOn(pawns, Side == White ? MaskF2H2G3 : MaskG6F7H7) &&
            (bishops & (Side == White ? LightSquares : DarkSquares)));
  if (king == Flip<Side>(A1) || king == Flip<Side>(B1))
    return PopCount(pawns & (Side == White ? MaskA2B2A3 : MaskA6A7B7)) >= 2 ||
           (AllOn(pawns, Side == White ? MaskA2C2B3 : MaskB6A7C7) &&
            (bishops & (Side == White ? DarkSquares : LightSquares)));
  return false;
}

// The penalty 0..71 for file (1..8) in front of side's king.
template <int Side>
int FileShelterOf(int file) {
  constexpr int Enemy = 1 - Side;
  const Bitboard fileMask = FileMask[file - 1];
  const Bitboard own = Board().Men[Side][Pawn] & fileMask;
  const Bitboard enemy = Board().Men[Enemy][Pawn] & fileMask;
  int c = 0, storm = 0;
  // The shield pawn nearest the king, and the enemy pawn that has come furthest: both the
  // pawn of the file nearest side's first rank.
  if (own) c = 8 - RankNumberOf<Side>(Rearmost<Side>(own));
  if (enemy) storm = StormByRank[RankNumberOf<Side>(Rearmost<Side>(enemy))];
  return MissingShieldPenalty - c * c + storm;
}

// The shelter of the king's wing: its own file counts double, its neighbours once. shelter[f]
// is FileShelterOf(f) for the files 1..8, and 0 for the files 0 and 9 beside the board.
int ShelterAround(const int (&shelter)[10], int file) {
  return 2 * shelter[file] + shelter[file - 1] + shelter[file + 1];
}

// The shelter of every file for both kings, which depends on the pawns alone. A search meets
// few pawn structures, so the values are kept for the structures seen last, indexed by the
// pawn key; an entry counts only for the very pawn boards it was filled from, so what it
// gives is always what the board gives (a shared pawn key only costs a refill). Looking them
// up instead of reading the files again saves a twentieth of the search's instructions.
struct ShelterEntry {
  Bitboard Pawns[2];
  int16_t Around[2][8];  // the shelter around each file of each side's king, file 1 first
  bool Filled;
};
constexpr int ShelterCacheSize = 4096;
static_assert((ShelterCacheSize & (ShelterCacheSize - 1)) == 0, "indexed by a mask");
thread_local constinit ShelterEntry ShelterCache[ShelterCacheSize]{};

template <int Side>
void FillShelter(ShelterEntry& entry) {
  int shelter[10] = {};
  for (int file = 1; file <= 8; file++) shelter[file] = FileShelterOf<Side>(file);
  for (int file = 1; file <= 8; file++)
    entry.Around[Side][file - 1] = int16_t(ShelterAround(shelter, file));
}

const ShelterEntry& ShelterOfPawns(int ply) {
  ShelterEntry& entry = ShelterCache[PlyStates()[ply].PawnKey & (ShelterCacheSize - 1)];
  if (!entry.Filled || entry.Pawns[White] != WhitePawns() || entry.Pawns[Black] != BlackPawns()) {
    entry.Pawns[White] = WhitePawns();
    entry.Pawns[Black] = BlackPawns();
    FillShelter<White>(entry);
    FillShelter<Black>(entry);
    entry.Filled = true;
  }
  return entry;
}

// The middlegame shelter penalty of side's king, also taken off side's score.
template <int Side>
int KingShelterOf(int ply) {
  constexpr int Enemy = 1 - Side;
  const int castling = PlyStates()[ply].Castling;
  const int king = EvalKingSq[Side];
  int p = -KingMiddleTable[Mirror<Side>(king)];
  if (!KingTucked<Side>(king)) {
    const ShelterEntry& shelter = ShelterOfPawns(ply);
    const auto around = [&shelter](int file) { return int(shelter.Around[Side][file - 1]); };
    p += around(FileNumber[king]);
    // A king that may still castle is only half charged for where it stands: the other half
    // is the better of its present shelter and the shelter of the wing it can castle to.
    int m = p;
    if (castling & Castlings[Side][CastleShort].Right) m = std::min(m, around(7));
    if (castling & Castlings[Side][CastleLong].Right) m = std::min(m, around(2));
    p = (p + m) / 2;
  }
  // Without the enemy queen an attack on the king rarely carries through.
  if (!Board().Men[Enemy][Queen]) p /= 2;
  EvalScore -= Sign<Side> * p;
  return p;
}

// The endgame king table of side's king, chosen by the wings the pawns stand on.
template <int Side>
int EndgameKingValue(bool queenside, bool kingside) {
  const int king = EvalKingSq[Side];
  // Pawns on one wing: each king reads its own table on its own square (not mirrors).
  if (queenside && !kingside) return KingQueensideTable[Side][king];
  if (kingside && !queenside) return KingKingsideTable[Side][king];
  return KingEndTable[Mirror<Side>(king)];
}

// An uncastled king beside its corner rook keeps the rook out of play; on d1 or e1 the rook
// can still castle out.
template <int Side>
void AddShutInRook() {
  const int king = EvalKingSq[Side];
  if (RankOf[king] == OwnRank<Side>(Rank1) && king != Flip<Side>(D1) && king != Flip<Side>(E1) &&
      (RookTrap<Side>[FileOf[king]] & Board().Men[Side][Rook]))
    EvalScore -= Sign<Side> * ShutInRookPenalty;
}

// A back-rank king whose every neighbour on the next rank is its own pawn can be mated there
// by an enemy rook or queen.
template <int Side>
void AddBoxedInKing() {
  constexpr int Enemy = 1 - Side;
  const int king = EvalKingSq[Side];
  if (Board().RooksQueens[Enemy] && RankOf[king] == OwnRank<Side>(Rank1) &&
      AllOn(Board().Men[Side][Pawn], KingAttacks[king] & RankMask[OwnRank<Side>(Rank2)]))
    EvalScore -= Sign<Side> * BoxedInKingPenalty;
}

// The weight of side's pieces bearing on the enemy king zone.
template <int Side>
int KingAttackValue() {
  return AttackScale[Attackers[Side]] * KingAttackWeight * AttackWeight[Side] / 256;
}

inline Bitboard ZoneAround(int king) { return KingAttacks[king] | SquareMask[king]; }

}  // namespace

int FileShelter(int colour, int file) {
  return colour == White ? FileShelterOf<White>(file) : FileShelterOf<Black>(file);
}

int KingShelter(int colour, int ply) {
  return colour == White ? KingShelterOf<White>(ply) : KingShelterOf<Black>(ply);
}

void EvaluateKingSafety(int ply) {
  const PlyState& state = PlyStates()[ply];
  if (KeepsMiddlegame(state.WhiteUnits, WhiteQueens()) &&
      KeepsMiddlegame(state.BlackUnits, BlackQueens())) {
    EndgamePhase = false;
    KingZone[White] = ZoneAround(EvalKingSq[White]);
    KingZone[Black] = ZoneAround(EvalKingSq[Black]);
    KingShelterOf<White>(ply);
    KingShelterOf<Black>(ply);
  } else {
    EndgamePhase = true;
    KingZone[White] = KingZone[Black] = 0;
    const bool queenside = (AllPawns & QueensideFiles) != 0;
    const bool kingside = (AllPawns & KingsideFiles) != 0;
    EvalScore +=
        EndgameKingValue<White>(queenside, kingside) - EndgameKingValue<Black>(queenside, kingside);
  }
  AddShutInRook<White>();
  AddShutInRook<Black>();
  AddBoxedInKing<White>();
  AddBoxedInKing<Black>();
}

void EvaluateKingAttack() { EvalScore += KingAttackValue<White>() - KingAttackValue<Black>(); }

}  // namespace velmo
