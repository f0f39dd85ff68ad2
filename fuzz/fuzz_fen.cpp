// Fuzz target: the position setup on arbitrary text, then every legal move of the position
// and every legal reply made and unmade, with the board checked at each step.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/attacks.h"
#include "core/bitboards.h"
#include "core/fen.h"
#include "core/init.h"
#include "core/make.h"
#include "core/verify.h"
#include "harness.h"
#include "movegen/captures.h"
#include "movegen/genmoves.h"

namespace {

using namespace velmo;

// Makes and unmakes every pseudo-legal move of side at ply, going one ply deeper after the
// legal ones while depth lasts; a move that is refused must leave the board whole too.
void Walk(int side, int ply, int depth) {
  GenerateCaptures(side, ply);
  GenerateQuiets(side, ply);
  for (const int32_t* row : {CaptureList[ply], QuietList[ply]}) {
    fuzz::Require(row[0] >= 0 && row[0] <= MaxMovesInRow, "move row count");
    for (int i = 1; i <= row[0]; i++) {
      const Move move = Move(row[i]);
      const bool legal = MakeMove(side, move, ply);
      fuzz::Require(BoardInvariantsHold(), "board invariants after a move");
      if (legal) {
        fuzz::CheckBoard(ply + 1, 1 - side);
        if (depth > 1) Walk(1 - side, ply + 1, depth - 1);
      }
      UnmakeMove(side, move);
      fuzz::CheckBoard(ply, side);
    }
  }
}

// What a taken position must be: one king a side on the square its record names, no pawn
// on the first or last rank, at most 16 men a side, the side not to move out of check and
// the check flag right; castling rights only with king and rook at home, and an en passant
// square only behind a pawn that has just made a double step.
void CheckTakenPosition() {
  const PlyState& state = PlyStates[1];
  const int side = SideToMove;
  fuzz::Require(PopCount(WhiteKing()) == 1 && PopCount(BlackKing()) == 1, "one king a side");
  fuzz::Require(LowestSquare(WhiteKing()) == state.WhiteKingSq &&
                    LowestSquare(BlackKing()) == state.BlackKingSq,
                "king squares");
  fuzz::Require(!((WhitePawns() | BlackPawns()) & (RankMask[0] | RankMask[7])), "pawn ranks");
  fuzz::Require(PopCount(WhitePieces()) <= 16 && PopCount(BlackPieces()) <= 16, "men per side");
  fuzz::Require(!IsAttackedBy(side, KingSquare(state, 1 - side)), "side not to move in check");
  fuzz::Require(state.InCheck == IsAttackedBy(1 - side, KingSquare(state, side)), "check flag");
  const auto home = [](Bitboard king, int k, Bitboard rooks, int r) {
    return (king & SquareMask[k]) && (rooks & SquareMask[r]);
  };
  const int rights = state.Castling;
  fuzz::Require((rights & ~15) == 0, "castling bits");
  fuzz::Require(!(rights & 1) || home(WhiteKing(), 4, WhiteRooks(), 7), "white short castling");
  fuzz::Require(!(rights & 2) || home(WhiteKing(), 4, WhiteRooks(), 0), "white long castling");
  fuzz::Require(!(rights & 4) || home(BlackKing(), 60, BlackRooks(), 63), "black short castling");
  fuzz::Require(!(rights & 8) || home(BlackKing(), 60, BlackRooks(), 56), "black long castling");
  const int ep = state.EpSquare;
  if (ep != 0) {
    const bool white = side == White;
    fuzz::Require(ep > 0 && ep < 64 && RankOfSquare(ep) == (white ? 5 : 2), "en passant rank");
    const Bitboard enemyPawns = white ? BlackPawns() : WhitePawns();
    fuzz::Require((enemyPawns & SquareMask[white ? ep - 8 : ep + 8]) != 0, "pawn past it");
    fuzz::Require(!(AllPieces() & (SquareMask[ep] | SquareMask[white ? ep + 8 : ep - 8])),
                  "en passant squares empty");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InputScope scope;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Position board = Board;
  const uint64_t key = PlyStates[1].Key;
  const int side = SideToMove;
  const bool taken = SetupFromFen(text);
  fuzz::CheckGamePosition();
  if (!taken) {
    // A refused text leaves the previous position as it was.
    fuzz::Require(std::memcmp(&board, &Board, sizeof board) == 0 && key == PlyStates[1].Key &&
                      side == SideToMove,
                  "a refused position keeps the previous one");
    return 0;
  }
  CheckTakenPosition();
  Walk(SideToMove, 1, 2);
  return 0;
}
