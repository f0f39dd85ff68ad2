// The evaluation driver: material, the win-ability scaling, the pawnless endgames, the lazy
// exit, opposite-coloured bishops and the side-to-move bonus, around the pawn, king and
// piece terms.
#include "eval/eval.h"

#include <cstdlib>

#include "core/bitboards.h"
#include "core/init.h"
#include "egtb/egtb.h"
#include "eval/pawnev.h"
#include "eval/safety.h"
#include "eval/sides.h"

namespace velmo {

thread_local constinit int EvalScore{};
thread_local constinit int EvalKingSq[2]{};
thread_local constinit Bitboard AllPawns{};
thread_local constinit bool CanWin[2]{};
thread_local constinit bool EndgamePhase{};
thread_local constinit uint8_t PassedFiles[2]{};
thread_local constinit int CentreType{};
thread_local constinit Bitboard KingZone[2]{};
thread_local constinit int Attackers[2], AttackWeight[2]{};

namespace {

// Below this many piece units on either side the win-ability rules are consulted.
constexpr int ThinMaterialUnits = 13;

// The piece terms rarely move the score by more than this, so a partial score this far
// outside the window cannot come back into it.
constexpr int LazyMargin = 200;

constexpr int MiddlegameTempo = 20;
constexpr int EndgameTempo = 10;

using namespace sides;

// King, bishop and knight against a bare king mate only in a corner of the bishop's colour:
// side drives the bare king there and brings its own king close.
template <int Side>
bool DriveToBishopCorner(const PlyState& state, int distance) {
  constexpr int Enemy = 1 - Side;
  const Bitboard bishops = Board().Men[Side][Bishop];
  if (UnitsOf<Side>(state) != 6 || UnitsOf<Enemy>(state) != 0 || !Board().Men[Side][Knight] ||
      !bishops)
    return false;
  const int32_t* corner = (bishops & LightSquares) ? LightCornerTable : DarkCornerTable;
  EvalScore += Sign<Side> * (2 * corner[EvalKingSq[Enemy]] - 10 * distance);
  return true;
}

// Side is ahead: push the losing king off the centre and the kings together, without ever
// letting the mop-up turn the sign of the score.
template <int Side>
void MopUp(int distance) {
  constexpr int Enemy = 1 - Side;
  EvalScore -= Sign<Side> * (CentreTable[EvalKingSq[Enemy]] / 2 + 3 * distance);
  if (Sign<Side> * EvalScore < 0) EvalScore = Sign<Side>;
}

}  // namespace

void ScaleUnwinnable() {
  if ((EvalScore > 0 && !CanWin[White]) || (EvalScore < 0 && !CanWin[Black])) EvalScore /= 5;
}

void EvaluatePawnless(int side, int ply) {
  const PlyState& state = PlyStates()[ply];
  // A bare king against a side that can still win: the winner's edge counts double.
  if (state.WhiteUnits == 0 && CanWin[Black]) EvalScore = -2 * std::abs(EvalScore);
  if (state.BlackUnits == 0 && CanWin[White]) EvalScore = 2 * std::abs(EvalScore);

  if (EgtbAvailable) {
    const int result = ProbeEndgameTables(side, ply);
    if (result != NoTableResult) {
      EvalScore = result;
      return;
    }
  }

  const int distance = Distance[EvalKingSq[White]][EvalKingSq[Black]];
  if ((WhiteRooksQueens() | BlackRooksQueens()) == 0 &&
      (DriveToBishopCorner<White>(state, distance) || DriveToBishopCorner<Black>(state, distance)))
    return;

  // Anything else: the mop-up of the side ahead.
  if (EvalScore > 0)
    MopUp<White>(distance);
  else if (EvalScore < 0)
    MopUp<Black>(distance);
}

void HalveOppositeBishops(int ply) {
  const PlyState& state = PlyStates()[ply];
  // Three units and a bishop: the bishop is the side's only piece.
  if (state.WhiteUnits != 3 || state.BlackUnits != 3 || !WhiteBishops() || !BlackBishops()) return;
  const bool opposite = (WhiteBishops() & LightSquares) ? (BlackBishops() & DarkSquares) != 0
                                                        : (BlackBishops() & LightSquares) != 0;
  if (!opposite) return;
  const int whitePawns = PopCount(WhitePawns());
  const int blackPawns = PopCount(BlackPawns());
  if (std::abs(whitePawns - blackPawns) < 2 || (whitePawns < 3 && blackPawns < 3)) EvalScore /= 2;
}

int Evaluate(int side, int ply, int alpha, int beta) {
  const PlyState& state = PlyStates()[ply];
  CanWin[White] = CanWin[Black] = true;
  EvalKingSq[White] = state.WhiteKingSq;
  EvalKingSq[Black] = state.BlackKingSq;
  AllPawns = WhitePawns() | BlackPawns();
  EvalScore = state.Material;

  // Scaled while EvalScore is still the bare material, so it is the material edge of a side
  // that cannot win that shrinks.
  if (state.WhiteUnits < ThinMaterialUnits || state.BlackUnits < ThinMaterialUnits) {
    SetWinFlags(side, ply);
    ScaleUnwinnable();
  }

  // Without pawns only the mop-up counts: no square tables, mobility or tempo.
  if (AllPawns == 0) {
    EvaluatePawnless(side, ply);
    return side == White ? EvalScore : -EvalScore;
  }

  const PawnScores pawns = EvaluatePawns(ply);
  EvaluateKingSafety(ply);  // decides the phase the pawn score is taken in
  EvalScore += EndgamePhase ? pawns.Endgame : pawns.Middlegame;
  if (PassedFiles[White] | PassedFiles[Black]) EvaluatePassedPawns(side, ply);

  // In a pure pawn ending every pawn and king term weighs double.
  if (state.WhiteUnits == 0 && state.BlackUnits == 0) EvalScore *= 2;

  EvaluateTrappedBishops();

  // Lazy exit: the piece terms cannot bring a score this far outside the window back.
  const int partial = side == White ? EvalScore : -EvalScore;
  if (partial + LazyMargin < alpha || partial - LazyMargin > beta) return partial;

  EvaluateBlockedCentrePawns();
  Attackers[White] = AttackWeight[White] = Attackers[Black] = AttackWeight[Black] = 0;
  EvaluateWhiteKnights();
  EvaluateBlackKnights();
  EvaluateWhiteBishops();
  EvaluateBlackBishops();
  EvaluateBishopPairAndLoneBishops(ply);
  EvaluateWhiteRooks();
  EvaluateBlackRooks();
  EvaluateWhiteQueens(ply);
  EvaluateBlackQueens(ply);
  if (!EndgamePhase) EvaluateKingAttack();

  HalveOppositeBishops(ply);

  const int tempo = EndgamePhase ? EndgameTempo : MiddlegameTempo;
  return side == White ? EvalScore + tempo : -(EvalScore - tempo);
}

}  // namespace velmo
