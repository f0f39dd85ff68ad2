// History credit, killers and the pseudo-legality test for moves from tables.
#include "search/history.h"

#include <cstring>

#include "core/attacks.h"
#include "core/castling.h"
#include "core/sides.h"

namespace velmo {

thread_local constinit int32_t HistoryTable[2][16384]{};
thread_local constinit uint32_t HistoryStamp{};
thread_local constinit Move KillerTable[PlyCount][2]{};

namespace {

// A credit past this halves every credit: a search of hours keeps them far from the int's
// limit, and their order stays as it was (but for credits that halving makes equal).
constexpr int32_t HistoryCeiling = int32_t(1) << 30;

void HalveHistory() {
  for (auto& credits : HistoryTable)
    for (int32_t& credit : credits) credit /= 2;
}

}  // namespace

void UpdateHistory(int side, Move move, int ply, int depth) {
  if (move & MoveTactical) return;
  int32_t& credit = HistoryTable[side][move & FromToMask];
  credit += depth * depth;
  if (credit > HistoryCeiling) HalveHistory();
  HistoryStamp++;
  if (move != KillerTable[ply][0]) {
    KillerTable[ply][1] = KillerTable[ply][0];
    KillerTable[ply][0] = move;
  }
}

void ClearHistory() {
  std::memset(HistoryTable, 0, sizeof HistoryTable);
  HistoryStamp++;
  for (int ply = 0; ply < PlyCount; ply++) {
    KillerTable[ply][0] = KillerTable[ply][1] = 0;
    PlyStates()[ply].HashMove = 0;
  }
}

namespace {

// Castling: the word of one of the game's castlings, its right held, the empty squares, the
// rook at home, and the king's square, the squares it crosses and its destination not
// attacked.
bool CastlingIsValid(int side, Move move, int castling) {
  const CastlingRule& rule = CastlingEndingOn(side, MoveTo(move));
  if (move != rule.Word) return false;
  return side == White ? CastlingAllowed<White>(rule, castling, rule.Unattacked)
                       : CastlingAllowed<Black>(rule, castling, rule.Unattacked);
}

}  // namespace

bool IsMoveValid(int side, Move move, int ply) {
  if (move == 0) return false;
  const int from = MoveFrom(move), to = MoveTo(move);
  const int type = MovingType(move), captured = CapturedType(move);
  if (from > 63 || to > 63 || type < Pawn || type > King) return false;
  if (!(Board().Men[side][type] & SquareMask[from])) return false;
  const int enemy = 1 - side;
  const bool toEmpty = !(AllPieces() & SquareMask[to]);
  const bool targetMatches = captured == 0 ? toEmpty : TypeOn(enemy, to) == captured;

  // Every geometry is tested, not only the sliders' paths: a book move is any pair of
  // squares, and a knight, king or pawn capture that its piece cannot make would corrupt
  // the board (a pawn taking the king from afar, a knight landing anywhere).
  switch (type) {
    case Pawn: {
      const int forward = StepForwardOf(side);
      const bool lastRank = to > 55 || to < 8;
      if (lastRank != ((move & MovePromotion) != 0)) return false;
      const Bitboard attacks = side == White ? PawnAttacksWhite[from] : PawnAttacksBlack[from];
      const bool diagonal = (attacks & SquareMask[to]) != 0;
      const bool enPassant = diagonal && toEmpty && to == PlyStates()[ply].EpSquare &&
                             (Board().Men[enemy][Pawn] & SquareMask[to - forward]);
      // A word flagged en passant is made by removing the pawn behind the target, so it is
      // valid exactly when it is one here, whatever its captured field says (the capture
      // generator writes a pawn there, the evasion generator and text moves nothing).
      if (move & MoveEnPassant) return (move & MoveCapture) && enPassant;
      if (to == from + forward) return toEmpty;
      const int startRank = OwnRank(side, Rank2);
      if (to == from + 2 * forward)
        return RankOfSquare(from) == startRank && toEmpty &&
               !(AllPieces() & SquareMask[from + forward]);
      return captured > 0 ? diagonal && targetMatches : enPassant;
    }
    case Knight:
      return (KnightAttacks[from] & SquareMask[to]) && targetMatches;
    case Bishop:
      return (BishopAttacksOf(from) & SquareMask[to]) && targetMatches;
    case Rook:
      return (RookAttacksOf(from) & SquareMask[to]) && targetMatches;
    case Queen:
      return (QueenAttacksOf(from) & SquareMask[to]) && targetMatches;
    default:
      if (move & MoveCastle) return CastlingIsValid(side, move, PlyStates()[ply].Castling);
      return (KingAttacks[from] & SquareMask[to]) && targetMatches;
  }
}

}  // namespace velmo
