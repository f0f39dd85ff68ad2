// The quiet generator: piece moves by kind, pawn steps, double steps, under-promotions by
// capture, then castling.
#include "movegen/genmoves.h"

#include <cassert>

#include "core/attacks.h"
#include "core/castling.h"
#include "movegen/pawnshift.h"

namespace velmo {

namespace {

using namespace gen;

// Masking the attacks with the empty squares drops own and enemy men alike, so each word goes out
// without a captured type or a capture flag.
template <int Side>
inline int32_t* PieceSteps(int32_t* out, int type, Bitboard pieces, Bitboard empty) {
  for (; pieces; pieces = PopLowest(pieces)) {
    const int from = LowestSquare(pieces);
    const Bitboard attacks = PieceAttacksOf(type, from);
    for (Bitboard b = attacks & empty; b; b = PopLowest(b))
      *out++ = MakeMoveWord(from, LowestSquare(b), type);
  }
  return out;
}

// Knight, rook, bishop: the under-promotions in the generator's order.
inline int32_t* UnderPromotions(int32_t* out, Move word) {
  *out++ = word | Move(Knight) << 24;
  *out++ = word | Move(Rook) << 24;
  *out++ = word | Move(Bishop) << 24;
  return out;
}

// The step is the signed distance the pawn moved, so its origin is the target minus the step: a
// white capture towards the a-file landing on 57 (b8) came from 57 - 7 = 50 (c7).
template <int Side>
inline int32_t* CaptureUnderPromotions(int32_t* out, Bitboard destinations, int step) {
  constexpr int Enemy = 1 - Side;
  for (Bitboard b = destinations; b; b = PopLowest(b)) {
    const int to = LowestSquare(b);
    out = UnderPromotions(
        out, MakeMoveWord(to - step, to, Pawn, TypeOn(Enemy, to)) | MoveCapture | MovePromotion);
  }
  return out;
}

template <int Side>
void GenerateQuietsT(int ply) {
  constexpr int Enemy = 1 - Side;
  const PlyState& state = PlyStates()[ply];
  const Bitboard* men = Board().Men[Side];
  const Bitboard empty = ~AllPieces();
  int32_t* const row = QuietList()[ply];
  // Element 0 stays reserved until the count is known; moves start at element 1, where readers
  // such as ForEachLegalMove begin.
  int32_t* out = row + 1;

  out = PieceSteps<Side>(out, Knight, men[Knight], empty);
  out = PieceSteps<Side>(out, Bishop, men[Bishop], empty);
  out = PieceSteps<Side>(out, Rook, men[Rook], empty);
  out = PieceSteps<Side>(out, Queen, men[Queen], empty);
  out = PieceSteps<Side>(out, King, SquareMask[KingSquare(state, Side)], empty);

  // The set holds target squares, not pawns; each origin is found again by stepping back.
  const Bitboard singles = Forward<Side>(men[Pawn]) & empty;
  for (Bitboard b = singles; b; b = PopLowest(b)) {
    const int to = LowestSquare(b);
    const Move word = MakeMoveWord(to - StepForward<Side>, to, Pawn);
    // A push to the last rank yields three words here and no queen promotion.
    if (LastRank<Side> & SquareMask[to])
      out = UnderPromotions(out, word | MovePromotion);
    else
      *out++ = word;
  }
  // Starting from singles proves the passed square empty, and the third-rank mask keeps only pawns
  // that began on their second rank. For white, 12 goes through 20 to 28, and 28 - 16 gives 12
  // back.
  for (Bitboard b = Forward<Side>(singles & ThirdRank<Side>) & empty; b; b = PopLowest(b)) {
    const int to = LowestSquare(b);
    *out++ = MakeMoveWord(to - 2 * StepForward<Side>, to, Pawn);
  }

  // Each target holds an enemy man, so TypeOn has a captured type to find.
  const Bitboard lastRankTargets = Board().Men[Enemy][0] & LastRank<Side>;
  out = CaptureUnderPromotions<Side>(out, CapturesTowardsA<Side>(men[Pawn]) & lastRankTargets,
                                     StepTowardsA<Side>);
  out = CaptureUnderPromotions<Side>(out, CapturesTowardsH<Side>(men[Pawn]) & lastRankTargets,
                                     StepTowardsH<Side>);

  // Castling, short before long: the squares between empty, the rook at home, the king and
  // the squares it crosses not attacked; its end square is left to MakeMove's legality test.
  if (state.Castling & CastleRightsOf(Side)) {
    const CastlingRule &Short = Castlings[Side][CastleShort], &Long = Castlings[Side][CastleLong];
    if (CastlingAllowed<Side>(Short, state.Castling, Short.UnattackedBeforeEnd))
      *out++ = Short.Word;
    if (CastlingAllowed<Side>(Long, state.Castling, Long.UnattackedBeforeEnd)) *out++ = Long.Word;
  }

  // With nothing written, out is still row + 1 and the count is 0.
  row[0] = static_cast<int32_t>(out - row - 1);
  assert(row[0] <= MaxMovesInRow);
}

}  // namespace

void GenerateQuiets(int side, int ply) {
  side == White ? GenerateQuietsT<White>(ply) : GenerateQuietsT<Black>(ply);
}

}  // namespace velmo
