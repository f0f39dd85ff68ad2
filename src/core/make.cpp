// Make and unmake: the rare paths kept out of the inline common one (castlings, promotions,
// en passant), the runtime-side entry points, the null move and the board checker's
// bookkeeping of debug builds.
#include "core/make.h"

#include "core/verify.h"

namespace velmo {

namespace make_detail {

template <int Side>
uint64_t MakeRarePawnMove(Move move, int from, int to, PlyState& next) {
  constexpr int Enemy = 1 - Side;
  constexpr int Sign = Side == White ? 1 : -1;
  Board().Men[Side][Pawn] ^= SquareMask[from];
  uint64_t key = PieceKey(Side, Pawn, from);
  next.PawnKey ^= PawnKeyOf(Side, from);
  if ((move & (MoveCapture | MoveEnPassant)) == (MoveCapture | MoveEnPassant)) {
    const int victim = ToggleEnPassantVictim<Side>(to);
    key ^= PieceKey(Enemy, Pawn, victim);
    next.PawnKey ^= PawnKeyOf(Enemy, victim);
    next.Material += Sign * MaterialValue[Pawn];
  }
  if (move & MovePromotion) {
    const int promotion = PromotionType(move);
    next.Material -= Sign * MaterialValue[Pawn];
    if (promotion >= Knight && promotion <= Queen) {
      TogglePiece<Side>(promotion, SquareMask[to]);
      key ^= PieceKey(Side, promotion, to);
      next.Material += Sign * MaterialValue[promotion];
      (Side == White ? next.WhiteUnits : next.BlackUnits) += UnitValue[promotion];
    }
  } else {  // a pawn move with the en passant flag: one step forward diagonally
    Board().Men[Side][Pawn] ^= SquareMask[to];
    key ^= PieceKey(Side, Pawn, to);
    next.PawnKey ^= PawnKeyOf(Side, to);
  }
  return key;
}

namespace {

// The rook of side's castling whose king goes from from to to, and the king where it starts
// on its end square (the common path toggled its square once, as if it left it), each square
// toggled on every board: which both makes and takes back those parts of the castling.
// Returns the castling.
template <int Side>
const CastlingRule& ToggleCastlingRook(int from, int to) {
  const CastlingRule& rule = CastlingEndingOn(Side, to);
  if (from == to) {
    Board().Men[Side][King] ^= SquareMask[to];
    Board().Men[Side][0] ^= SquareMask[to];
    AllPieces() ^= SquareMask[to];
    ToggleRotated(to);
  }
  const Bitboard rookSquares = SquareMask[rule.RookFrom] ^ SquareMask[rule.RookTo];
  TogglePiece<Side>(Rook, rookSquares);
  Board().Men[Side][0] ^= rookSquares;
  AllPieces() ^= rookSquares;
  ToggleRotated(rule.RookFrom);
  ToggleRotated(rule.RookTo);
  return rule;
}

}  // namespace

template <int Side>
uint64_t MakeCastlingRook(int from, int to) {
  const CastlingRule& rule = ToggleCastlingRook<Side>(from, to);
  return PieceKey(Side, Rook, rule.RookFrom) ^ PieceKey(Side, Rook, rule.RookTo);
}

template <int Side>
void UnmakeRarePieceMove(Move move, int from, int to, Bitboard fromTo) {
  switch (MovingType(move)) {
    case Pawn:
      Board().Men[Side][Pawn] ^= SquareMask[from];
      if (move & MovePromotion) {
        const int promotion = PromotionType(move);
        if (promotion >= Knight && promotion <= Queen) TogglePiece<Side>(promotion, SquareMask[to]);
      } else {
        Board().Men[Side][Pawn] ^= SquareMask[to];
      }
      break;
    case King:
      Board().Men[Side][King] ^= fromTo;
      if (move & MoveCastle) ToggleCastlingRook<Side>(from, to);
      break;
    default:
      TogglePiece<Side>(MovingType(move), fromTo);
      break;
  }
}

template uint64_t MakeRarePawnMove<White>(Move, int, int, PlyState&);
template uint64_t MakeRarePawnMove<Black>(Move, int, int, PlyState&);
template uint64_t MakeCastlingRook<White>(int, int);
template uint64_t MakeCastlingRook<Black>(int, int);
template void UnmakeRarePieceMove<White>(Move, int, int, Bitboard);
template void UnmakeRarePieceMove<Black>(Move, int, int, Bitboard);

#ifndef NDEBUG
namespace {

// The plies of the moves made and not taken back yet, innermost last. A make at a ply no
// deeper than an open one means that one stays made (a game move is never taken back).
thread_local constinit int OpenPlies[PlyCount + 1]{};
thread_local constinit int OpenCount = 0;

}  // namespace

void NoteMade(int ply) {
  while (OpenCount > 0 && OpenPlies[OpenCount - 1] >= ply) OpenCount--;
  if (OpenCount <= PlyCount) OpenPlies[OpenCount++] = ply;
}

// The ply the board returns to, or -1 when no make is open.
int TakeBack() { return OpenCount > 0 ? OpenPlies[--OpenCount] : -1; }

void CheckMade(int ply, int side) {
  assert(BoardInvariantsHold());
  assert(PlyStateMatchesBoard(ply + 1, side));
  NoteMade(ply);
}

void CheckTakenBack(int side) {
  assert(BoardInvariantsHold());
  [[maybe_unused]] const int ply = TakeBack();
  assert(ply < 0 || PlyStateMatchesBoard(ply, side));
}
#endif

}  // namespace make_detail

namespace {

// Each side's make and unmake as a routine of its own, which the entry points below call:
// taken into one routine for both sides, they kept more values live (the search ran a little
// slower). Perft takes the inline ones into its loop instead.
template <int Side>
[[gnu::noinline]] bool MakeMoveOf(Move move, int ply) {
  return MakeMoveT<Side>(move, ply);
}

template <int Side>
[[gnu::noinline]] void UnmakeMoveOf(Move move) {
  UnmakeMoveT<Side>(move);
}

}  // namespace

bool MakeMove(int side, Move move, int ply) {
  return side == White ? MakeMoveOf<White>(move, ply) : MakeMoveOf<Black>(move, ply);
}

void UnmakeMove(int side, Move move) {
  side == White ? UnmakeMoveOf<White>(move) : UnmakeMoveOf<Black>(move);
}

void MakeNullMove(int ply) {
  assert(ply >= 0 && ply < MaxPly);
  PlyState& next = PlyStates()[ply + 1];
  std::memcpy(&next, &PlyStates()[ply], sizeof next);
  if (next.EpSquare != 0) {
    next.Key ^= EpKey[next.EpSquare];
    next.EpSquare = 0;
  }
  next.Key ^= SideKey;
  HalfMoveClock()[ply + 1] = HalfMoveClock()[ply] + 1;
}

}  // namespace velmo
