// Pawn structure: the skeleton's scores with the pawn hash that caches them per pawn key, and
// the passed pawns with the rule of the square and the safety of their next step.
#include "eval/pawnev.h"

#include <cstdlib>

#include "core/bitboards.h"
#include "core/init.h"
#include "eval/eval.h"
#include "search/see.h"

namespace velmo {

PawnEntry* PawnHash = nullptr;
int64_t PawnHashEntries = 0;
uint32_t PawnHashMask = 0;

namespace {

// The index is the 32-bit pawn key under the mask, so larger tables could never be reached.
constexpr int64_t MaxPawnEntries = int64_t(1) << 32;

// Indexed by square for a white pawn; a black pawn on s reads 63 - s, the square reflected
// through the centre, so the lopsided second rank gives black f7 2 and c7 0.
constexpr int32_t PawnSquareTable[64] = {
    0,  0,  0,  0,  0,  0,  0,  0,   // rank 1
    0,  0,  2,  3,  3,  0,  0,  0,   // rank 2: c2 2 against f2 0 on purpose
    1,  1,  6,  10, 10, 6,  1,  1,   // rank 3
    3,  3,  10, 20, 20, 10, 3,  3,   // rank 4
    6,  6,  20, 30, 30, 20, 6,  6,   // rank 5
    10, 10, 25, 35, 35, 25, 10, 10,  // rank 6
    30, 30, 30, 35, 35, 30, 30, 30,  // rank 7
    0,  0,  0,  0,  0,  0,  0,  0,   // rank 8
};

// Indexed by the pawn's rank 1..8 seen from white (black pawns read 9 - rank); entry 0 is
// never read.
constexpr int32_t PhalanxBonus[9] = {0, 0, 1, 2, 4, 5, 8, 8, 0};
constexpr int32_t CandidateBonus[9] = {0, 0, 4, 6, 12, 24, 40, 0, 0};
constexpr int32_t PassedMiddleBonus[9] = {0, 0, 10, 10, 15, 30, 40, 50, 0};
// In 256ths of the endgame value of a passed pawn: nothing before it reaches rank 4.
constexpr int32_t PassedEndScale[9] = {0, 0, 0, 0, 26, 77, 154, 256, 0};

// The passed-file bit of file 1..8 (a = 1); entry 0 is never read.
constexpr uint8_t FileBit[9] = {0, 1, 2, 4, 8, 16, 32, 64, 128};

constexpr int WeakPawnPenalty = 10;          // isolated or backward, middlegame
constexpr int WeakPawnOpenPenalty = 10;      // the same with no pawn ahead on its file
constexpr int WeakPawnEndPenalty = 20;       // isolated, or a white backward pawn, endgame
constexpr int BlackBackwardEndPenalty = 12;  // a black backward pawn costs less: intended
constexpr int DoubledMiddlePenalty = 7;      // paid by each pawn of the file
constexpr int DoubledEndPenalty = 10;
constexpr int DefendedPawnBonus = 2;

constexpr int PassedEndBase = 20;
constexpr int PassedEndValue = 100;
constexpr int UnstoppableBonus = 400;  // the bare king cannot catch it
constexpr int SafePushBonus = 50;
constexpr int RookPawnAgainstKnightBonus = 25;
constexpr int OwnKingDistanceWeight = 5;
constexpr int EnemyKingDistanceWeight = 20;
constexpr int DefendedPassedEndBonus = 20;
constexpr int DefendedPassedMiddleBonus = 10;

constexpr int InfoBlackShift = 8;
constexpr int InfoCentreShift = 16;

// The skeleton from scratch: the scores, the passed files and the centre type, key unset.
PawnEntry ComputePawnEntry() {
  const Bitboard allPawns = WhitePawns | BlackPawns;
  int middlegame = 0, endgame = 0, candidates = 0;
  uint8_t whitePassed = 0, blackPassed = 0;

  for (Bitboard pawns = WhitePawns; pawns; pawns = PopLowest(pawns)) {
    const int s = LowestSquare(pawns);
    const int f = FileNumber[s], r = RankNumber[s];
    middlegame += PawnSquareTable[s];
    endgame += PawnSquareTable[s];
    const bool doubled = PopCount(WhitePawns & FileMask[f - 1]) > 1;
    const bool passed = !(PassedMaskWhite[s] & BlackPawns);
    if (passed) {
      whitePassed |= FileBit[f];
    } else if (!(AdjacentFiles[s] & WhitePawns)) {
      // Isolated.
      middlegame -= WeakPawnPenalty;
      if (!(FileAbove[s] & allPawns)) middlegame -= WeakPawnOpenPenalty;
      endgame -= WeakPawnEndPenalty;
    } else if (!(AdjacentBelow[s] & WhitePawns)) {
      // No neighbour can come up beside it: it is backward unless it can walk to a square a
      // neighbour defends before an enemy pawn, a blocker or a lost fight on the way stops it.
      bool backward = true;
      for (int t = s; t < 56; t += 8) {
        const int u = t + 8;
        if (allPawns & SquareMask[u]) break;
        const int attackers = PopCount(PawnAttacksWhite[u] & BlackPawns);
        const int defenders = PopCount(PawnAttacksBlack[u] & WhitePawns);
        if (defenders < attackers) break;
        if (defenders > 0) {
          backward = false;
          break;
        }
      }
      if (backward) {
        middlegame -= WeakPawnPenalty;
        if (!(FileAbove[s] & allPawns)) middlegame -= WeakPawnOpenPenalty;
        endgame -= WeakPawnEndPenalty;
      }
    }
    if (doubled) {
      middlegame -= DoubledMiddlePenalty;
      endgame -= DoubledEndPenalty;
    }
    if (AdjacentFiles[s] & RankMask[r - 1] & WhitePawns) {
      middlegame += PhalanxBonus[r];
      endgame += PhalanxBonus[r];
    } else if (PawnAttacksBlack[s] & WhitePawns) {
      middlegame += DefendedPawnBonus;
      endgame += DefendedPawnBonus;
    }
    // A candidate has a free file and wins the fight for the first contested square on it.
    if (!passed && !(FileAbove[s] & BlackPawns)) {
      for (int u = s + 8; u < 48; u += 8) {
        if (allPawns & SquareMask[u]) break;
        const int attackers = PopCount(PawnAttacksWhite[u] & BlackPawns);
        if (attackers == 0) continue;
        if (PassedMaskWhite[u] & BlackPawns) break;
        if (PopCount(PawnAttacksBlack[u] & WhitePawns) >= attackers)
          candidates += CandidateBonus[r];
        break;
      }
    }
  }

  for (Bitboard pawns = BlackPawns; pawns; pawns = PopLowest(pawns)) {
    const int s = LowestSquare(pawns);
    const int f = FileNumber[s], r = 9 - RankNumber[s];  // rank seen from black
    middlegame -= PawnSquareTable[63 - s];
    endgame -= PawnSquareTable[63 - s];
    const bool doubled = PopCount(BlackPawns & FileMask[f - 1]) > 1;
    const bool passed = !(PassedMaskBlack[s] & WhitePawns);
    if (passed) {
      blackPassed |= FileBit[f];
    } else if (!(AdjacentFiles[s] & BlackPawns)) {
      middlegame += WeakPawnPenalty;
      if (!(FileBelow[s] & allPawns)) middlegame += WeakPawnOpenPenalty;
      endgame += WeakPawnEndPenalty;
    } else if (!(AdjacentAbove[s] & BlackPawns)) {
      bool backward = true;
      for (int t = s; t > 7; t -= 8) {
        const int u = t - 8;
        if (allPawns & SquareMask[u]) break;
        const int attackers = PopCount(PawnAttacksBlack[u] & WhitePawns);
        const int defenders = PopCount(PawnAttacksWhite[u] & BlackPawns);
        if (defenders < attackers) break;
        if (defenders > 0) {
          backward = false;
          break;
        }
      }
      if (backward) {
        middlegame += WeakPawnPenalty;
        if (!(FileBelow[s] & allPawns)) middlegame += WeakPawnOpenPenalty;
        endgame += BlackBackwardEndPenalty;  // 12, not white's 20: intended
      }
    }
    if (doubled) {
      middlegame += DoubledMiddlePenalty;
      endgame += DoubledEndPenalty;
    }
    if (AdjacentFiles[s] & RankMask[RankOf[s]] & BlackPawns) {
      middlegame -= PhalanxBonus[r];
      endgame -= PhalanxBonus[r];
    } else if (PawnAttacksWhite[s] & BlackPawns) {
      middlegame -= DefendedPawnBonus;
      endgame -= DefendedPawnBonus;
    }
    if (!passed && !(FileBelow[s] & WhitePawns)) {
      for (int u = s - 8; u > 15; u -= 8) {
        if (allPawns & SquareMask[u]) break;
        const int attackers = PopCount(PawnAttacksBlack[u] & WhitePawns);
        if (attackers == 0) continue;
        if (PassedMaskBlack[u] & WhitePawns) break;
        if (PopCount(PawnAttacksWhite[u] & BlackPawns) >= attackers)
          candidates -= CandidateBonus[r];
        break;
      }
    }
  }

  middlegame += candidates;
  endgame += candidates;

  // 0: an open centre; 2: the d- and e-pawns locked head-on in pairs; 1: anything between.
  const Bitboard centreFiles = FileMask[3] | FileMask[4];
  const int centrePawns = PopCount(allPawns & centreFiles);
  int centreType = 1;
  if (centrePawns < 2)
    centreType = 0;
  else if (centrePawns == 4 && (BlackPawns & centreFiles) == (WhitePawns & centreFiles) << 8)
    centreType = 2;

  const uint32_t info = uint32_t(whitePassed) | uint32_t(blackPassed) << InfoBlackShift |
                        uint32_t(centreType) << InfoCentreShift;
  return {0, middlegame, info, endgame};
}

// The value of the passed pawn of colour on s: in the endgame by the race to the queening
// square and the kings' distances to its stop square, in the middlegame by its rank alone;
// more when a pawn defends it, half when an enemy man stands on its stop square.
int PassedPawnValue(int colour, int side, int s, const PlyState& state) {
  const int enemy = colour ^ 1;
  const int stop = colour == White ? s + 8 : s - 8;
  const int rank = colour == White ? RankNumber[s] : 9 - RankNumber[s];
  const int ownKing = colour == White ? EvalWhiteKingSq : EvalBlackKingSq;
  const int enemyKing = colour == White ? EvalBlackKingSq : EvalWhiteKingSq;
  const int enemyUnits = colour == White ? state.BlackUnits : state.WhiteUnits;
  int base;
  if (EndgamePhase) {
    base = PassedEndBase;
    int v = PassedEndValue;
    if (enemyUnits == 0 && !KingCatchesPawn(colour, side, s, enemyKing)) v += UnstoppableBonus;
    if (!PawnPushUnsafe(s, colour)) v += SafePushBonus;
    // Knights are the worst defenders against a rook pawn.
    const Bitboard* enemyMen = Board.Men[enemy];
    const int f = FileNumber[s];
    if ((f == 1 || f == 8) && !(Board.RooksQueens[enemy] | enemyMen[Bishop]) && enemyMen[Knight])
      base += RookPawnAgainstKnightBonus;
    v -= OwnKingDistanceWeight * Distance[ownKing][stop];
    v += EnemyKingDistanceWeight * Distance[enemyKing][stop];
    if (v > 0) base += (v * PassedEndScale[rank] + 128) / 256;
  } else {
    base = PassedMiddleBonus[rank];
  }
  const Bitboard defenders = colour == White ? PawnAttacksBlack[s] : PawnAttacksWhite[s];
  if (defenders & Board.Men[colour][Pawn])
    base += EndgamePhase ? DefendedPassedEndBonus : DefendedPassedMiddleBonus;
  if (Board.Men[enemy][0] & SquareMask[stop]) base /= 2;  // blockaded
  return base;
}

}  // namespace

bool AllocatePawnHash(int64_t entries) {
  if (entries < 1) entries = 1;
  if (entries == PawnHashEntries && PawnHash) return true;
  if (entries > MaxPawnEntries) return false;
  auto* table = static_cast<PawnEntry*>(std::calloc(size_t(entries) + 1, sizeof(PawnEntry)));
  if (!table) return false;
  FreePawnHash();
  PawnHash = table;
  PawnHashEntries = entries;
  PawnHashMask = uint32_t(entries - 1);
  return true;
}

void ClearPawnHash() {
  if (!PawnHash) return;
  for (int64_t i = 0; i <= PawnHashEntries; i++) PawnHash[i].Key = PawnHash[i].Info = 0;
}

void FreePawnHash() {
  std::free(PawnHash);
  PawnHash = nullptr;
  PawnHashEntries = 0;
  PawnHashMask = 0;
}

PawnScores EvaluatePawns(int ply) {
  const uint32_t key = PlyStates[ply].PawnKey;
  PawnEntry* slot = PawnHash ? &PawnHash[key & PawnHashMask] : nullptr;
  PawnEntry entry;
  if (slot && slot->Key == key) {
    entry = *slot;
  } else {
    entry = ComputePawnEntry();
    entry.Key = key;
    if (slot) *slot = entry;
  }
  WhitePassedFiles = uint8_t(entry.Info);
  BlackPassedFiles = uint8_t(entry.Info >> InfoBlackShift);
  CentreType = int(uint8_t(entry.Info >> InfoCentreShift));
  return {entry.Middlegame, entry.Endgame};
}

void EvaluatePassedPawns(int side, int ply) {
  const PlyState& state = PlyStates[ply];
  // The most advanced pawn of each passed file. Two structures can share a 32-bit pawn key,
  // so a hit may name a file that holds no such pawn here: that file is passed over.
  for (unsigned files = WhitePassedFiles; files; files &= files - 1) {
    const Bitboard pawns = WhitePawns & FileMask[LowestBit32(files)];
    if (pawns) EvalScore += PassedPawnValue(White, side, HighestSquare(pawns), state);
  }
  for (unsigned files = BlackPassedFiles; files; files &= files - 1) {
    const Bitboard pawns = BlackPawns & FileMask[LowestBit32(files)];
    if (pawns) EvalScore -= PassedPawnValue(Black, side, LowestSquare(pawns), state);
  }
}

bool KingCatchesPawn(int colour, int side, int pawnSq, int kingSq) {
  // Counted from a single step even on the starting rank; the defender's move is a tempo.
  const int file = FileOf[pawnSq];
  if (colour == White) {
    const int moves = 8 - RankNumber[pawnSq] + (side == Black ? 1 : 0);
    return Distance[kingSq][56 + file] <= moves;
  }
  const int moves = RankNumber[pawnSq] - 1 + (side == White ? 1 : 0);
  return Distance[kingSq][file] <= moves;
}

bool PawnPushUnsafe(int s, int colour) {
  const int to = colour == White ? s + 8 : s - 8;
  if (AllPieces & SquareMask[to]) return true;
  return StaticExchange(colour, MakeMoveWord(s, to, Pawn)) < 0;
}

}  // namespace velmo
