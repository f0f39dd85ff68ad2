// Check evasions: king steps to unattacked squares, then (against a single checker) captures
// of the checker and interpositions by pieces that do not shield their king.
#include "movegen/escape.h"

#include <cassert>
#include <cstdlib>

#include "core/attacks.h"
#include "movegen/pawnshift.h"

namespace velmo {

// True when the piece on s is all that stands between its king and an enemy slider. It reads the
// current occupancy, so the king must be on the board: with the king lifted, a slider beyond it
// would be seen through its square.
bool ShieldsKing(int kingSide, int kingSquare, int s) {
  const int d = Direction[kingSquare][s];
  if (d == 0) return false;
  const int enemy = 1 - kingSide;
  Bitboard line, sliders;
  // The sign only tells which side of the king s is on; the size picks the line, and with it the
  // sliders that can move along it.
  switch (std::abs(d)) {
    case 1:
      line = FileAttacksOf(s), sliders = Board().RooksQueens[enemy];
      break;
    case 10:
      line = RankAttacksOf(s), sliders = Board().RooksQueens[enemy];
      break;
    case 9:
      line = DiagA8H1AttacksOf(s), sliders = Board().BishopsQueens[enemy];
      break;
    default:
      line = DiagA1H8AttacksOf(s), sliders = Board().BishopsQueens[enemy];
      break;
  }
  // Both must be in view from s: with the king on e1, a knight on e4 and an enemy rook on e8 this
  // holds, but another man on e2 or e6 makes it false.
  return (line & Board().Men[kingSide][King]) && (line & sliders);
}

namespace {

using namespace gen;

// The four occupancy boards must change together, as line attacks are looked up from them. Being
// an exclusive or, a second call with the same square restores them.
inline void ToggleOccupancy(int s) {
  AllPieces() ^= SquareMask[s];
  RotatedFiles() ^= RotMaskFiles[s];
  RotatedA1H8() ^= RotMaskA1H8[s];
  RotatedA8H1() ^= RotMaskA8H1[s];
}

// Queen, knight, rook, bishop: every promotion of an evasion, queen first.
inline int32_t* AllPromotions(int32_t* out, Move word) {
  // The word must come without a promotion piece, since the piece is merged in by OR.
  for (int promotion : {Queen, Knight, Rook, Bishop}) *out++ = word | Move(promotion) << 24;
  return out;
}

// Fills the same CaptureList row as GenerateCaptures, quiet moves included, so each overwrites the
// other's list for that ply. The row's count covers all moves; the return value covers captures
// only.
template <int Side>
int GenerateEvasionsT(int ply) {
  constexpr int Enemy = 1 - Side;
  const PlyState& state = PlyStates()[ply];
  const Bitboard* men = Board().Men[Side];
  const Bitboard enemies = Board().Men[Enemy][0];
  const int king = KingSquare(state, Side);
  int32_t* const row = CaptureList()[ply];
  int32_t* out = row + 1;
  int captures = 0;

  const Bitboard checkers = AttackersOf(king) & enemies;

  // King steps, with the king lifted so that squares behind it on a checking line count.
  ToggleOccupancy(king);
  for (Bitboard b = KingAttacks[king] & ~men[0]; b; b = PopLowest(b)) {
    const int to = LowestSquare(b);
    // With a rook on e8 checking a king on e2, e1 is refused because the king no longer hides it.
    // A defended enemy man is refused too.
    if (IsAttackedByT<Enemy>(to)) continue;
    if (enemies & SquareMask[to]) {
      *out++ = MakeMoveWord(king, to, King, TypeOn(Enemy, to)) | MoveCapture;
      captures++;
    } else {
      *out++ = MakeMoveWord(king, to, King);
    }
  }
  ToggleOccupancy(king);

  // Against two checkers no single capture or block is enough, so the king steps are the whole
  // list.
  if (PopCount(checkers) == 1) {
    const int checker = LowestSquare(checkers);
    const int checkerType = TypeOn(Enemy, checker);
    Bitboard targets = SquareMask[checker];
    // Only a sliding check can be blocked; against a knight or pawn the checker's own square is
    // the one target.
    if (checkerType >= Bishop && checkerType <= Queen) targets |= Between[king][checker];

    for (int type = Knight; type <= Queen; type++) {
      for (Bitboard pieces = men[type]; pieces; pieces = PopLowest(pieces)) {
        const int from = LowestSquare(pieces);
        // Skipping the piece altogether loses no evasion: moving along its own line, it can
        // neither take the checker nor block a check that comes along another.
        if (ShieldsKing(Side, king, from)) continue;
        const Bitboard attacks = PieceAttacksOf(type, from);
        for (Bitboard b = attacks & targets; b; b = PopLowest(b)) {
          const int to = LowestSquare(b);
          if (enemies & SquareMask[to]) {
            *out++ = MakeMoveWord(from, to, type, TypeOn(Enemy, to)) | MoveCapture;
            captures++;
          } else {
            *out++ = MakeMoveWord(from, to, type);
          }
        }
      }
    }

    // Pawn captures of the checker; en passant when the checker is the pawn that just made a
    // double step.
    Bitboard pawnTargets = enemies;
    if (state.EpSquare != 0) pawnTargets |= SquareMask[state.EpSquare];
    pawnTargets &= targets;
    // Taking en passant lands beside the checker, not on it, so the square is added when the
    // double-stepped pawn is the checker: for White to move with e6 as the square, that pawn is on
    // e5.
    if (state.EpSquare != 0) {
      const int doubleStepped = state.EpSquare - StepForward<Side>;
      if ((Board().Men[Enemy][Pawn] & SquareMask[doubleStepped]) &&
          (pawnTargets & SquareMask[doubleStepped]))
        pawnTargets |= SquareMask[state.EpSquare];
    }
    for (int direction = 0; direction < 2; direction++) {
      const int step = direction == 0 ? StepTowardsA<Side> : StepTowardsH<Side>;
      const Bitboard destinations =
          (direction == 0 ? CapturesTowardsA<Side>(men[Pawn]) : CapturesTowardsH<Side>(men[Pawn])) &
          pawnTargets;
      for (Bitboard b = destinations; b; b = PopLowest(b)) {
        const int to = LowestSquare(b), from = to - step;
        if (ShieldsKing(Side, king, from)) continue;
        // Counted once for each pawn and destination, even where a capturing promotion writes four
        // words.
        captures++;
        if (!(AllPieces() & SquareMask[to]))
          *out++ = MakeMoveWord(from, to, Pawn) | MoveCapture | MoveEnPassant;
        else if (LastRank<Side> & SquareMask[to])
          out = AllPromotions(
              out, MakeMoveWord(from, to, Pawn, TypeOn(Enemy, to)) | MoveCapture | MovePromotion);
        else
          *out++ = MakeMoveWord(from, to, Pawn, TypeOn(Enemy, to)) | MoveCapture;
      }
    }

    // Pawn steps onto the line between checker and king.
    const Bitboard empty = ~AllPieces();
    // Kept before masking with targets, because a double step may pass over a square that is no
    // target itself.
    const Bitboard singles = Forward<Side>(men[Pawn]) & empty;
    for (Bitboard b = singles & targets; b; b = PopLowest(b)) {
      const int to = LowestSquare(b), from = to - StepForward<Side>;
      if (ShieldsKing(Side, king, from)) continue;
      const Move word = MakeMoveWord(from, to, Pawn);
      if (LastRank<Side> & SquareMask[to])
        out = AllPromotions(out, word | MovePromotion);
      else
        *out++ = word;
    }
    // A single step that reached the third rank goes on one more: e2 to e4 needs e3 empty and e4
    // both empty and a target. The checker's square is a target too, but being occupied it drops
    // out.
    for (Bitboard b = Forward<Side>(singles & ThirdRank<Side>) & targets & empty; b;
         b = PopLowest(b)) {
      const int to = LowestSquare(b), from = to - 2 * StepForward<Side>;
      if (ShieldsKing(Side, king, from)) continue;
      *out++ = MakeMoveWord(from, to, Pawn);
    }
  }

  row[0] = static_cast<int32_t>(out - row - 1);
  assert(row[0] <= MaxMovesInRow);
  return captures;
}

}  // namespace

int GenerateEvasions(int side, int ply) {
  return side == White ? GenerateEvasionsT<White>(ply) : GenerateEvasionsT<Black>(ply);
}

}  // namespace velmo
