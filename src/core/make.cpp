// Make and unmake: every board, key and count updated incrementally from the move word.
#include "core/make.h"

#include <cassert>
#include <cstddef>
#include <cstring>

#include "core/attacks.h"
#include "core/castling.h"
#include "core/hash.h"
#include "core/init.h"
#include "core/sides.h"
#include "core/verify.h"

namespace velmo {

namespace {

inline void ToggleRotated(int s) {
  RotatedFiles() ^= RotMaskFiles[s];
  RotatedA1H8() ^= RotMaskA1H8[s];
  RotatedA8H1() ^= RotMaskA8H1[s];
}

// Two squares toggled: a man leaving a and arriving on b. The same square twice toggles
// nothing, as a castling king or rook that starts on its end square needs.
inline void ToggleRotated(int a, int b) {
  RotatedFiles() ^= RotMaskFiles[a] ^ RotMaskFiles[b];
  RotatedA1H8() ^= RotMaskA1H8[a] ^ RotMaskA1H8[b];
  RotatedA8H1() ^= RotMaskA8H1[a] ^ RotMaskA8H1[b];
}

// By piece type: all ones where the type belongs to the diagonal or straight slider unions.
constexpr Bitboard InBishopsQueens[7] = {0, 0, 0, ~Bitboard(0), 0, ~Bitboard(0), 0};
constexpr Bitboard InRooksQueens[7] = {0, 0, 0, 0, ~Bitboard(0), ~Bitboard(0), 0};

// Toggles squares in the piece board of side and type, and in its slider unions. Masked
// rather than tested: the type of a piece move or a capture changes from move to move, and a
// branch on it is mispredicted often (perft runs about 5 % faster this way).
template <int Side>
inline void TogglePiece(int type, Bitboard squares) {
  Board.Men[Side][type] ^= squares;
  Board.BishopsQueens[Side] ^= squares & InBishopsQueens[type];
  Board.RooksQueens[Side] ^= squares & InRooksQueens[type];
}

// The rook of side's castling whose king goes to to: its two squares toggled on every board,
// which both makes and takes back its move. Returns the castling. Every square is toggled,
// never set or cleared, so that a king and a rook that trade squares, or start on their end
// squares, or where one lands on the other's start, leave each board exact.
template <int Side>
inline const CastlingRule& ToggleCastlingRook(int to) {
  const CastlingRule& rule = CastlingEndingOn(Side, to);
  const Bitboard rookSquares = SquareMask[rule.RookFrom] ^ SquareMask[rule.RookTo];
  TogglePiece<Side>(Rook, rookSquares);
  Board.Men[Side][0] ^= rookSquares;
  AllPieces() ^= rookSquares;
  ToggleRotated(rule.RookFrom, rule.RookTo);
  return rule;
}

// A captured type outside pawn..rook stands for a queen (a promotion type outside
// knight..queen adds no piece: the generators never make either).
inline int CapturedBoardType(int captured) {
  return captured >= Pawn && captured <= Rook ? captured : Queen;
}

// The pawn taken en passant by side's pawn arriving on to: its square toggled on the boards,
// which both takes it and puts it back. Returns the square.
template <int Side>
inline int ToggleEnPassantVictim(int to) {
  const int victim = to - StepForward<Side>;
  Board.Men[1 - Side][Pawn] ^= SquareMask[victim];
  Board.Men[1 - Side][0] ^= SquareMask[victim];
  AllPieces() ^= SquareMask[victim];
  ToggleRotated(victim);
  return victim;
}

// A promotion or an en passant capture (or a pawn move carrying either flag), apart from the
// squares every move changes: the rarer pawn moves, kept out of line so that the common path
// keeps fewer values live and saves fewer registers (with the unmake's rare part below, perft
// runs about 15 % faster). Updates the boards and next; returns the change of the key.
template <int Side>
[[gnu::noinline]] uint64_t MakeRarePawnMove(Move move, int from, int to, PlyState& next) {
  constexpr int Enemy = 1 - Side;
  constexpr int Sign = Side == White ? 1 : -1;
  Board.Men[Side][Pawn] ^= SquareMask[from];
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
    Board.Men[Side][Pawn] ^= SquareMask[to];
    key ^= PieceKey(Side, Pawn, to);
    next.PawnKey ^= PawnKeyOf(Side, to);
  }
  return key;
}

// The rook's move of a castling king going to to; returns the change of the key.
template <int Side>
[[gnu::noinline]] uint64_t MakeCastlingRookMove(int to) {
  const CastlingRule& rule = ToggleCastlingRook<Side>(to);
  return PieceKey(Side, Rook, rule.RookFrom) ^ PieceKey(Side, Rook, rule.RookTo);
}

// The mover's own boards on taking back a promotion, a castling or a move with the en passant
// flag, kept out of line as in the make (the common path then needs no en passant test).
template <int Side>
[[gnu::noinline]] void UnmakeRarePieceMove(Move move, int from, int to, Bitboard fromTo) {
  switch (MovingType(move)) {
    case Pawn:
      Board.Men[Side][Pawn] ^= SquareMask[from];
      if (move & MovePromotion) {
        const int promotion = PromotionType(move);
        if (promotion >= Knight && promotion <= Queen) TogglePiece<Side>(promotion, SquareMask[to]);
      } else {
        Board.Men[Side][Pawn] ^= SquareMask[to];
      }
      break;
    case King:
      Board.Men[Side][King] ^= fromTo;
      if (move & MoveCastle) ToggleCastlingRook<Side>(to);
      break;
    default:
      TogglePiece<Side>(MovingType(move), fromTo);
      break;
  }
}

#ifndef NDEBUG
// The plies of the moves made and not taken back yet, innermost last, so that an unmake can
// check the board against the record it returns to. A make at a ply no deeper than an open
// one means that one stays made (a game move is never taken back).
thread_local constinit int OpenPlies[PlyCount + 1]{};
thread_local constinit int OpenCount = 0;

void NoteMade(int ply) {
  while (OpenCount > 0 && OpenPlies[OpenCount - 1] >= ply) OpenCount--;
  if (OpenCount <= PlyCount) OpenPlies[OpenCount++] = ply;
}

// The ply the board returns to, or -1 when no make is open.
int TakeBack() { return OpenCount > 0 ? OpenPlies[--OpenCount] : -1; }
#endif

}  // namespace

// The fields of a ply's record that MakeMoveT carries from one ply to the next; the rest
// belong to the search of that ply.
static constexpr size_t CarriedStateBytes = offsetof(PlyState, InCheck);

template <int Side>
bool MakeMoveT(Move move, int ply) {
  constexpr int Enemy = 1 - Side;
  constexpr int Sign = Side == White ? 1 : -1;
  assert(ply >= 0 && ply < MaxPly);
  PlyState& next = PlyStates[ply + 1];
  const int from = MoveFrom(move), to = MoveTo(move), type = MovingType(move);

  // Copied whole and changed in place: fewer values live at once than field by field (perft
  // about 4 % faster).
  std::memcpy(&next, &PlyStates[ply], CarriedStateBytes);
  HalfMoveClock[ply + 1] = HalfMoveClock[ply] + 1;
  uint64_t key = next.Key ^ SideKey;
  if (next.EpSquare != 0) {
    key ^= EpKey[next.EpSquare];
    next.EpSquare = 0;
  }
  next.Castling &= CastleRightsMask[from] & CastleRightsMask[to];

  const Bitboard fromTo = SquareMask[from] ^ SquareMask[to];  // empty for a king castling in place
  Board.Men[Side][0] ^= fromTo;
  AllPieces() ^= fromTo;
  ToggleRotated(from, to);

  bool capture = (move & MoveCapture) != 0;
  switch (type) {
    case Pawn:
      HalfMoveClock[ply + 1] = 0;
      if (move & (MovePromotion | MoveEnPassant)) {
        key ^= MakeRarePawnMove<Side>(move, from, to, next);
        capture = capture && !(move & MoveEnPassant);
      } else {
        Board.Men[Side][Pawn] ^= fromTo;
        key ^= PieceKey(Side, Pawn, from) ^ PieceKey(Side, Pawn, to);
        next.PawnKey ^= PawnKeyOf(Side, from) ^ PawnKeyOf(Side, to);
        if (to - from == 2 * StepForward<Side>) {
          next.EpSquare = from + StepForward<Side>;
          key ^= EpKey[next.EpSquare];
        }
      }
      break;
    case King:
      Board.Men[Side][King] ^= fromTo;
      key ^= PieceKey(Side, King, from) ^ PieceKey(Side, King, to);
      (Side == White ? next.WhiteKingSq : next.BlackKingSq) = to;
      if (move & MoveCastle) key ^= MakeCastlingRookMove<Side>(to);
      break;
    default:  // knight, bishop, rook, queen
      TogglePiece<Side>(type, fromTo);
      key ^= PieceKey(Side, type, from) ^ PieceKey(Side, type, to);
      break;
  }

  if (capture) {
    HalfMoveClock[ply + 1] = 0;
    const int captured = CapturedBoardType(CapturedType(move));
    Board.Men[Enemy][0] ^= SquareMask[to];
    AllPieces() |= SquareMask[to];
    RotatedFiles() |= RotMaskFiles[to];
    RotatedA1H8() |= RotMaskA1H8[to];
    RotatedA8H1() |= RotMaskA8H1[to];
    TogglePiece<Enemy>(captured, SquareMask[to]);
    key ^= PieceKey(Enemy, captured, to);
    if (captured == Pawn) next.PawnKey ^= PawnKeyOf(Enemy, to);
    next.Material += Sign * MaterialValue[captured];
    (Enemy == White ? next.WhiteUnits : next.BlackUnits) -= UnitValue[captured];
  }
  next.Key = key;

#ifndef NDEBUG
  assert(BoardInvariantsHold());
  assert(PlyStateMatchesBoard(ply + 1, Enemy));
  NoteMade(ply);
#endif
  return Side == White ? !AttackedByBlack(next.WhiteKingSq) : !AttackedByWhite(next.BlackKingSq);
}

template <int Side>
void UnmakeMoveT(Move move) {
  constexpr int Enemy = 1 - Side;
  const int from = MoveFrom(move), to = MoveTo(move), type = MovingType(move);
  const Bitboard fromTo = SquareMask[from] ^ SquareMask[to];  // empty for a king castling in place
  Board.Men[Side][0] ^= fromTo;
  AllPieces() ^= fromTo;
  ToggleRotated(from, to);

  // A pawn's or king's own board changes as any piece's does (neither is in a slider union).
  if (move & (MovePromotion | MoveCastle | MoveEnPassant))
    UnmakeRarePieceMove<Side>(move, from, to, fromTo);
  else
    TogglePiece<Side>(type, fromTo);

  if ((move & (MoveCapture | MoveEnPassant)) == (MoveCapture | MoveEnPassant)) {
    ToggleEnPassantVictim<Side>(to);
  } else if (move & MoveCapture) {
    TogglePiece<Enemy>(CapturedBoardType(CapturedType(move)), SquareMask[to]);
    Board.Men[Enemy][0] ^= SquareMask[to];
    AllPieces() ^= SquareMask[to];
    ToggleRotated(to);
  }
#ifndef NDEBUG
  assert(BoardInvariantsHold());
  const int ply = TakeBack();
  assert(ply < 0 || PlyStateMatchesBoard(ply, Side));
#endif
}

template bool MakeMoveT<White>(Move move, int ply);
template bool MakeMoveT<Black>(Move move, int ply);
template void UnmakeMoveT<White>(Move move);
template void UnmakeMoveT<Black>(Move move);

bool MakeMove(int side, Move move, int ply) {
  return side == White ? MakeMoveT<White>(move, ply) : MakeMoveT<Black>(move, ply);
}

void UnmakeMove(int side, Move move) {
  side == White ? UnmakeMoveT<White>(move) : UnmakeMoveT<Black>(move);
}

void MakeNullMove(int ply) {
  assert(ply >= 0 && ply < MaxPly);
  PlyState& next = PlyStates[ply + 1];
  std::memcpy(&next, &PlyStates[ply], sizeof next);
  if (next.EpSquare != 0) {
    next.Key ^= EpKey[next.EpSquare];
    next.EpSquare = 0;
  }
  next.Key ^= SideKey;
  HalfMoveClock[ply + 1] = HalfMoveClock[ply] + 1;
}

}  // namespace velmo
