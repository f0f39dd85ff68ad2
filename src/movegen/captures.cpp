// The capture generator: piece captures by kind, then queen promotions by push, then pawn
// captures towards the a-file and towards the h-file (en passant among them).
#include "movegen/captures.h"

#include <cassert>

#include "core/attacks.h"
#include "movegen/pawnshift.h"

namespace velmo {

namespace {

using namespace gen;

// Returns the place after the last word written, so the calls in GenerateCapturesT chain into one
// list; with nothing to capture, out comes back unchanged.
template <int Side>
inline int32_t* PieceCaptures(int32_t* out, int type, Bitboard pieces, Bitboard targets) {
  constexpr int Enemy = 1 - Side;
  for (; pieces; pieces = PopLowest(pieces)) {
    const int from = LowestSquare(pieces);
    const Bitboard attacks = PieceAttacksOf(type, from);
    for (Bitboard b = attacks & targets; b; b = PopLowest(b)) {
      const int to = LowestSquare(b);
      *out++ = MakeMoveWord(from, to, type, TypeOn(Enemy, to)) | MoveCapture;
    }
  }
  return out;
}

// Destinations are already shifted one way, so each has exactly one origin, found by subtracting
// step.
template <int Side>
inline int32_t* PawnCaptures(int32_t* out, Bitboard destinations, int step) {
  constexpr int Enemy = 1 - Side;
  for (Bitboard b = destinations; b; b = PopLowest(b)) {
    const int to = LowestSquare(b), from = to - step;
    // The caller's mask leaves only enemy men and the en passant square, so an empty destination
    // must be en passant. A capture on the last rank is written once, with a queen; other
    // promotions are not produced here.
    if (LastRank<Side> & SquareMask[to])
      *out++ = MakeMoveWord(from, to, Pawn, TypeOn(Enemy, to), Queen) | MoveCapture | MovePromotion;
    else if (!(AllPieces() & SquareMask[to]))
      *out++ = MakeMoveWord(from, to, Pawn, Pawn) | MoveCapture | MoveEnPassant;
    else
      *out++ = MakeMoveWord(from, to, Pawn, TypeOn(Enemy, to)) | MoveCapture;
  }
  return out;
}

template <int Side>
void GenerateCapturesT(int ply) {
  constexpr int Enemy = 1 - Side;
  const PlyState& state = PlyStates()[ply];
  const Bitboard* men = Board().Men[Side];
  const Bitboard targets = Board().Men[Enemy][0];
  int32_t* const row = CaptureList()[ply];
  int32_t* out = row + 1;

  out = PieceCaptures<Side>(out, Knight, men[Knight], targets);
  out = PieceCaptures<Side>(out, Bishop, men[Bishop], targets);
  out = PieceCaptures<Side>(out, Rook, men[Rook], targets);
  out = PieceCaptures<Side>(out, Queen, men[Queen], targets);
  out = PieceCaptures<Side>(out, King, SquareMask[KingSquare(state, Side)], targets);

  // Pushes need an empty square: a white pawn on a7 gives a8 with a queen when a8 is free, and
  // nothing when it is blocked.
  for (Bitboard b = Forward<Side>(men[Pawn] & SeventhRank<Side>) & ~AllPieces(); b;
       b = PopLowest(b)) {
    const int to = LowestSquare(b);
    *out++ = MakeMoveWord(to - StepForward<Side>, to, Pawn, 0, Queen) | MovePromotion;
  }

  // A separate mask, so that only pawns can take on the en passant square; for pieces it is just
  // empty.
  Bitboard pawnTargets = targets;
  if (state.EpSquare != 0) pawnTargets |= SquareMask[state.EpSquare];
  out =
      PawnCaptures<Side>(out, CapturesTowardsA<Side>(men[Pawn]) & pawnTargets, StepTowardsA<Side>);
  out =
      PawnCaptures<Side>(out, CapturesTowardsH<Side>(men[Pawn]) & pawnTargets, StepTowardsH<Side>);

  // The count cell is not counted: after three moves out is row + 4, which gives 3.
  row[0] = static_cast<int32_t>(out - row - 1);
  assert(row[0] <= MaxMovesInRow);
}

}  // namespace

void GenerateCaptures(int side, int ply) {
  side == White ? GenerateCapturesT<White>(ply) : GenerateCapturesT<Black>(ply);
}

}  // namespace velmo
