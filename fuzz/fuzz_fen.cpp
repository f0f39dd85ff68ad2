// Fuzz target: the position setup on arbitrary text, as a standard and as a Chess960 position:
// the position taken checked, written back as a FEN (X-FEN, and Shredder-FEN with every rook
// by its file) and read again to the same position, then every legal move of the position and
// every legal reply made and unmade, with the board checked at each step.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/attacks.h"
#include "core/bitboards.h"
#include "core/castling.h"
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
  for (const int32_t* row : {CaptureList()[ply], QuietList()[ply]}) {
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
  const PlyState& state = PlyStates()[1];
  const int side = SideToMove;
  fuzz::Require(PopCount(WhiteKing()) == 1 && PopCount(BlackKing()) == 1, "one king a side");
  fuzz::Require(LowestSquare(WhiteKing()) == state.WhiteKingSq &&
                    LowestSquare(BlackKing()) == state.BlackKingSq,
                "king squares");
  fuzz::Require(!((WhitePawns() | BlackPawns()) & (RankMask[0] | RankMask[7])), "pawn ranks");
  fuzz::Require(PopCount(WhitePieces()) <= 16 && PopCount(BlackPieces()) <= 16, "men per side");
  fuzz::Require(!IsAttackedBy(side, KingSquare(state, 1 - side)), "side not to move in check");
  fuzz::Require(state.InCheck == IsAttackedBy(1 - side, KingSquare(state, side)), "check flag");
  // Every right held has its king and rook on the rule's start squares, on their first rank,
  // the rook on its way's side of the king; standard chess has only the standard rules.
  const int rights = state.Castling;
  fuzz::Require((rights & ~15) == 0, "castling bits");
  for (int owner = White; owner <= Black; owner++)
    for (int way = CastleShort; way <= CastleLong; way++) {
      const CastlingRule& rule = Castlings[owner][way];
      if (!(rights & rule.Right)) continue;
      const int firstRank = owner == White ? 0 : 7;
      fuzz::Require((Board().Men[owner][King] & SquareMask[rule.KingFrom]) &&
                        (Board().Men[owner][Rook] & SquareMask[rule.RookFrom]),
                    "castling king and rook at home");
      fuzz::Require(
          RankOfSquare(rule.KingFrom) == firstRank && RankOfSquare(rule.RookFrom) == firstRank,
          "castling on the first rank");
      fuzz::Require(
          way == CastleShort ? rule.RookFrom > rule.KingFrom : rule.RookFrom < rule.KingFrom,
          "castling rook beyond the king");
      if (!Chess960)
        fuzz::Require(rule.KingFrom == StandardCastlings[owner][way].KingFrom &&
                          rule.RookFrom == StandardCastlings[owner][way].RookFrom,
                      "standard castling squares");
    }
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

// The FEN with its castling field in Shredder-FEN: every rook of a right by its file.
std::string ShredderFen(const std::string& fen) {
  std::string letters;
  for (int owner = White; owner <= Black; owner++)
    for (int way = CastleShort; way <= CastleLong; way++) {
      const CastlingRule& rule = Castlings[owner][way];
      if (PlyStates()[1].Castling & rule.Right)
        letters += char((owner == White ? 'A' : 'a') + (rule.RookFrom & 7));
    }
  const size_t field = fen.find(' ', fen.find(' ') + 1) + 1;
  return fen.substr(0, field) + (letters.empty() ? "-" : letters) +
         fen.substr(fen.find(' ', field));
}

// The position taken, written back and read again in both castling forms, gives itself.
void CheckRoundTrips() {
  const std::string fen = PositionFen();
  const Position board = Board();
  const PlyState state = PlyStates()[1];
  const int side = SideToMove, clock = HalfMoveClock()[1], number = FirstMoveNumber;
  CastlingRule rules[2][2];
  std::memcpy(rules, Castlings, sizeof rules);
  for (const std::string& text : {fen, ShredderFen(fen)}) {
    fuzz::Require(SetupFromFen(text), "a written FEN is taken");
    fuzz::Require(std::memcmp(&board, &Board(), sizeof board) == 0 && SideToMove == side,
                  "a written FEN gives the same board");
    fuzz::Require(PlyStates()[1].Key == state.Key && PlyStates()[1].Castling == state.Castling &&
                      PlyStates()[1].EpSquare == state.EpSquare,
                  "a written FEN gives the same rights");
    fuzz::Require(HalfMoveClock()[1] == clock && FirstMoveNumber == number,
                  "a written FEN gives the same counters");
    for (int owner = White; owner <= Black; owner++)
      for (int way = CastleShort; way <= CastleLong; way++)
        if (state.Castling & rules[owner][way].Right)
          fuzz::Require(Castlings[owner][way].Word == rules[owner][way].Word &&
                            Castlings[owner][way].RookFrom == rules[owner][way].RookFrom,
                        "a written FEN gives the same castlings");
    fuzz::Require(PositionFen() == fen, "a written FEN is written again alike");
  }
}

// One reading of the text, in the game Chess960 says.
void ReadAndWalk(std::string_view text) {
  const Position board = Board();
  const uint64_t key = PlyStates()[1].Key;
  const int side = SideToMove;
  const bool taken = SetupFromFen(text);
  fuzz::CheckGamePosition();
  if (!taken) {
    // A refused text leaves the previous position as it was.
    fuzz::Require(std::memcmp(&board, &Board(), sizeof board) == 0 && key == PlyStates()[1].Key &&
                      side == SideToMove,
                  "a refused position keeps the previous one");
    return;
  }
  CheckTakenPosition();
  CheckRoundTrips();
  Walk(SideToMove, 1, 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InputScope scope;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ReadAndWalk(text);
  SetChess960(true, false);
  ReadAndWalk(text);
  SetChess960(false, false);
  SetupFromFen(StartFen);
  return 0;
}
