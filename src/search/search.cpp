// The main alpha-beta search, the root search, the clock poll, the draw tests and the
// principal variation.
#include "search/search.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/attacks.h"
#include "core/make.h"
#include "core/platform.h"
#include "core/tt.h"
#include "egtb/egtb.h"
#include "eval/eval.h"
#include "interface/x_state.h"
#include "search/fors.h"
#include "search/history.h"
#include "search/next.h"
#include "search/see.h"
#include "search/think.h"
#include "search/threads.h"

namespace velmo {

namespace {

// Null move: tried with more than NullMoveMinUnits piece units of one's own above depth 1,
// and above NullMoveEvalDepth only when the static score reaches beta; searched
// NullMoveDepthCut plies shallower. A cut-off with fewer than NullMoveNoVerifyUnits units
// above NullMoveNoVerifyDepth is checked by a search of the node NullVerifyDepthCut plies
// shallower (zugzwang).
constexpr int NullMoveMinUnits = 3;
constexpr int NullMoveEvalDepth = 4;
constexpr int NullMoveDepthCut = 4;
constexpr int NullMoveNoVerifyUnits = 10;
constexpr int NullMoveNoVerifyDepth = 6;
constexpr int NullVerifyDepthCut = 5;
// Internal iterative deepening above this depth, searched IidDepthCut plies shallower.
constexpr int IidMinDepth = 3;
constexpr int IidDepthCut = 2;
// Futility pruning at depths 1 and 2 with these margins, while both sides keep more than
// FutilityMinUnits piece units.
constexpr int FutilityDepth = 2;
constexpr int FutilityMargin[FutilityDepth + 1] = {0, 100, 300};
constexpr int FutilityMinUnits = 9;
// Quiet moves from the LateMoveNumber-th legal one on are searched a ply shallower above
// depth LateMoveMinDepth.
constexpr int LateMoveNumber = 4;
constexpr int LateMoveMinDepth = 2;
// The root names the move it searches (UCI "currmove") from this iteration on.
constexpr int CurrentMoveFromDepth = 8;

// A node's result goes into the table, unless the search has been stopped: a stopped
// search's children return at once, so its score is no search result.
inline void Store(int side, int depth, int ply, bool mateThreat, Move move, int score, int bound) {
  if (!StopFlag) StoreTT(side, depth, ply, mateThreat, move, score, bound);
}

}  // namespace

thread_local constinit uint64_t NodeCount{};
thread_local constinit uint64_t TbHits{};
thread_local constinit int64_t NodeCountdown{};
int64_t NodeInterval;
thread_local constinit int64_t PollInterval{};
thread_local constinit bool StopFlag{};
thread_local constinit double SearchStart{};
thread_local constinit double LimitStart{};
thread_local constinit double LastPollTime{};
thread_local constinit int RootMoveNumber{};
thread_local constinit Listener SearchListener = nullptr;
thread_local constinit int IterationDepth{};
thread_local constinit int SelDepth{};
thread_local constinit bool TbRootWin{};

thread_local constinit Move PvTable[PlyCount][PlyCount + 2]{};
thread_local constinit int PvLast[PlyCount]{};
thread_local constinit bool HelperThread = false;

uint64_t SearchNodes() { return NodeCount + HelperNodes(); }

bool CheckTime() {
  // A helper keeps no clock: it searches until the main thread's search ends.
  if (HelperThread) return HelperPoll();
  LastPollTime = ClockDays();
  NodeCountdown = PollInterval;
  // A front end that has gone reads nothing more: the program ends, whatever the search.
  platform::EndIfOutputGone();
  if (SearchListener) SearchListener();
  if (StopFlag || (NodeLimit != 0 && SearchNodes() >= NodeLimit)) return true;
  return !Pondering && (LastPollTime - LimitStart) * CentisecondsPerDay >= TimeForMove;
}

void RecordKey(int index, uint64_t key) { HistoryKey(index) = key; }

bool IsRepetition(int ply) {
  const int current = HistoryBase() + ply - 1;
  const int oldest = current - HalfMoveClock()[ply];
  const uint64_t key = PlyStates()[ply].Key;
  for (int i = current - 2; i >= oldest && i >= 0; i -= 2)
    if (HistoryKey(i) == key) return true;
  return false;
}

bool IsGameRepetition() {
  const uint64_t key = PlyStates()[1].Key;
  // Back over the reversible plies, but never before the position set up (a FEN's clock
  // counts plies whose keys the engine never saw).
  const int reach = std::min({HalfMoveClock()[1], GamePly, RepetitionWindow});
  int count = 0;
  for (int i = GamePly - reach; i < GamePly; i++)
    if (HistoryKey(i) == key) count++;
  return count >= 2;
}

bool IsPassedPawnMove(int side, int type, int to) {
  if (type != Pawn) return false;
  return side == White ? !(PassedMaskWhite[to] & BlackPawns())
                       : !(PassedMaskBlack[to] & WhitePawns());
}

void UpdatePV(int ply, Move move) {
  PvTable[ply][0] = move;
  const int last = PvLast[ply + 1] < MaxPly ? PvLast[ply + 1] : MaxPly;
  for (int k = 1; k <= last - ply; k++) PvTable[ply][k] = PvTable[ply + 1][k - 1];
  PvLast[ply] = last > ply ? last : ply;
}

int Search(int side, int alpha, int beta, bool nullAllowed, int depth, int ply) {
  PlyState& state = PlyStates()[ply];

  // 1. Count the node, poll the clock now and then; past the stack or the time, unwind.
  NodeCount++;
  if (ply > SelDepth) SelDepth = ply;
  if (--NodeCountdown <= 0 && CheckTime()) StopFlag = true;
  if (ply > MaxPly - 1 || StopFlag) return beta;

  // 2. The horizon: quiescence takes over.
  if (depth <= 0) return Quiesce(side, alpha, beta, ply, ply);

  // 3. Draws by the fifty-move rule and by repetition.
  if (HalfMoveClock()[ply] >= FiftyMoveHalfMoves) return 0;
  RecordKey(HistoryBase() + ply - 1, state.Key);
  if (IsRepetition(ply)) return 0;

  // 4. No line from here can beat a mate already found nearer the root.
  if (Infinity - ply < alpha) return alpha;

  // 5. Node state.
  const bool nullWindow = beta - alpha == 1;
  const bool openWindow = beta - alpha > 1;
  const bool inCheck = state.InCheck;
  const int ownUnits = side == White ? state.WhiteUnits : state.BlackUnits;
  bool mateThreat = false;
  bool failLow = true;
  bool futilityKnown = false;
  int futilityValue = 0;
  state.BestMove = 0;

  // 6. Transposition table; its score counts only in null-window nodes.
  state.HashMove = 0;
  const int tableScore = ProbeTT(side, depth, ply, beta, mateThreat, nullAllowed);
  if (tableScore != NoTableScore && nullWindow) {
    const int bound = state.HashBound;
    if (bound == ExactBound || (bound == UpperBound && tableScore <= alpha) ||
        (bound == LowerBound && tableScore >= beta))
      return tableScore;
  }

  // 7. Endgame tables.
  if (EgtbAvailable && PopCount(AllPieces()) <= 4) {
    const int result = ProbeEndgameTables(side, ply);
    if (result != NoTableResult) {
      TbHits++;
      return side == White ? result : -result;
    }
  }

  // 8. Null move, verified by a reduced search of this node when little material is left.
  if (!inCheck && ownUnits > NullMoveMinUnits && std::abs(beta) < MateBound && nullWindow &&
      !mateThreat && nullAllowed && depth > 1 &&
      (depth <= NullMoveEvalDepth || Evaluate(side, ply, alpha, beta) >= beta)) {
    PlyStates()[ply + 1].BestMove = 0;
    MakeNullMove(ply);
    int v = -Search(1 - side, -beta, 1 - beta, false, depth - NullMoveDepthCut, ply + 1);
    if (v >= beta) {
      if (ownUnits >= NullMoveNoVerifyUnits || depth <= NullMoveNoVerifyDepth) {
        Store(side, depth, ply, mateThreat, state.HashMove, v, LowerBound);
        return v;
      }
      v = Search(side, alpha, beta, false, depth - NullVerifyDepthCut, ply);
      if (v >= beta) {
        Store(side, depth, ply, mateThreat, state.HashMove, v, LowerBound);
        return v;
      }
    }
    if (v < -MateBound) mateThreat = true;
  }

  // 9. Internal iterative deepening finds a move to try first in open nodes.
  if (openWindow && state.HashMove == 0 && depth > IidMinDepth) {
    const int v = Search(side, alpha, beta, nullAllowed, depth - IidDepthCut, ply);
    if (v <= alpha) Search(side, -Infinity, beta, nullAllowed, depth - IidDepthCut, ply);
    state.HashMove = state.BestMove;
  }

  // 10. The move loop.
  PvLast[ply + 1] = ply;
  state.BestMove = 0;
  state.PickStage = 0;
  Move move = inCheck ? NextEvasion(side, ply) : NextMove(side, ply);
  if (inCheck && CaptureList()[ply][0] == 0) return ply - MateScore;
  const int opponentKing = KingSquare(state, 1 - side);
  const Move previous = PlyStates()[ply - 1].CurrentMove;
  int legalMoves = 0;
  bool searchedOne = false;

  for (; move != 0; move = inCheck ? NextEvasion(side, ply) : NextMove(side, ply)) {
    // 11. Extensions known before the move: mate threat, a pawn to the seventh rank,
    // a winning recapture.
    int extension = mateThreat ? 1 : 0;
    const int to = MoveTo(move), type = MovingType(move);
    if (type == Pawn && (PawnStartRanks & SquareMask[to]) && StaticExchange(side, move) >= 0)
      extension = 1;
    if (openWindow && (move & MoveCapture) && (previous & MoveCapture) && MoveTo(previous) == to &&
        StaticExchange(side, move) > 0)
      extension = 1;

    // The pruning conditions that do not depend on the move giving check; the futility
    // value is the static evaluation of this node, so it is taken before the move is made.
    const bool prunable = !mateThreat && !inCheck && std::abs(beta) < MateBound &&
                          !(move & MoveTactical) && nullWindow &&
                          state.WhiteUnits > FutilityMinUnits &&
                          state.BlackUnits > FutilityMinUnits && !IsPassedPawnMove(side, type, to);
    if (prunable && extension == 0 && depth <= FutilityDepth && !futilityKnown) {
      futilityValue = Evaluate(side, ply, alpha, beta) + FutilityMargin[depth];
      futilityKnown = true;
    }

    // 12. Make it; illegal moves are skipped.
    if (!MakeMove(side, move, ply)) {
      UnmakeMove(side, move);
      continue;
    }
    // The child probes the table at once unless it is a quiescence node.
    if (depth > 1) PrefetchTT(1 - side, PlyStates()[ply + 1].Key);
    state.Reduced = false;
    legalMoves++;
    state.CurrentMove = move;
    const bool givesCheck = IsAttackedBy(side, opponentKing);
    PlyStates()[ply + 1].InCheck = givesCheck;
    if (givesCheck) extension = 1;
    if (inCheck && CaptureList()[ply][0] == 1) extension = 1;

    // 13. Futility pruning at depth 1 and 2, a one-ply reduction of late quiet moves.
    int v = 0;
    bool pruned = false;
    if (extension == 0 && prunable && !givesCheck) {
      if (depth <= FutilityDepth && futilityKnown && futilityValue <= alpha) {
        v = futilityValue;
        pruned = true;
      } else if (depth > LateMoveMinDepth && legalMoves >= LateMoveNumber &&
                 move != KillerTable[ply][0] && move != KillerTable[ply][1]) {
        extension = -1;
        state.Reduced = true;
      }
    }

    // 14. Principal-variation search; a reduced move that reaches beta is searched again
    // at full depth. The child's row starts empty, so a child that returns before building
    // one adds nothing to this node's variation.
    while (!pruned) {
      const int newDepth = depth + extension - 1;
      PvLast[ply + 1] = ply;
      if (!searchedOne) {
        v = -Search(1 - side, -beta, -alpha, true, newDepth, ply + 1);
      } else {
        v = -Search(1 - side, -alpha - 1, -alpha, true, newDepth, ply + 1);
        if (v > alpha && v < beta) v = -Search(1 - side, -beta, -alpha, true, newDepth, ply + 1);
      }
      if (state.Reduced && v >= beta) {
        extension = 0;
        state.Reduced = false;
        continue;
      }
      searchedOne = true;
      break;
    }

    // 15. Unmake; a cut-off is stored and credited.
    UnmakeMove(side, move);
    if (v > alpha) {
      state.BestMove = move;
      if (v >= beta) {
        Store(side, depth, ply, mateThreat, move, v, LowerBound);
        UpdateHistory(side, move, ply, depth);
        return v;
      }
      alpha = v;
      UpdatePV(ply, move);
      failLow = false;
    }
  }

  // 16. No legal move: checkmate when in check (every evasion was refused), else stalemate.
  if (legalMoves == 0) {
    alpha = inCheck ? ply - MateScore : 0;
    failLow = false;
  }
  Store(side, depth, ply, mateThreat, state.BestMove, alpha, failLow ? UpperBound : ExactBound);
  return alpha;
}

namespace {

// After a root move, whether the side now to move could take en passant (the tables know
// nothing of en passant, so such a position is searched).
bool EnPassantPossible(int sideToMove) {
  if (!WhitePawns() || !BlackPawns()) return false;
  const int ep = PlyStates()[2].EpSquare;
  if (ep == 0) return false;
  const Bitboard takers = sideToMove == White ? PawnAttacksBlack[ep] : PawnAttacksWhite[ep];
  return (takers & Board().Men[sideToMove][Pawn]) != 0;
}

// The tables' answers for the positions after the root moves, read by ProbeRootMoves once for
// a search. Asked at every iteration instead, the tables were read from disk for each such
// move at each depth on every thread; a helper counts no node for such a move, so beside a
// root that the tables answer whole it read them for every depth to the last without polling
// its stop. The main thread writes the answers before the helpers start and the next search
// only after they have stopped, so every thread reads them without a lock.
struct RootTableAnswer {
  Move RootMove;
  int Result;  // RootProbe's answer (NoRootResult: the tables do not know the position)
};
RootTableAnswer RootAnswers[MoveRowSize];
int RootAnswerCount = 0;
uint64_t RootAnswersKey = 0;  // the root position they were made for

// The answer for the root move when the tables were asked about it, else nullptr.
const RootTableAnswer* RootAnswerOf(Move move) {
  for (int i = 0; i < RootAnswerCount; i++)
    if (RootAnswers[i].RootMove == move) return &RootAnswers[i];
  return nullptr;
}

}  // namespace

void ProbeRootMoves(int side) {
  RootAnswerCount = 0;
  RootAnswersKey = PlyStates()[1].Key;
  // A move takes one man at most: from more than five no root move reaches the tables.
  if (!EgtbAvailable || PopCount(AllPieces()) > 5) return;
  const int32_t* const root = QuietList()[1];
  for (int i = 1; i <= root[0]; i++) {
    const Move move = root[i];
    MakeMove(side, move, 1);
    if (PopCount(AllPieces()) <= 4 && !EnPassantPossible(1 - side))
      RootAnswers[RootAnswerCount++] = {move, RootProbe(1 - side)};
    UnmakeMove(side, move);
  }
}

thread_local constinit int RootLines = 1;

int RootSearch(int side, int alpha, int beta, int depth, int first) {
  int32_t* const root = QuietList()[1];
  // 1. No legal move: the game is over.
  if (root[0] == 0) {
    // Analysis looks at positions; it claims no results.
    if (AnalyzeMode) return -Infinity;
    if (PlyStates()[1].InCheck)
      WriteLine(side == White ? "0-1 {Black Mates}" : "1-0 {White Mates}");
    else
      WriteLine("1/2-1/2 {StaleMate}");
    return -Infinity;
  }

  // 2. Every root move, in list order.
  PlyStates()[0].CurrentMove = 0;
  PvLast[1] = 1;
  const int opponentKing = KingSquare(PlyStates()[1], 1 - side);
  const bool answered = RootAnswerCount > 0 && RootAnswersKey == PlyStates()[1].Key;
  bool searchedOne = false;
  for (int i = first; i <= root[0]; i++) {
    const Move move = root[i];
    RootMoveNumber = i;
    MakeMove(side, move, 1);
    const bool givesCheck = IsAttackedBy(side, opponentKing);
    PlyStates()[2].InCheck = givesCheck;
    const int extension = givesCheck ? 1 : 0;
    PlyStates()[1].CurrentMove = move;

    int v = 0;
    bool resolved = false;
    PvLast[2] = 1;
    if (HalfMoveClock()[2] >= FiftyMoveHalfMoves) {
      // The fifty-move rule draws whatever the tables say of the position.
      resolved = true;
    } else if (const RootTableAnswer* answer = answered ? RootAnswerOf(move) : nullptr) {
      TbHits++;
      const int d = answer->Result;
      if (d != NoRootResult) {
        resolved = true;
        if (d > 0) {
          v = 2 * d - Infinity;
        } else if (d == 0) {
          v = 0;
        } else {
          v = d == -TableMated ? Infinity - 1 : 2 * d + Infinity - 1;
          TbRootWin = true;
        }
      }
    }
    if (!resolved) {
      if (!HelperThread && UciMode && IterationDepth >= CurrentMoveFromDepth)
        WriteLine("info currmove " + std::string(SquareName[MoveFrom(move)]) +
                  SquareName[MoveTo(move)] + " currmovenumber " + std::to_string(i));
      if (!searchedOne) {
        v = -Search(1 - side, -beta, -alpha, true, depth + extension - 1, 2);
      } else {
        v = -Search(1 - side, -alpha - 1, -alpha, true, depth + extension - 1, 2);
        if (alpha < v && v < beta)
          v = -Search(1 - side, -beta, -alpha, true, depth + extension - 1, 2);
      }
      searchedOne = true;
    }
    UnmakeMove(side, move);

    if (v > alpha) {
      PlyStates()[1].BestMove = move;
      if (v >= beta) {
        UpdateHistory(side, move, 1, depth);
        PvTable[1][0] = move;
        PvLast[1] = 1;
        return v;
      }
      alpha = v;
      if (!StopFlag) {
        PvTable[1][0] = move;
        UpdatePV(1, move);
        if (IterationDepth >= ReportedFromDepth && RootLines == 1)
          PrintInfo(IterationDepth, v, "e");
      }
    }
  }
  return alpha;
}

}  // namespace velmo
