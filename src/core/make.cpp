// Make and unmake: every board, key and count updated incrementally from the move word.
#include "core/make.h"

#include <cassert>
#include <cstring>

#include "core/attacks.h"
#include "core/hash.h"
#include "core/init.h"
#include "core/verify.h"

namespace velmo {

namespace {

inline void ToggleRotated(int s) {
  RotatedFiles ^= RotMaskFiles[s];
  RotatedA1H8 ^= RotMaskA1H8[s];
  RotatedA8H1 ^= RotMaskA8H1[s];
}

inline void ToggleRotated(int a, int b) {
  RotatedFiles ^= RotMaskFiles[a] | RotMaskFiles[b];
  RotatedA1H8 ^= RotMaskA1H8[a] | RotMaskA1H8[b];
  RotatedA8H1 ^= RotMaskA8H1[a] | RotMaskA8H1[b];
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

// The rook of a castling move, whose king goes from from to to: its two squares toggled on
// every board, which both makes and takes back its move.
struct CastlingRook {
  int From, To;
  CastlingRook(int from, int to)
      : From(to > from ? to + 1 : to - 2), To(to > from ? to - 1 : to + 1) {}
};

template <int Side>
inline void ToggleCastlingRook(const CastlingRook& rook) {
  const Bitboard rookSquares = SquareMask[rook.From] | SquareMask[rook.To];
  TogglePiece<Side>(Rook, rookSquares);
  Board.Men[Side][0] ^= rookSquares;
  AllPieces ^= rookSquares;
  ToggleRotated(rook.From, rook.To);
}

// A captured type outside pawn..rook stands for a queen (a promotion type outside
// knight..queen adds no piece: the generators never make either).
inline int CapturedBoardType(int captured) {
  return captured >= Pawn && captured <= Rook ? captured : Queen;
}

#ifndef NDEBUG
// The plies of the moves made and not taken back yet, innermost last, so that an unmake can
// check the board against the record it returns to. A make at a ply no deeper than an open
// one means that one stays made (a game move is never taken back).
int OpenPlies[PlyCount + 1];
int OpenCount = 0;

void NoteMade(int ply) {
  while (OpenCount > 0 && OpenPlies[OpenCount - 1] >= ply) OpenCount--;
  if (OpenCount <= PlyCount) OpenPlies[OpenCount++] = ply;
}

// The ply the board returns to, or -1 when no make is open.
int TakeBack() { return OpenCount > 0 ? OpenPlies[--OpenCount] : -1; }
#endif

template <int Side>
bool MakeMoveT(Move move, int ply) {
  constexpr int Enemy = 1 - Side;
  constexpr int Sign = Side == White ? 1 : -1;
  assert(ply >= 0 && ply < MaxPly);
  const PlyState& current = PlyStates[ply];
  PlyState& next = PlyStates[ply + 1];
  const int from = MoveFrom(move), to = MoveTo(move), type = MovingType(move);

  HalfMoveClock[ply + 1] = HalfMoveClock[ply] + 1;
  uint64_t key = current.Key;
  uint32_t pawnKey = current.PawnKey;
  if (current.EpSquare != 0) key ^= EpKey[current.EpSquare];
  next.EpSquare = 0;
  next.WhiteKingSq = current.WhiteKingSq;
  next.BlackKingSq = current.BlackKingSq;
  next.Castling = current.Castling & CastleRightsMask[from] & CastleRightsMask[to];
  int material = current.Material;
  int units[2] = {current.WhiteUnits, current.BlackUnits};

  const Bitboard fromTo = SquareMask[from] | SquareMask[to];
  Board.Men[Side][0] ^= fromTo;
  AllPieces ^= fromTo;
  ToggleRotated(from, to);

  bool capture = (move & MoveCapture) != 0;
  switch (type) {
    case Pawn:
      HalfMoveClock[ply + 1] = 0;
      Board.Men[Side][Pawn] ^= SquareMask[from];
      key ^= PieceKey(Side, Pawn, from);
      pawnKey ^= PawnKeyOf(Side, from);
      if ((move & (MoveCapture | MoveEnPassant)) == (MoveCapture | MoveEnPassant)) {
        const int victim = Side == White ? to - 8 : to + 8;
        Board.Men[Enemy][Pawn] ^= SquareMask[victim];
        Board.Men[Enemy][0] ^= SquareMask[victim];
        AllPieces ^= SquareMask[victim];
        ToggleRotated(victim);
        key ^= PieceKey(Enemy, Pawn, victim);
        pawnKey ^= PawnKeyOf(Enemy, victim);
        material += Sign * MaterialValue[Pawn];
        capture = false;
      }
      if (move & MovePromotion) {
        const int promotion = PromotionType(move);
        material -= Sign * MaterialValue[Pawn];
        if (promotion >= Knight && promotion <= Queen) {
          TogglePiece<Side>(promotion, SquareMask[to]);
          key ^= PieceKey(Side, promotion, to);
          material += Sign * MaterialValue[promotion];
          units[Side] += UnitValue[promotion];
        }
      } else {
        Board.Men[Side][Pawn] ^= SquareMask[to];
        key ^= PieceKey(Side, Pawn, to);
        pawnKey ^= PawnKeyOf(Side, to);
        if (to - from == Sign * 16) {
          next.EpSquare = from + Sign * 8;
          key ^= EpKey[next.EpSquare];
        }
      }
      break;
    case King:
      Board.Men[Side][King] ^= fromTo;
      key ^= PieceKey(Side, King, from) ^ PieceKey(Side, King, to);
      (Side == White ? next.WhiteKingSq : next.BlackKingSq) = to;
      if (move & MoveCastle) {
        const CastlingRook rook(from, to);
        ToggleCastlingRook<Side>(rook);
        key ^= PieceKey(Side, Rook, rook.From) ^ PieceKey(Side, Rook, rook.To);
      }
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
    AllPieces |= SquareMask[to];
    RotatedFiles |= RotMaskFiles[to];
    RotatedA1H8 |= RotMaskA1H8[to];
    RotatedA8H1 |= RotMaskA8H1[to];
    TogglePiece<Enemy>(captured, SquareMask[to]);
    key ^= PieceKey(Enemy, captured, to);
    if (captured == Pawn) pawnKey ^= PawnKeyOf(Enemy, to);
    material += Sign * MaterialValue[captured];
    units[Enemy] -= UnitValue[captured];
  }

  const bool legal =
      Side == White ? !AttackedByBlack(next.WhiteKingSq) : !AttackedByWhite(next.BlackKingSq);
  next.Material = material;
  next.WhiteUnits = units[White];
  next.BlackUnits = units[Black];
  next.PawnKey = pawnKey;
  next.Key = key ^ SideKey;
#ifndef NDEBUG
  assert(BoardInvariantsHold());
  assert(PlyStateMatchesBoard(ply + 1, Enemy));
  NoteMade(ply);
#endif
  return legal;
}

template <int Side>
void UnmakeMoveT(Move move) {
  constexpr int Enemy = 1 - Side;
  const int from = MoveFrom(move), to = MoveTo(move), type = MovingType(move);
  const Bitboard fromTo = SquareMask[from] | SquareMask[to];
  Board.Men[Side][0] ^= fromTo;
  AllPieces ^= fromTo;
  ToggleRotated(from, to);

  switch (type) {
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
      if (move & MoveCastle) ToggleCastlingRook<Side>(CastlingRook(from, to));
      break;
    default:
      TogglePiece<Side>(type, fromTo);
      break;
  }

  if ((move & (MoveCapture | MoveEnPassant)) == (MoveCapture | MoveEnPassant)) {
    const int victim = Side == White ? to - 8 : to + 8;
    Board.Men[Enemy][Pawn] ^= SquareMask[victim];
    Board.Men[Enemy][0] ^= SquareMask[victim];
    AllPieces ^= SquareMask[victim];
    ToggleRotated(victim);
  } else if (move & MoveCapture) {
    TogglePiece<Enemy>(CapturedBoardType(CapturedType(move)), SquareMask[to]);
    Board.Men[Enemy][0] ^= SquareMask[to];
    AllPieces ^= SquareMask[to];
    ToggleRotated(to);
  }
#ifndef NDEBUG
  assert(BoardInvariantsHold());
  const int ply = TakeBack();
  assert(ply < 0 || PlyStateMatchesBoard(ply, Side));
#endif
}

}  // namespace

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
