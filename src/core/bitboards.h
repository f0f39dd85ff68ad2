// The global board, the per-ply state records, the move-list rows, the game history and the
// bit primitives every board routine rests on.
#pragma once

#include <bit>
#include <cstdint>
#include <string>

#include "core/params.h"

namespace velmo {

// The board. Piece boards are indexed [side][type] with type 1..6 (pawn..king); type 0 is
// the side's whole army (WhitePieces / BlackPieces). The slider unions and the three rotated
// occupancy boards are kept beside them; the named references below give each its own name.
struct Position {
  Bitboard Men[2][7];
  Bitboard RooksQueens[2];
  Bitboard BishopsQueens[2];
  Bitboard AllPieces;
  Bitboard RotatedFiles;
  Bitboard RotatedA1H8;
  Bitboard RotatedA8H1;
};

// Material by piece type as the records count it (the king counts nothing), and piece units:
// 3 a knight or bishop, 5 a rook, 9 a queen.
inline constexpr int MaterialValue[7] = {0, 100, 400, 400, 600, 1200, 0};
inline constexpr int UnitValue[7] = {0, 0, 3, 3, 5, 9, 0};

// Piece values by signed piece code -6..+6 for the exchange evaluation and the move ordering:
// the material values, and the king worth more than anything; the same for both colours.
constexpr int KingExchangeValue = 32700;
constexpr int PieceValueTable[13] = {KingExchangeValue,
                                     MaterialValue[Queen],
                                     MaterialValue[Rook],
                                     MaterialValue[Bishop],
                                     MaterialValue[Knight],
                                     MaterialValue[Pawn],
                                     0,
                                     MaterialValue[Pawn],
                                     MaterialValue[Knight],
                                     MaterialValue[Bishop],
                                     MaterialValue[Rook],
                                     MaterialValue[Queen],
                                     KingExchangeValue};
constexpr int PieceValue(int code) { return PieceValueTable[code + 6]; }

// Side to move of the game position (0 white, 1 black). The search passes the side along.
extern int SideToMove;

// Move word fields and flags.
constexpr Move MoveCapture = 0x10000000;
constexpr Move MovePromotion = 0x20000000;
constexpr Move MoveCastle = 0x40000000;
constexpr Move MoveEnPassant = 0x80000000;
constexpr Move MoveTactical = MoveCapture | MovePromotion;
constexpr Move FromToMask = 0x3fff;

inline int MoveFrom(Move m) { return m & 0xff; }
inline int MoveTo(Move m) { return (m >> 8) & 0xff; }
inline int MovingType(Move m) { return (m >> 16) & 0xf; }
inline int CapturedType(Move m) { return (m >> 20) & 0xf; }
inline int PromotionType(Move m) { return (m >> 24) & 0xf; }

// Builds a move word; flags are ORed in by the caller.
constexpr Move MakeMoveWord(int from, int to, int type, int captured = 0, int promotion = 0) {
  return Move(from) | Move(to) << 8 | Move(type) << 16 | Move(captured) << 20 |
         Move(promotion) << 24;
}

// The per-ply record. The first ten fields describe the position; the rest is the search's
// working state at that ply. The make copies the nine fields before InCheck from the record
// before as one block, so they stay together at the front.
struct PlyState {
  int32_t EpSquare;
  int32_t Castling;  // the castling rights still held (their bits in core/castling.h)
  int32_t WhiteKingSq;
  int32_t BlackKingSq;
  int32_t Material;
  int32_t WhiteUnits;
  int32_t BlackUnits;
  uint64_t Key;
  uint32_t PawnKey;
  bool InCheck;
  int32_t HashMove;
  int32_t HashBound;
  int32_t PickStage;
  int32_t GoodCaptures;
  int32_t QuietsLeft;
  int32_t CapturesLeft;
  int32_t QuietCursor;
  int32_t BestMove;
  int32_t CurrentMove;
  bool Reduced;
};

inline int KingSquare(const PlyState& state, int side) {
  return side == White ? state.WhiteKingSq : state.BlackKingSq;
}

// Game history. HalfMoveClock has one entry per ply; KeyHistory holds the keys of the game's
// positions, indexed by the game's plies since its position was set up (GamePly for the game
// position, continued by the search ply from HistoryBase); GameMoves the from/to index of
// every move of the game.
//
// An irreversible move writes no earlier entry, and a search writes only the entries above
// the game position, so taking a move back finds the keys of the game as they were. The
// history is a ring: index k lives in entry k mod KeyHistorySize. A search writes up to
// PlyCount entries above the game position, and a take-back may step GameMovesSize plies
// below the position a search started from; every entry of the last RepetitionWindow plies
// is then still the game's, so a repetition test over that window is exact. The search looks
// back fewer than 100 reversible plies (the fifty-move rule scores the node first).
constexpr int FiftyMoveHalfMoves = 100;  // the clock at which the fifty-move rule draws
constexpr int KeyHistorySize = 2048;
static_assert((KeyHistorySize & (KeyHistorySize - 1)) == 0, "the ring is indexed by a mask");
constexpr int GameMovesSize = 800;
constexpr int RepetitionWindow = KeyHistorySize - GameMovesSize - PlyCount;
static_assert(RepetitionWindow > 1000, "the window reaches far past the fifty-move line");
extern int GamePly;
// The move number of the position set up (a FEN's own, 1 when it gives none).
extern int FirstMoveNumber;
extern int32_t GameMoves[GameMovesSize];
extern int GameMoveCount;

// What each search thread keeps of its own: the board, the ply records, the move-list rows
// (one per ply, element 0 the count), the half-move clock by ply and the key history with its
// base. A thread reaches its block through one pointer, ThisThreadBoard: the main thread's
// block is a plain global, each helper's its own. Read through a pointer kept in a register,
// the board costs no more than at a fixed address, where reaching it as thread-local storage
// put the thread's segment into every access (perft ran at 0.83 of its speed before threads).
struct alignas(64) ThreadBoard {
  Position Board;
  alignas(64) PlyState PlyStates[PlyCount];
  alignas(64) int32_t QuietList[PlyCount][MoveRowSize];
  int32_t CaptureList[PlyCount][MoveRowSize];
  int32_t ScoreList[PlyCount][MoveRowSize];
  int32_t HalfMoveClock[PlyCount];
  uint64_t KeyHistory[KeyHistorySize];
  int HistoryBase;
};

// The main thread's block, and the calling thread's: a helper points it at its own before it
// touches a board.
extern ThreadBoard MainThreadBoard;
extern thread_local constinit ThreadBoard* ThisThreadBoard;

inline Position& Board() { return ThisThreadBoard->Board; }
inline auto& PlyStates() { return ThisThreadBoard->PlyStates; }
inline auto& QuietList() { return ThisThreadBoard->QuietList; }
inline auto& CaptureList() { return ThisThreadBoard->CaptureList; }
inline auto& ScoreList() { return ThisThreadBoard->ScoreList; }
inline auto& HalfMoveClock() { return ThisThreadBoard->HalfMoveClock; }
inline auto& KeyHistory() { return ThisThreadBoard->KeyHistory; }
inline int& HistoryBase() { return ThisThreadBoard->HistoryBase; }
inline uint64_t& HistoryKey(int index) { return KeyHistory()[index & (KeyHistorySize - 1)]; }

inline Bitboard& WhitePawns() { return Board().Men[White][Pawn]; }
inline Bitboard& BlackPawns() { return Board().Men[Black][Pawn]; }
inline Bitboard& WhiteKnights() { return Board().Men[White][Knight]; }
inline Bitboard& BlackKnights() { return Board().Men[Black][Knight]; }
inline Bitboard& WhiteBishops() { return Board().Men[White][Bishop]; }
inline Bitboard& BlackBishops() { return Board().Men[Black][Bishop]; }
inline Bitboard& WhitePieces() { return Board().Men[White][0]; }
inline Bitboard& BlackPieces() { return Board().Men[Black][0]; }
inline Bitboard& WhiteRooksQueens() { return Board().RooksQueens[White]; }
inline Bitboard& WhiteBishopsQueens() { return Board().BishopsQueens[White]; }
inline Bitboard& BlackRooksQueens() { return Board().RooksQueens[Black]; }
inline Bitboard& BlackBishopsQueens() { return Board().BishopsQueens[Black]; }
inline Bitboard& WhiteRooks() { return Board().Men[White][Rook]; }
inline Bitboard& BlackRooks() { return Board().Men[Black][Rook]; }
inline Bitboard& WhiteQueens() { return Board().Men[White][Queen]; }
inline Bitboard& BlackQueens() { return Board().Men[Black][Queen]; }
inline Bitboard& WhiteKing() { return Board().Men[White][King]; }
inline Bitboard& BlackKing() { return Board().Men[Black][King]; }
inline Bitboard& AllPieces() { return Board().AllPieces; }
inline Bitboard& RotatedFiles() { return Board().RotatedFiles; }
inline Bitboard& RotatedA1H8() { return Board().RotatedA1H8; }
inline Bitboard& RotatedA8H1() { return Board().RotatedA8H1; }

// Bit primitives.
inline int PopCount(Bitboard b) { return std::popcount(b); }
inline int LowestSquare(Bitboard b) { return std::countr_zero(b); }
inline int HighestSquare(Bitboard b) { return 63 - std::countl_zero(b); }
inline int LowestBit32(uint32_t w) { return w ? std::countr_zero(w) : 0; }
inline void SetSquare(Bitboard& b, int s) { b |= Bitboard(1) << s; }
inline Bitboard PopLowest(Bitboard b) { return b & (b - 1); }

// The piece on s: 0 for an empty square, else the signed code of the board that holds it
// (0 when none does, which the key computations report as an inconsistent board). The
// commonest pieces are tested first.
inline int PieceOn(int s) {
  const Bitboard bit = Bitboard(1) << s;
  if (!(AllPieces() & bit)) return 0;
  if (WhitePawns() & bit) return Pawn;
  if (BlackPawns() & bit) return -Pawn;
  if (WhiteKnights() & bit) return Knight;
  if (WhiteBishops() & bit) return Bishop;
  if (WhiteRooks() & bit) return Rook;
  if (BlackKnights() & bit) return -Knight;
  if (BlackBishops() & bit) return -Bishop;
  if (BlackRooks() & bit) return -Rook;
  if (WhiteQueens() & bit) return Queen;
  if (WhiteKing() & bit) return King;
  if (BlackQueens() & bit) return -Queen;
  if (BlackKing() & bit) return -King;
  return 0;
}

// The type (1..6) of side's piece on s, 0 when side has none there. The generators use it
// for the captured type of a target, which they know belongs to the enemy.
inline int TypeOn(int side, int s) {
  const Bitboard bit = Bitboard(1) << s;
  const Bitboard* men = Board().Men[side];
  if (!(men[0] & bit)) return 0;
  for (int type = Pawn; type < King; type++)
    if (men[type] & bit) return type;
  return (men[King] & bit) ? King : 0;
}

// Builds a full move word for a move from outside the generators (protocol input).
Move MoveFromSquares(int from, int to, int promotionType);

// Piece letters by type, index 0 unused: white's letters, as FEN and algebraic notation write
// them.
inline constexpr char PieceLetters[8] = "?PNBRQK";

// The type of an upper-case piece letter (P, N, B, R, Q, K), 0 for any other character.
inline int PieceTypeOfLetter(char c) {
  for (int type = Pawn; type <= King; type++)
    if (c == PieceLetters[type]) return type;
  return 0;
}

// The coordinate text of a move word: from and to (e2e4), and for a promotion to a knight,
// bishop, rook or queen its lower-case letter (e7e8q); castling is the king's move (e1g1).
// Writes at most five characters and a closing 0, allocating nothing.
void WriteMoveText(Move move, char out[6]);
std::string MoveText(Move move);

}  // namespace velmo
