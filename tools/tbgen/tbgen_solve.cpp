// Retrograde analysis of one ending. Every position is first looked at once, forwards, with
// the engine's own generators: checkmates, stalemates, and what its captures and promotions
// lead to in the smaller endings. Then the results spread backwards, one ply at a time: a
// position one move from a lost position is won, and a position all of whose moves lead to
// won positions is lost, as late as its longest defence allows.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/attacks.h"
#include "core/bitboards.h"
#include "core/init.h"
#include "core/make.h"
#include "movegen/captures.h"
#include "movegen/genmoves.h"
#include "movegen/legal.h"
#include "tbgen.h"

namespace velmo::tbgen {

namespace {

inline bool IsWin(uint8_t level) { return level < Invalid && (level & 1); }
inline bool IsLoss(uint8_t level) { return level < Invalid && !(level & 1); }

// Per position and side to move, while the ending is solved:
//  Count: moves inside the ending not yet known to lose, plus one that never goes away when a
//         capture or promotion draws or wins (the position can then never be lost);
//  ExitLoss: the longest loss a capture or promotion leads to (0: none);
//  ExitWin: the quickest win a capture or promotion leads to (0: none);
//  EpMove: the side has a double step that an en passant capture answers.
struct Scratch {
  Ending* ending;
  uint8_t* count[2];
  uint8_t* exitLoss[2];
  uint8_t* exitWin[2];
  uint8_t* epMove[2];
};

[[noreturn]] void Fail(const Ending& ending, const char* what) {
  std::fprintf(stderr, "\nvelmo-tbgen: %s: %s\n", ending.Name.c_str(), what);
  std::_Exit(1);
}

void ExamineRange(int64_t first, int64_t last, void* context) {
  Scratch& scratch = *static_cast<Scratch*>(context);
  const Ending& ending = *scratch.ending;
  int squares[4];
  for (int64_t index = first; index < last; index++) {
    DecodeIndex(ending, index, squares);
    const bool possible = PlacementPossible(ending, squares);
    for (int side = White; side <= Black; side++) {
      uint8_t& level = ending.Level[side][index];
      if (!possible) {
        level = Invalid;
        continue;
      }
      PlaceOnBoard(ending, squares, side);
      if (IsAttackedBy(side, side == White ? squares[1] : squares[0])) {
        level = Invalid;
        continue;
      }
      int legal = 0, inside = 0;
      uint8_t quickestWin = 0, longestLoss = 0;
      bool drawOut = false, epMove = false;
      ForEachLegalMove(side, 1, [&](Move move) {
        legal++;
        if (move & (MoveCapture | MovePromotion | MoveEnPassant)) {
          const uint8_t child = LevelOfBoard(1 - side);
          if (child == Draw)
            drawOut = true;
          else if (child == Invalid)
            Fail(ending, "a capture leads to an impossible position");
          else if (IsLoss(child))
            quickestWin = quickestWin ? std::min<uint8_t>(quickestWin, child + 1) : child + 1;
          else
            longestLoss = std::max<uint8_t>(longestLoss, child + 1);
        } else {
          inside++;
          const int from = MoveFrom(move), to = MoveTo(move);
          if (MovingType(move) == Pawn && (to - from == 16 || from - to == 16) &&
              EnPassantThreat(side, to))
            epMove = true;
        }
      });
      if (legal == 0) {
        level = PlyStates()[1].InCheck ? 0 : Draw;
        scratch.count[side][index] = 1;  // a stalemate is never lost
        continue;
      }
      level = Draw;  // not known yet
      scratch.count[side][index] = uint8_t(inside + (drawOut || quickestWin ? 1 : 0));
      scratch.exitLoss[side][index] = longestLoss;
      scratch.exitWin[side][index] = quickestWin;
      scratch.epMove[side][index] = epMove;
    }
  }
}

inline uint32_t Entry(int side, int64_t index) { return uint32_t(index) | uint32_t(side) << 31; }

inline void MoveMan(int side, int type, int from, int to) {
  const Bitboard both = SquareMask[from] | SquareMask[to];
  Board().Men[side][type] ^= both;
  Board().Men[side][0] ^= both;
  AllPieces() ^= both;
  if (type == Bishop || type == Queen) Board().BishopsQueens[side] ^= both;
  if (type == Rook || type == Queen) Board().RooksQueens[side] ^= both;
  RotatedFiles() ^= RotMaskFiles[from] | RotMaskFiles[to];
  RotatedA1H8() ^= RotMaskA1H8[from] | RotMaskA1H8[to];
  RotatedA8H1() ^= RotMaskA8H1[from] | RotMaskA8H1[to];
}

class Solver {
 public:
  explicit Solver(Scratch& scratch) : scratch_(scratch), ending_(*scratch.ending) {
    buckets_.resize(MaxLevel + 2);
    tentative_.resize(MaxLevel + 2);
    events_.resize(MaxLevel + 2);
    if (ending_.HasPawn)
      for (int side = White; side <= Black; side++) epLevel_[side].assign(ending_.Size, 0);
  }

  void Run() {
    Seed();
    for (int level = 0; level <= MaxLevel; level++) {
      for (size_t i = 0; i < buckets_[level].size(); i++) Spread(buckets_[level][i], level);
      for (uint32_t entry : tentative_[level]) {
        uint8_t& known = ending_.Level[entry >> 31][entry & 0x7fffffff];
        if (known != Draw) continue;
        known = uint8_t(level);
        Spread(entry, level);
      }
      for (uint32_t entry : events_[level]) EnPassantEvent(entry, level);
      std::vector<uint32_t>().swap(buckets_[level]);
      std::vector<uint32_t>().swap(tentative_[level]);
      std::vector<uint32_t>().swap(events_[level]);
      ProgressUpdate(double(level) / 100);
    }
  }

 private:
  // Checkmates, positions decided by their captures and promotions alone, and the en passant
  // answers, from the forward look.
  void Seed() {
    for (int side = White; side <= Black; side++)
      for (int64_t index = 0; index < ending_.Size; index++) {
        const uint8_t level = ending_.Level[side][index];
        if (level == 0) {
          buckets_[0].push_back(Entry(side, index));
          continue;
        }
        if (level != Draw) continue;
        if (scratch_.exitWin[side][index])
          tentative_[scratch_.exitWin[side][index]].push_back(Entry(side, index));
        else if (scratch_.count[side][index] == 0)
          Resolve(side, index, scratch_.exitLoss[side][index]);
        if (scratch_.epMove[side][index]) SeedEnPassant(side, index);
      }
  }

  // The double step of the side to move that an en passant capture answers, made on the
  // engine's board: the capture's result in the smaller ending fixes the ply at which the
  // step is known to lose, whatever the position after it without the capture holds.
  void SeedEnPassant(int side, int64_t index) {
    int squares[4];
    DecodeIndex(ending_, index, squares);
    PlaceOnBoard(ending_, squares, side);
    GenerateQuiets(side, 1);
    for (int i = 1; i <= QuietList()[1][0]; i++) {
      const Move step = Move(QuietList()[1][i]);
      const int from = MoveFrom(step), to = MoveTo(step);
      if (MovingType(step) != Pawn || (to - from != 16 && from - to != 16)) continue;
      if (MakeMove(side, step, 1) && EnPassantThreat(side, to)) {
        GenerateCaptures(1 - side, 2);
        for (int j = 1; j <= CaptureList()[2][0]; j++) {
          const Move capture = Move(CaptureList()[2][j]);
          if (!(capture & MoveEnPassant)) continue;
          if (MakeMove(1 - side, capture, 2)) {
            const uint8_t after = LevelOfBoard(side);
            if (IsLoss(after)) {
              const int level = after + 1;  // the capturer's win, seen after the step
              epLevel_[side][index] = uint8_t(level);
              events_[level].push_back(Entry(side, index));
            }
          }
          UnmakeMove(1 - side, capture);
        }
      }
      UnmakeMove(side, step);
    }
  }

  void Resolve(int side, int64_t index, int level) {
    if (level > MaxLevel) Fail(ending_, "a mate is too long for the tables");
    ending_.Level[side][index] = uint8_t(level);
    buckets_[level].push_back(Entry(side, index));
  }

  // One more move of this position is known to lose (the position after it is won for the
  // other side at the given ply).
  void Refute(int side, int64_t index, int level) {
    uint8_t& count = scratch_.count[side][index];
    if (count == 0) Fail(ending_, "a move was counted twice");
    if (--count == 0)
      Resolve(side, index, std::max(level + 1, int(scratch_.exitLoss[side][index])));
  }

  // Hands the value of the position (side to move) on to every position one move before it.
  void Spread(uint32_t entry, int level) {
    const int side = int(entry >> 31);
    const int64_t index = entry & 0x7fffffff;
    int squares[4];
    DecodeIndex(ending_, index, squares);
    PlaceOnBoard(ending_, squares, side);
    const int mover = 1 - side;
    const int king = side == White ? squares[0] : squares[1];
    for (int man = 0; man < ending_.ManCount; man++) {
      if (ending_.Men[man].Side != mover) continue;
      const int type = ending_.Men[man].Type, at = squares[man];
      // The squares the man can have come from without a capture.
      Bitboard origins;
      Bitboard doubleStep = 0;
      if (type == Pawn) {
        const int back = mover == White ? -8 : 8;
        const int rank = at >> 3;
        const int relativeRank = mover == White ? rank : 7 - rank;
        origins = 0;
        if (relativeRank >= 2 && !(AllPieces() & SquareMask[at + back])) {
          origins |= SquareMask[at + back];
          if (relativeRank == 3 && !(AllPieces() & SquareMask[at + 2 * back])) {
            origins |= SquareMask[at + 2 * back];
            doubleStep = SquareMask[at + 2 * back];
          }
        }
      } else {
        origins = PieceAttacksOf(type, at) & ~AllPieces();
      }
      const bool answered = doubleStep && EnPassantThreat(mover, at);
      for (; origins; origins = PopLowest(origins)) {
        const int from = LowestSquare(origins);
        MoveMan(mover, type, at, from);
        const bool legal = !IsAttackedBy(mover, king);
        MoveMan(mover, type, from, at);
        if (!legal) continue;
        int before[4];
        std::copy(squares, squares + ending_.ManCount, before);
        before[man] = from;
        const int64_t previous = CanonicalIndex(ending_, before);
        if (ending_.Level[mover][previous] != Draw) continue;
        const bool epMove = answered && (doubleStep & SquareMask[from]);
        if (IsLoss(uint8_t(level))) {
          // The mover wins by this move, unless an en passant capture answers it.
          if (!epMove) Resolve(mover, previous, level + 1);
        } else {
          const uint8_t epLevel = epMove ? epLevel_[mover][previous] : 0;
          if (epLevel != 0 && epLevel <= level) continue;  // the capture refuted it sooner
          Refute(mover, previous, level);
        }
      }
    }
  }

  // The en passant capture refutes a double step at this ply, unless the position after the
  // step was already known to be won for the capturer sooner.
  void EnPassantEvent(uint32_t entry, int level) {
    const int side = int(entry >> 31);
    const int64_t index = entry & 0x7fffffff;
    if (ending_.Level[side][index] != Draw) return;
    int squares[4];
    DecodeIndex(ending_, index, squares);
    for (int man = 2; man < ending_.ManCount; man++) {
      if (ending_.Men[man].Side != side || ending_.Men[man].Type != Pawn) continue;
      const int relativeRank = side == White ? squares[man] >> 3 : 7 - (squares[man] >> 3);
      if (relativeRank != 1) continue;
      int after[4];
      std::copy(squares, squares + ending_.ManCount, after);
      after[man] += side == White ? 16 : -16;
      const uint8_t known = ending_.Level[1 - side][CanonicalIndex(ending_, after)];
      if (IsWin(known) && known < level) return;
      Refute(side, index, level);
      return;
    }
    Fail(ending_, "an en passant answer without its double step");
  }

  Scratch& scratch_;
  Ending& ending_;
  std::vector<std::vector<uint32_t>> buckets_, tentative_, events_;
  std::vector<uint8_t> epLevel_[2];
};

}  // namespace

void SolveEnding(Ending& ending) {
  const size_t size = size_t(ending.Size);
  Scratch scratch{&ending, {}, {}, {}, {}};
  for (int side = White; side <= Black; side++) {
    ending.Level[side] = SharedBytes(size);
    scratch.count[side] = SharedBytes(size);
    scratch.exitLoss[side] = SharedBytes(size);
    scratch.exitWin[side] = SharedBytes(size);
    scratch.epMove[side] = SharedBytes(size);
  }
  ParallelRanges(ending.Size, ExamineRange, &scratch, ending.Name + " look");
  ProgressDone("positions examined");

  ProgressStart(ending.Name + " solve");
  Solver solver(scratch);
  solver.Run();

  int64_t wins = 0, losses = 0, draws = 0;
  int longest = 0;
  for (int side = White; side <= Black; side++) {
    for (int64_t index = 0; index < ending.Size; index++) {
      const uint8_t level = ending.Level[side][index];
      if (IsWin(level)) {
        wins++;
        longest = std::max(longest, (level + 1) / 2);
      } else if (IsLoss(level)) {
        losses++;
      } else if (level == Draw) {
        draws++;
      }
    }
    FreeShared(scratch.count[side], size);
    FreeShared(scratch.exitLoss[side], size);
    FreeShared(scratch.exitWin[side], size);
    FreeShared(scratch.epMove[side], size);
  }
  ending.LongestWin = longest;
  ending.Solved = true;
  char summary[160];
  std::snprintf(summary, sizeof summary, "%lld won, %lld lost, %lld drawn; longest mate %d",
                (long long)wins, (long long)losses, (long long)draws, longest);
  ProgressDone(summary);
}

}  // namespace velmo::tbgen
