// Pawn structure: the skeleton's scores with the pawn hash that caches them per pawn key, and
// the passed pawns with the rule of the square and the safety of their next step.
#include "eval/pawnev.h"

#include <cstdlib>
#include <cstring>

#include "core/bitboards.h"
#include "core/init.h"
#include "core/platform.h"
#include "eval/eval.h"
#include "eval/sides.h"
#include "search/see.h"

namespace velmo {

thread_local constinit PawnEntry* PawnHash = nullptr;
thread_local constinit int64_t PawnHashEntries = 0;
thread_local constinit uint32_t PawnHashMask = 0;

namespace {

using namespace sides;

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
constexpr int BlackBackwardEndPenalty = 12;  // a black backward pawn, endgame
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

// Side's pawn on s, no neighbour behind it, is backward unless it can walk to a square a
// neighbour defends before an enemy pawn, a blocker or a lost fight on the way stops it.
template <int Side>
bool IsBackward(int s, Bitboard own, Bitboard enemy, Bitboard allPawns) {
  constexpr int Enemy = 1 - Side;
  for (int t = s; BeforeRank<Side>(t, 8); t += StepForward<Side>) {
    const int u = t + StepForward<Side>;
    if (allPawns & SquareMask[u]) return true;
    const int attackers = PopCount(PawnAttacks<Side>[u] & enemy);
    const int defenders = PopCount(PawnAttacks<Enemy>[u] & own);
    if (defenders < attackers) return true;
    if (defenders > 0) return false;
  }
  return true;
}

// Adds the skeleton terms of side's pawns to the white-minus-black scores and returns the
// files of its passed pawns.
template <int Side>
uint8_t AddPawnTerms(int& middlegame, int& endgame) {
  constexpr int Enemy = 1 - Side;
  // A black backward pawn costs less in the endgame than a white one: intended.
  constexpr int BackwardEndPenalty = Side == White ? WeakPawnEndPenalty : BlackBackwardEndPenalty;
  const Bitboard own = Board().Men[Side][Pawn], enemy = Board().Men[Enemy][Pawn];
  const Bitboard allPawns = WhitePawns() | BlackPawns();
  uint8_t passedFiles = 0;

  for (Bitboard pawns = own; pawns; pawns = PopLowest(pawns)) {
    const int s = LowestSquare(pawns);
    const int f = FileNumber[s], r = RankNumberOf<Side>(s);
    middlegame += Sign<Side> * PawnSquareTable[Mirror<Side>(s)];
    endgame += Sign<Side> * PawnSquareTable[Mirror<Side>(s)];
    const bool doubled = PopCount(own & FileMask[f - 1]) > 1;
    const bool passed = !(PassedMask<Side>[s] & enemy);
    int weakEndPenalty = 0;  // isolated or backward: the endgame penalty, else 0
    if (passed)
      passedFiles |= FileBit[f];
    else if (!(AdjacentFiles[s] & own))
      weakEndPenalty = WeakPawnEndPenalty;  // isolated
    else if (!(AdjacentBehind<Side>[s] & own) && IsBackward<Side>(s, own, enemy, allPawns))
      weakEndPenalty = BackwardEndPenalty;
    if (weakEndPenalty) {
      middlegame -= Sign<Side> * WeakPawnPenalty;
      if (!(FileAhead<Side>[s] & allPawns)) middlegame -= Sign<Side> * WeakPawnOpenPenalty;
      endgame -= Sign<Side> * weakEndPenalty;
    }
    if (doubled) {
      middlegame -= Sign<Side> * DoubledMiddlePenalty;
      endgame -= Sign<Side> * DoubledEndPenalty;
    }
    if (AdjacentFiles[s] & RankMask[RankOf[s]] & own) {
      middlegame += Sign<Side> * PhalanxBonus[r];
      endgame += Sign<Side> * PhalanxBonus[r];
    } else if (PawnAttacks<Enemy>[s] & own) {
      middlegame += Sign<Side> * DefendedPawnBonus;
      endgame += Sign<Side> * DefendedPawnBonus;
    }
    // A candidate has a free file and wins the fight for the first contested square on it.
    if (!passed && !(FileAhead<Side>[s] & enemy)) {
      for (int u = s + StepForward<Side>; BeforeRank<Side>(u, 7); u += StepForward<Side>) {
        if (allPawns & SquareMask[u]) break;
        const int attackers = PopCount(PawnAttacks<Side>[u] & enemy);
        if (attackers == 0) continue;
        if (PassedMask<Side>[u] & enemy) break;
        if (PopCount(PawnAttacks<Enemy>[u] & own) >= attackers) {
          middlegame += Sign<Side> * CandidateBonus[r];
          endgame += Sign<Side> * CandidateBonus[r];
        }
        break;
      }
    }
  }
  return passedFiles;
}

// The skeleton from scratch: the scores, the passed files and the centre type, key unset.
PawnEntry ComputePawnEntry() {
  const Bitboard allPawns = WhitePawns() | BlackPawns();
  int middlegame = 0, endgame = 0;
  const uint8_t whitePassed = AddPawnTerms<White>(middlegame, endgame);
  const uint8_t blackPassed = AddPawnTerms<Black>(middlegame, endgame);

  // 0: an open centre; 2: the d- and e-pawns locked head-on in pairs; 1: anything between.
  const Bitboard centreFiles = FileMask[3] | FileMask[4];
  const int centrePawns = PopCount(allPawns & centreFiles);
  int centreType = 1;
  if (centrePawns < 2)
    centreType = 0;
  else if (centrePawns == 4 && (BlackPawns() & centreFiles) == (WhitePawns() & centreFiles) << 8)
    centreType = 2;

  const uint32_t info = uint32_t(whitePassed) | uint32_t(blackPassed) << InfoBlackShift |
                        uint32_t(centreType) << InfoCentreShift;
  return {0, middlegame, info, endgame};
}

template <int Side>
bool KingCatches(int toMove, int pawnSq, int kingSq) {
  // Counted from a single step even on the starting rank; the defender's move is a tempo.
  const int moves = 8 - RankNumberOf<Side>(pawnSq) + (toMove != Side ? 1 : 0);
  return Distance[kingSq][QueeningSquare<Side>(pawnSq)] <= moves;
}

// The value of side's passed pawn on s: in the endgame by the race to the queening square
// and the kings' distances to its stop square, in the middlegame by its rank alone; more when
// a pawn defends it, half when an enemy man stands on its stop square. toMove is the side to
// move.
template <int Side>
int PassedPawnValue(int toMove, int s, const PlyState& state) {
  constexpr int Enemy = 1 - Side;
  const int stop = s + StepForward<Side>;
  const int rank = RankNumberOf<Side>(s);
  const int ownKing = EvalKingSq[Side], enemyKing = EvalKingSq[Enemy];
  int base;
  if (EndgamePhase) {
    base = PassedEndBase;
    int v = PassedEndValue;
    if (UnitsOf<Enemy>(state) == 0 && !KingCatches<Side>(toMove, s, enemyKing))
      v += UnstoppableBonus;
    if (!PawnPushUnsafe(s, Side)) v += SafePushBonus;
    // Knights are the worst defenders against a rook pawn.
    const Bitboard* enemyMen = Board().Men[Enemy];
    const int f = FileNumber[s];
    if ((f == 1 || f == 8) && !(Board().RooksQueens[Enemy] | enemyMen[Bishop]) && enemyMen[Knight])
      base += RookPawnAgainstKnightBonus;
    v -= OwnKingDistanceWeight * Distance[ownKing][stop];
    v += EnemyKingDistanceWeight * Distance[enemyKing][stop];
    if (v > 0) base += (v * PassedEndScale[rank] + 128) / 256;
  } else {
    base = PassedMiddleBonus[rank];
  }
  if (PawnAttacks<Enemy>[s] & Board().Men[Side][Pawn])
    base += EndgamePhase ? DefendedPassedEndBonus : DefendedPassedMiddleBonus;
  if (Board().Men[Enemy][0] & SquareMask[stop]) base /= 2;  // blockaded
  return base;
}

// Adds side's passed pawns: the most advanced pawn of each passed file. Two structures can
// share a 32-bit pawn key, so a hit may name a file that holds no such pawn here: that file
// is passed over.
template <int Side>
void AddPassedPawns(int toMove, const PlyState& state) {
  for (unsigned files = PassedFiles[Side]; files; files &= files - 1) {
    const Bitboard pawns = Board().Men[Side][Pawn] & FileMask[LowestBit32(files)];
    if (pawns)
      EvalScore += Sign<Side> * PassedPawnValue<Side>(toMove, Foremost<Side>(pawns), state);
  }
}

}  // namespace

bool AllocatePawnHash(int64_t entries) {
  if (entries < 1) entries = 1;
  if (entries == PawnHashEntries && PawnHash) return true;
  size_t bytes = 0;  // with the one record past the mask
  if (entries > MaxPawnEntries || !platform::ArrayBytes(entries + 1, sizeof(PawnEntry), bytes))
    return false;
  auto* table = static_cast<PawnEntry*>(platform::AllocateTable(bytes));
  if (!table) return false;
  FreePawnHash();
  PawnHash = table;
  PawnHashEntries = entries;
  PawnHashMask = uint32_t(entries - 1);
  return true;
}

bool ReallocatePawnHash(int64_t entries) {
  if (entries < 1) entries = 1;
  if (entries != PawnHashEntries || !PawnHash) return AllocatePawnHash(entries);
  std::memset(PawnHash, 0, sizeof(PawnEntry) * size_t(PawnHashEntries + 1));
  return true;
}

void ClearPawnHash() {
  if (!PawnHash) return;
  for (int64_t i = 0; i <= PawnHashEntries; i++) PawnHash[i].Key = PawnHash[i].Info = 0;
}

void FreePawnHash() {
  platform::FreeTable(PawnHash, sizeof(PawnEntry) * size_t(PawnHashEntries + 1));
  PawnHash = nullptr;
  PawnHashEntries = 0;
  PawnHashMask = 0;
}

PawnScores EvaluatePawns(int ply) {
  const uint32_t key = PlyStates()[ply].PawnKey;
  PawnEntry* slot = PawnHash ? &PawnHash[key & PawnHashMask] : nullptr;
  PawnEntry entry;
  if (slot && slot->Key == key) {
    entry = *slot;
  } else {
    entry = ComputePawnEntry();
    entry.Key = key;
    if (slot) *slot = entry;
  }
  PassedFiles[White] = uint8_t(entry.Info);
  PassedFiles[Black] = uint8_t(entry.Info >> InfoBlackShift);
  CentreType = int(uint8_t(entry.Info >> InfoCentreShift));
  return {entry.Middlegame, entry.Endgame};
}

void EvaluatePassedPawns(int side, int ply) {
  const PlyState& state = PlyStates()[ply];
  AddPassedPawns<White>(side, state);
  AddPassedPawns<Black>(side, state);
}

bool KingCatchesPawn(int colour, int side, int pawnSq, int kingSq) {
  return colour == White ? KingCatches<White>(side, pawnSq, kingSq)
                         : KingCatches<Black>(side, pawnSq, kingSq);
}

bool PawnPushUnsafe(int s, int colour) {
  const int to = s + StepForwardOf(colour);
  if (AllPieces() & SquareMask[to]) return true;
  return StaticExchange(colour, MakeMoveWord(s, to, Pawn)) < 0;
}

}  // namespace velmo
