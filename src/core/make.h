// Making and unmaking moves on the thread's board, and the null move. The side-templated make
// and unmake are defined here, inline, so that perft and the generators' callers can take
// them into their loops; their rare paths (castling, promotions, en passant) stay out of line
// in make.cpp.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstring>

#include "core/attacks.h"
#include "core/bitboards.h"
#include "core/castling.h"
#include "core/hash.h"
#include "core/init.h"
#include "core/sides.h"

namespace velmo {

// Makes move for side at ply (record ply describes the board) and fills record ply + 1.
// Returns whether the move is legal (the mover's king is not attacked); the board is changed
// either way, and UnmakeMove must follow.
bool MakeMove(int side, Move move, int ply);

// Puts the board back as it was before MakeMove(side, move, ...).
void UnmakeMove(int side, Move move);

// The same for a side known where they are called (White or Black).
template <int Side>
bool MakeMoveT(Move move, int ply);
template <int Side>
void UnmakeMoveT(Move move);

// Passes the turn at ply without changing the board.
void MakeNullMove(int ply);

namespace make_detail {

// A man leaving a for another square b: the two squares toggled in the rotated boards.
inline void ToggleRotated(int a, int b) {
  RotatedFiles() ^= RotMaskFiles[a] | RotMaskFiles[b];
  RotatedA1H8() ^= RotMaskA1H8[a] | RotMaskA1H8[b];
  RotatedA8H1() ^= RotMaskA8H1[a] | RotMaskA8H1[b];
}

inline void ToggleRotated(int s) {
  RotatedFiles() ^= RotMaskFiles[s];
  RotatedA1H8() ^= RotMaskA1H8[s];
  RotatedA8H1() ^= RotMaskA8H1[s];
}

// By piece type: all ones where the type belongs to the diagonal or straight slider unions.
constexpr Bitboard InBishopsQueens[7] = {0, 0, 0, ~Bitboard(0), 0, ~Bitboard(0), 0};
constexpr Bitboard InRooksQueens[7] = {0, 0, 0, 0, ~Bitboard(0), ~Bitboard(0), 0};

// Toggles squares in the piece board of side and type, and in its slider unions. Masked
// rather than tested: the type of a piece move or a capture changes from move to move, and a
// branch on it is mispredicted often (perft runs about 5 % faster this way).
template <int Side>
inline void TogglePiece(int type, Bitboard squares) {
  Board().Men[Side][type] ^= squares;
  Board().BishopsQueens[Side] ^= squares & InBishopsQueens[type];
  Board().RooksQueens[Side] ^= squares & InRooksQueens[type];
}

// The pawn taken en passant by side's pawn arriving on to: its square toggled on the boards,
// which both takes it and puts it back. Returns the square.
template <int Side>
inline int ToggleEnPassantVictim(int to) {
  const int victim = to - StepForward<Side>;
  Board().Men[1 - Side][Pawn] ^= SquareMask[victim];
  Board().Men[1 - Side][0] ^= SquareMask[victim];
  AllPieces() ^= SquareMask[victim];
  ToggleRotated(victim);
  return victim;
}

// A captured type outside pawn..rook stands for a queen (a promotion type outside
// knight..queen adds no piece: the generators never make either).
inline int CapturedBoardType(int captured) {
  return captured >= Pawn && captured <= Rook ? captured : Queen;
}

// The rare moves, out of line so that the common path keeps fewer values live and saves
// fewer registers (with the unmake's rare part, perft runs about 15 % faster). A promotion or
// an en passant capture (or a pawn move carrying either flag), apart from the squares every
// move changes: updates the boards and next, returns the change of the key.
template <int Side>
[[gnu::noinline]] uint64_t MakeRarePawnMove(Move move, int from, int to, PlyState& next);
// The rook's part of a castling whose king goes from from to to, and the king's own where it
// castles in place: the common path took a king's move as one from a square to another,
// which a king starting on its end square is not. Its squares are toggled, never set, so that
// a king and a rook that trade squares, or start on their end squares, leave each board
// exact. Returns the change of the key.
template <int Side>
[[gnu::noinline]] uint64_t MakeCastlingRook(int from, int to);
// The mover's own boards on taking back a promotion, a castling or a move with the en passant
// flag.
template <int Side>
[[gnu::noinline]] void UnmakeRarePieceMove(Move move, int from, int to, Bitboard fromTo);

// The board checker's bookkeeping in debug builds: the plies of the moves made and not taken
// back, so that an unmake can check the board against the record it returns to.
void NoteMade(int ply);
int TakeBack();
void CheckMade(int ply, int side);
void CheckTakenBack(int side);

// The fields of a ply's record that MakeMoveT carries from one ply to the next; the rest
// belong to the search of that ply.
constexpr size_t CarriedStateBytes = offsetof(PlyState, InCheck);

}  // namespace make_detail

template <int Side>
[[gnu::always_inline]] inline bool MakeMoveT(Move move, int ply) {
  using namespace make_detail;
  constexpr int Enemy = 1 - Side;
  constexpr int Sign = Side == White ? 1 : -1;
  assert(ply >= 0 && ply < MaxPly);
  PlyState& next = PlyStates()[ply + 1];
  const int from = MoveFrom(move), to = MoveTo(move), type = MovingType(move);

  // Copied whole and changed in place: fewer values live at once than field by field (perft
  // about 4 % faster).
  std::memcpy(&next, &PlyStates()[ply], CarriedStateBytes);
  HalfMoveClock()[ply + 1] = HalfMoveClock()[ply] + 1;
  uint64_t key = next.Key ^ SideKey;
  if (next.EpSquare != 0) {
    key ^= EpKey[next.EpSquare];
    next.EpSquare = 0;
  }
  next.Castling &= CastleRightsMask[from] & CastleRightsMask[to];

  const Bitboard fromTo = SquareMask[from] | SquareMask[to];
  Board().Men[Side][0] ^= fromTo;
  AllPieces() ^= fromTo;
  ToggleRotated(from, to);

  bool capture = (move & MoveCapture) != 0;
  switch (type) {
    case Pawn:
      HalfMoveClock()[ply + 1] = 0;
      if (move & (MovePromotion | MoveEnPassant)) {
        key ^= MakeRarePawnMove<Side>(move, from, to, next);
        capture = capture && !(move & MoveEnPassant);
      } else {
        Board().Men[Side][Pawn] ^= fromTo;
        key ^= PieceKey(Side, Pawn, from) ^ PieceKey(Side, Pawn, to);
        next.PawnKey ^= PawnKeyOf(Side, from) ^ PawnKeyOf(Side, to);
        if (to - from == 2 * StepForward<Side>) {
          next.EpSquare = from + StepForward<Side>;
          key ^= EpKey[next.EpSquare];
        }
      }
      break;
    case King:
      Board().Men[Side][King] ^= fromTo;
      key ^= PieceKey(Side, King, from) ^ PieceKey(Side, King, to);
      (Side == White ? next.WhiteKingSq : next.BlackKingSq) = to;
      if (move & MoveCastle) key ^= MakeCastlingRook<Side>(from, to);
      break;
    default:  // knight, bishop, rook, queen
      TogglePiece<Side>(type, fromTo);
      key ^= PieceKey(Side, type, from) ^ PieceKey(Side, type, to);
      break;
  }

  if (capture) {
    HalfMoveClock()[ply + 1] = 0;
    const int captured = CapturedBoardType(CapturedType(move));
    Board().Men[Enemy][0] ^= SquareMask[to];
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
  CheckMade(ply, Enemy);
#endif
  return Side == White ? !AttackedByBlack(next.WhiteKingSq) : !AttackedByWhite(next.BlackKingSq);
}

template <int Side>
[[gnu::always_inline]] inline void UnmakeMoveT(Move move) {
  using namespace make_detail;
  constexpr int Enemy = 1 - Side;
  const int from = MoveFrom(move), to = MoveTo(move), type = MovingType(move);
  const Bitboard fromTo = SquareMask[from] | SquareMask[to];
  Board().Men[Side][0] ^= fromTo;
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
    Board().Men[Enemy][0] ^= SquareMask[to];
    AllPieces() ^= SquareMask[to];
    ToggleRotated(to);
  }
#ifndef NDEBUG
  CheckTakenBack(Side);
#endif
}

}  // namespace velmo
