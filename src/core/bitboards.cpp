// Storage of the board, the ply records, the move lists and the game history, and the move
// word builder for moves that arrive as text.
#include "core/bitboards.h"

#include <cstdlib>

#include "core/castling.h"

namespace velmo {

ThreadBoard MainThreadBoard{};
thread_local constinit ThreadBoard* ThisThreadBoard = &MainThreadBoard;
int SideToMove = White;
int GamePly;
int FirstMoveNumber = 1;
int32_t GameMoves[GameMovesSize];
// Starts at 1 because the game's moves are stored from index 1.
int GameMoveCount = 1;

Move MoveFromSquares(int from, int to, int promotionType) {
  const int mover = std::abs(PieceOn(from));
  const int target = PieceOn(to);
  Move m = MakeMoveWord(from, to, mover, std::abs(target));
  if (target != 0) m |= MoveCapture;
  if (mover == King && IsCastlingKingMove(from, to)) m |= MoveCastle;
  // A diagonal pawn step onto an empty square, such as e5 to d6 (36 to 43, difference 7); the
  // captured type stays 0.
  if (mover == Pawn && target == 0 && (std::abs(to - from) == 7 || std::abs(to - from) == 9))
    m |= MoveCapture | MoveEnPassant;
  if (mover == Pawn && (to > 55 || to < 8)) m |= MovePromotion | Move(promotionType) << 24;
  return m;
}

void WriteMoveText(Move move, char out[6]) {
  int toSquare = MoveTo(move) & 63;
  // A Chess960 castling: O-O or O-O-O, or the king taking its own rook.
  if ((move & MoveCastle) && Chess960) {
    const int side = MoveFrom(move) >= 56 ? Black : White;
    const CastlingRule& rule = CastlingEndingOn(side, toSquare);
    if (CastlingAsLetters) {
      const char* letters = rule.KingTo == Castlings[side][CastleShort].KingTo ? "O-O" : "O-O-O";
      for (int n = 0; n < 6; n++)
        if (!(out[n] = letters[n])) break;
      return;
    }
    toSquare = rule.RookFrom;
  }
  const char* from = SquareName[MoveFrom(move) & 63];
  const char* to = SquareName[toSquare];
  int n = 0;
  out[n++] = from[0], out[n++] = from[1], out[n++] = to[0], out[n++] = to[1];
  const int promotion = PromotionType(move);
  if ((move & MovePromotion) && promotion >= Knight && promotion <= Queen)
    out[n++] = char(PieceLetters[promotion] - 'A' + 'a');
  out[n] = 0;
}

std::string MoveText(Move move) {
  char text[6];
  WriteMoveText(move, text);
  return text;
}

}  // namespace velmo
