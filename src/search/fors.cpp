// Quiescence: stand pat, good captures, evasions in check, and quiet checks at the first
// quiescence ply.
#include "search/fors.h"

#include "core/attacks.h"
#include "core/make.h"
#include "core/sides.h"
#include "eval/eval.h"
#include "movegen/captures.h"
#include "movegen/escape.h"
#include "search/history.h"
#include "search/next.h"
#include "search/search.h"
#include "search/see.h"

namespace velmo {

namespace {

// In check, capturing evasions sort before the others (which go by history) by this much.
constexpr int EvasionCaptureOffset = 100000;
// A single reply to check lets quiet checks be tried two plies further on.
constexpr int SingleReplyCheckPlies = 2;

// Appends move unless it must survive the exchange on its square and does not.
inline int32_t* Keep(int32_t* out, int side, Move move, bool discovering) {
  *out = move;
  if (discovering || StaticExchange(side, move) >= 0) out++;
  return out;
}

inline Move QuietWord(int from, int to, int type, int enemy) {
  const int captured = TypeOn(enemy, to);
  Move m = MakeMoveWord(from, to, type, captured);
  if (captured) m |= MoveCapture;
  return m;
}

// Searches the first count moves of the ply's row; alpha rises with the best score. Returns
// true on a cut-off (alpha then holds the score that reached beta). Every child's check flag
// is tested: a slider moving along the very line it shields uncovers nothing.
bool SearchMoves(int side, int& alpha, int beta, int checkPly, int ply, int count,
                 int& legalMoves) {
  PlyState& state = PlyStates()[ply];
  const int32_t* const row = CaptureList()[ply];
  const int opponentKing = KingSquare(state, 1 - side);
  for (int i = 1; i <= count; i++) {
    const Move m = row[i];
    if (!MakeMove(side, m, ply)) {
      UnmakeMove(side, m);
      continue;
    }
    legalMoves++;
    PlyStates()[ply + 1].InCheck = IsAttackedBy(side, opponentKing);
    PvLast[ply + 1] = ply;
    const int v = -Quiesce(1 - side, -beta, -alpha, checkPly, ply + 1);
    UnmakeMove(side, m);
    if (v > alpha) {
      state.BestMove = m;
      alpha = v;
      if (v >= beta) return true;
      PvLast[ply] = ply - 1;
      UpdatePV(ply, m);
    }
  }
  return false;
}

}  // namespace

void GenerateQuietChecks(int side, int ply, int start) {
  const int enemy = 1 - side;
  const int king = KingSquare(PlyStates()[ply], enemy);
  const Bitboard empty = ~AllPieces();
  const Bitboard notOwn = ~Board().Men[side][0];
  const Bitboard* men = Board().Men[side];
  int32_t* const row = CaptureList()[ply];
  int32_t* out = row + start + 1;

  const Bitboard knightChecks = KnightAttacks[king] & empty;
  const Bitboard bishopChecks = BishopAttacksOf(king) & empty;
  const Bitboard rookChecks = RookAttacksOf(king) & empty;

  for (int type = Knight; type <= Rook; type++) {
    for (Bitboard pieces = men[type]; pieces; pieces = PopLowest(pieces)) {
      const int from = LowestSquare(pieces);
      const bool discovering = ShieldsKing(enemy, king, from);
      Bitboard attacks, checks;
      switch (type) {
        case Knight:
          attacks = KnightAttacks[from], checks = knightChecks;
          break;
        case Bishop:
          attacks = BishopAttacksOf(from), checks = bishopChecks;
          break;
        default:
          attacks = RookAttacksOf(from), checks = rookChecks;
          break;
      }
      for (Bitboard b = attacks & (discovering ? notOwn : checks); b; b = PopLowest(b))
        out = Keep(out, side, QuietWord(from, LowestSquare(b), type, enemy), discovering);
    }
  }
  for (Bitboard pieces = men[Queen]; pieces; pieces = PopLowest(pieces)) {
    const int from = LowestSquare(pieces);
    for (Bitboard b = QueenAttacksOf(from) & (bishopChecks | rookChecks); b; b = PopLowest(b))
      out = Keep(out, side, MakeMoveWord(from, LowestSquare(b), Queen), false);
  }

  const Bitboard pawnChecks =
      (side == White ? PawnAttacksBlack[king] : PawnAttacksWhite[king]) & empty;
  const int forward = StepForwardOf(side);
  const int startRank = OwnRank(side, Rank2);
  for (Bitboard pawns = men[Pawn]; pawns; pawns = PopLowest(pawns)) {
    const int from = LowestSquare(pawns);
    const int single = from + forward;
    if (single < 0 || single > 63) continue;
    const bool discovering = ShieldsKing(enemy, king, from);
    if (pawnChecks & SquareMask[single])
      out = Keep(out, side, MakeMoveWord(from, single, Pawn), discovering);
    if (RankOfSquare(from) == startRank && (empty & SquareMask[single]) &&
        (pawnChecks & SquareMask[single + forward]))
      out = Keep(out, side, MakeMoveWord(from, single + forward, Pawn), discovering);
  }
  row[0] = static_cast<int32_t>(out - row - 1);
}

int Quiesce(int side, int alpha, int beta, int checkPly, int ply) {
  PlyState& state = PlyStates()[ply];

  // 1. Count the node; past the stack only the evaluation; draws; the mate-distance cut.
  NodeCount++;
  NodeCountdown--;
  if (ply > SelDepth) SelDepth = ply;
  if (ply > MaxPly - 1) return Evaluate(side, ply, alpha, beta);
  if (HalfMoveClock()[ply] >= FiftyMoveHalfMoves) return 0;
  RecordKey(HistoryBase() + ply - 1, state.Key);
  if (IsRepetition(ply)) return 0;
  if (Infinity - ply < alpha) return alpha;

  // 2. This ply's variation starts empty.
  PvLast[ply] = ply - 1;
  state.BestMove = 0;
  int32_t* const row = CaptureList()[ply];
  int32_t* const scores = ScoreList()[ply];
  const bool inCheck = state.InCheck;

  if (inCheck) {
    // 3. Every evasion, captures by their exchange, the rest by history.
    GenerateEvasions(side, ply);
    if (row[0] == 0) return ply - MateScore;
    if (row[0] == 1) checkPly += SingleReplyCheckPlies;
    state.GoodCaptures = state.CapturesLeft = row[0];
    for (int i = 1; i <= row[0]; i++) {
      const Move m = row[i];
      if (m & MoveCapture) {
        const int s = StaticExchange(side, m);
        scores[i] = s >= 0 ? s + EvasionCaptureOffset : s - EvasionCaptureOffset;
      } else {
        scores[i] = HistoryTable[side][m & FromToMask];
      }
    }
  } else {
    // 4. Stand pat, then the captures that do not lose material.
    const int standPat = Evaluate(side, ply, alpha, beta);
    if (standPat > alpha) {
      if (standPat >= beta) return standPat;
      alpha = standPat;
    }
    GenerateCaptures(side, ply);
    state.GoodCaptures = 0;
    for (int i = 1; i <= row[0]; i++) {
      const Move m = row[i];
      // Losing captures sort to the end and are not searched.
      const int s = CaptureOrderScore(side, m);
      scores[i] = s >= 0 ? s : -Infinity;
      if (s >= 0) state.GoodCaptures++;
    }
    state.CapturesLeft = state.GoodCaptures;
  }

  // 5. Sort and search the moves worth searching.
  if (state.GoodCaptures > 0) SortByScore(row, scores, row[0]);
  int legalMoves = 0;
  if (SearchMoves(side, alpha, beta, checkPly, ply, state.CapturesLeft, legalMoves)) return alpha;
  // Every evasion was refused by MakeMove: checkmate.
  if (inCheck && legalMoves == 0) return ply - MateScore;

  // 6. Quiet checks, at the first quiescence ply (and below single replies).
  if (ply > checkPly || inCheck) return alpha;
  GenerateQuietChecks(side, ply, 0);
  for (int i = 1; i <= row[0]; i++) scores[i] = HistoryTable[side][row[i] & FromToMask];
  SortByScore(row, scores, row[0]);
  SearchMoves(side, alpha, beta, checkPly, ply, row[0], legalMoves);
  return alpha;
}

}  // namespace velmo
