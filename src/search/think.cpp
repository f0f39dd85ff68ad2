// Think: iterative deepening from depth 3 with a window of 40 either side of the last
// score, re-searches on fail low and fail high, and the time adjustments they bring.
#include "search/think.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/tt.h"
#include "interface/x_state.h"
#include "search/history.h"
#include "search/root.h"
#include "search/search.h"
#include "search/threads.h"

namespace velmo {

thread_local constinit bool MateFlag{};
thread_local constinit bool MateProved{};
thread_local constinit int DepthDone{};
thread_local constinit SearchSlices Slices{};

namespace {

// Iterations and their windows.
constexpr int FirstDepth = 3;
constexpr int AspirationMargin = 40;  // the window either side of the last score
constexpr int AspirationWidth = 2 * AspirationMargin;
constexpr int ReSearchMargin = 200;   // how far a failed window reaches past the score
constexpr int MatesInARowToStop = 2;  // iterations that found a mate
// No new iteration once this share of the allotment has passed (except with a fixed time).
constexpr double IterationTimeShare = 0.7;
// A fail low earns more time while more than this stays on the clock (centiseconds).
constexpr int ExtensionReserve = 3000;

// Progress lines: mate scores are shown as ShownMate - plies to mate, each mate score moved
// out by ShownMateShift; scores up to ShownCentipawnBound in magnitude are shown in
// centipawns. A search time past ShownTimeLimit centiseconds (or below 0) shows as 0; the
// node rate is shown once more than ShownRateAfter centiseconds have passed.
constexpr int ShownMate = 32768;
constexpr int ShownMateShift = ShownMate - Infinity - 1;  // 67
constexpr int ShownCentipawnBound = 32000;
constexpr long long ShownTimeLimit = 1000000;
constexpr long long ShownRateAfter = 25;
constexpr int XboardMate = 100000;

// The lines of a MultiPV search: the last depth done's lines, kept until the next depth has
// them all, and the lines that depth has finished meanwhile; how many the search left for
// the caller (0: none).
constexpr int MaxRootLines = 256;
thread_local constinit RootLine Lines[MaxRootLines + 1]{};
thread_local constinit RootLine FreshLines[MaxRootLines + 1]{};
thread_local constinit int LinesLeft = 0;

// Whether a score proves the mate UCI "go mate" asks for: the side to move mates within
// MateLimit moves (noted in MateProved).
bool MateLimitReached(int score) {
  MateProved = MateLimit > 0 && score > MateFoundBound && (Infinity - score + 1) / 2 <= MateLimit;
  return MateProved;
}

// Whether the time rule ends the search after an iteration: most of the allotment has gone.
bool IterationTimeUsed() {
  return (ClockDays() - LimitStart) * CentisecondsPerDay > IterationTimeShare * TimeForMove &&
         TimeMode != FixedTimeMode && !Pondering;
}

}  // namespace

void PrintProgress() {
  const long long t = static_cast<long long>((ClockDays() - SearchStart) * CentisecondsPerDay);
  if (t <= 0) return;
  const uint64_t nodes = SearchNodes();
  WriteLine("info nodes " + std::to_string(nodes) + " nps " +
            std::to_string(nodes * 100 / static_cast<uint64_t>(t)) + " hashfull " +
            std::to_string(TTHashfull()) + " time " + std::to_string(t * 10));
}

int RaisedAllotment() {
  // In 64 bits: the clock and the allotment may each be near the largest int.
  int64_t raised = int64_t{TimeForMove} + TimeForMove / 3;
  if (TimeMode != FixedTimeMode) {
    const int64_t ceiling = static_cast<int64_t>(RemainingTime * LastMoveShare);
    raised = std::min(raised, std::max<int64_t>(TimeForMove, ceiling));
  }
  return static_cast<int>(std::min<int64_t>(INT_MAX, raised));
}

void PrintInfo(int depth, int score, const char* bound) {
  PrintLine(depth, score, bound, PvTable[1], PvLast[1], 0);
}

void PrintLine(int depth, int score, const char* bound, const Move* pv, int length, int multipv) {
  if (HelperThread || !PostFlag) return;
  const uint64_t nodes = SearchNodes();
  if (score > MateBound) score += ShownMateShift;
  if (score < -MateBound) score -= ShownMateShift;
  long long t = static_cast<long long>((ClockDays() - SearchStart) * CentisecondsPerDay);
  if (t < 0 || t > ShownTimeLimit) t = 0;

  // A mate in moves: positive when the side to move mates, negative when it is mated.
  const bool mateShown = std::abs(score) > ShownCentipawnBound;
  const int mate = score > 0 ? (ShownMate - score) / 2 : -((score + ShownMate - 1) / 2);

  std::string line;
  line.reserve(256);
  if (XboardMode) {
    // xboard reads a mate in N as 100000 + N, being mated in N as -100000 - N.
    const int shown = !mateShown ? score : mate > 0 ? XboardMate + mate : -XboardMate + mate;
    line += std::to_string(depth) + " " + std::to_string(shown) + " " + std::to_string(t) + " " +
            std::to_string(nodes) + " ";
  } else {
    line += "info depth " + std::to_string(depth) + " ";
    // The plies below the root the iteration has reached, where it has searched any.
    if (SelDepth > 1) line += "seldepth " + std::to_string(SelDepth - 1) + " ";
    if (multipv > 0) line += "multipv " + std::to_string(multipv) + " ";
    line += "time " + std::to_string(t * 10) + " ";
    line += "nodes " + std::to_string(nodes) + " ";
    if (t > ShownRateAfter)
      line += "nps " + std::to_string(nodes * 100 / static_cast<uint64_t>(t)) + " ";
    if (!mateShown) {
      line += "score cp " + std::to_string(score) + " ";
      if (bound[0] == 'l') line += "upperbound ";
      if (bound[0] == 'h') line += "lowerbound ";
    } else {
      line += "score mate " + std::to_string(mate) + " ";
    }
    if (TbHits > 0) line += "tbhits " + std::to_string(TbHits) + " ";
    line += "pv ";
  }
  for (int k = 0; k < length && k < PlyCount; k++) {
    char text[6];
    WriteMoveText(pv[k], text);
    line += text;
    line += ' ';
  }
  WriteLine(line);
}

namespace {

// The MultiPV iterations: at each depth the lines one after another, each the best of the root
// moves the lines before it did not take (they stand at the front of the root list), in a
// window round its score of the depth before, opened fully when it fails; then the depth's
// lines together, best first. Searched in slices, a slice goes on after the deepest depth
// done. The move is line 1's of the last depth done, or of the depth under way once its line 1
// is done.
Move ThinkLines(int side, int lines, int limit, bool resuming) {
  int32_t* const root = QuietList()[1];
  int firstDepth = FirstDepth;
  int mateCount = 0;
  if (resuming) {
    firstDepth = Slices.Depth + 1;
    mateCount = Slices.MateCount;
    for (int k = 1; k <= lines; k++) PlaceRootMove(Lines[k].Pv[0], k);
  }
  // The lines of the last depth done (none before this search's first: the lines above hold
  // another search's), and those the depth under way has finished. Stopped within a depth,
  // the search leaves its finished lines, then the depth before's for the moves they do not
  // hold, each move once with its latest score and no more lines than asked for. The
  // principal variation left for the caller is line 1's (its reply is the expected one).
  int complete = resuming ? lines : 0;
  int fresh = 0;
  const auto finish = [&]() -> Move {
    if (complete == 0 && fresh == 0) return root[1];
    int count = fresh;
    for (int k = 1; k <= complete && count < lines; k++) {
      bool held = false;
      for (int f = 1; f <= fresh && !held; f++) held = FreshLines[f].Pv[0] == Lines[k].Pv[0];
      if (!held) FreshLines[++count] = Lines[k];
    }
    std::copy(FreshLines + 1, FreshLines + count + 1, Lines + 1);
    LinesLeft = count;
    std::copy(Lines[1].Pv, Lines[1].Pv + Lines[1].Length, PvTable[1]);
    PvLast[1] = Lines[1].Length;
    return Lines[1].Pv[0];
  };
  for (int depth = firstDepth; depth <= limit; depth++) {
    IterationDepth = depth;
    SelDepth = 0;
    fresh = 0;
    for (int k = 1; k <= lines; k++) {
      const int last = Lines[k].Score;
      int alpha = -Infinity, beta = Infinity;
      if (depth > FirstDepth && std::abs(last) < MateFoundBound)
        alpha = last - AspirationMargin, beta = last + AspirationMargin;
      int s;
      for (;;) {
        PvTable[1][0] = root[k];
        PvLast[1] = 1;
        s = RootSearch(side, alpha, beta, depth, k);
        if (StopFlag || s == -Infinity) return finish();
        if (s <= alpha && alpha > -Infinity) {
          alpha = -Infinity;
        } else if (s >= beta && beta < Infinity) {
          beta = Infinity;
        } else {
          break;
        }
      }
      RootLine& line = FreshLines[k];
      line.Score = s;
      line.Length = std::min(PvLast[1], PlyCount);
      std::copy(PvTable[1], PvTable[1] + line.Length, line.Pv);
      PlaceRootMove(line.Pv[0], k);
      fresh = k;
    }
    std::copy(FreshLines + 1, FreshLines + lines + 1, Lines + 1);
    complete = lines;
    fresh = 0;
    // Best first (a later line may score above an earlier one), the root list in that order.
    std::stable_sort(Lines + 1, Lines + lines + 1,
                     [](const RootLine& a, const RootLine& b) { return a.Score > b.Score; });
    for (int k = 1; k <= lines; k++) PlaceRootMove(Lines[k].Pv[0], k);
    LastScore = Lines[1].Score;
    if (Lines[1].Score == Infinity - 1) MateFlag = true;
    for (int k = 1; k <= lines; k++)
      PrintLine(depth, Lines[k].Score, "e", Lines[k].Pv, Lines[k].Length, k);
    DepthDone = depth;
    if (Slices.On) Slices.Depth = depth, Slices.Best = Lines[1].Pv[0], Slices.Score = LastScore;
    if (MateLimitReached(LastScore) || TbRootWin || IterationTimeUsed()) break;
    mateCount = LastScore > MateFoundBound ? mateCount + 1 : 0;
    Slices.MateCount = mateCount;
    if (mateCount >= MatesInARowToStop && MateLimit == 0) break;
  }
  return finish();
}

// The main thread's search; the helpers, where there are any, search beside it from the
// moment the root list stands until it returns.
Move MainThink() {
  const int side = SideToMove;
  LinesLeft = 0;
  int32_t* const root = QuietList()[1];

  // 1. The root list (the moves the front end keeps the search to), fresh counters and
  // clock; a single legal move is played at once.
  BuildRootList(side);
  FilterRootList(SearchMoves, SearchMoveCount, ExcludedMoves, ExcludedCount);
  SearchStart = LimitStart = LastPollTime = ClockDays();
  NodeCount = 0;
  ForgetHelperNodes();
  const bool resuming = Slices.On && Slices.Depth >= FirstDepth;
  DepthDone = resuming ? Slices.Depth : 0;
  if (Slices.On) SearchStart = Slices.Start, NodeCount = Slices.Nodes;
  TbHits = 0;
  RootMoveNumber = 0;
  if (!resuming) ClearHistory();
  PollInterval =
      SearchListener && NodeInterval > ListeningPollNodes ? ListeningPollNodes : NodeInterval;
  NodeCountdown = PollInterval;
  StopFlag = false;
  MateFlag = MateProved = false;
  int alpha = -MateScore, beta = MateScore;
  if (root[0] == 1) return root[1];
  const auto found = [root] { return root[0] == 0 ? 0 : PvTable[1][0]; };

  // 2. The game's history ends where the search begins.
  HistoryBase() = GamePly;
  PvTable[1][0] = root[0] > 0 ? root[1] : 0;
  PvLast[1] = 1;
  const int limit = FixedDepth ? MaxDepth : MaxPly;
  ProbeRootMoves(side);
  if (root[0] > 1) StartHelpers(side);
  RootLines = std::clamp(MultiPv, 1, std::max(1, std::min(root[0], MaxRootLines)));
  if (RootLines > 1) {
    TbRootWin = false;
    const Move best = ThinkLines(side, RootLines, limit, resuming);
    RootLines = 1;
    return best;
  }
  bool failHigh = false, failLow = false, extended = false;
  int mateCount = 0;
  TbRootWin = false;
  int firstDepth = FirstDepth;
  if (resuming) {
    // A slice goes on after the deepest iteration done, its move first.
    firstDepth = Slices.Depth + 1;
    SortRootList(Slices.Best);
    PvTable[1][0] = Slices.Best;
    LastScore = Slices.Score;
    mateCount = Slices.MateCount;
    if (std::abs(Slices.Score) <= MateFoundBound)
      alpha = Slices.Score - AspirationMargin, beta = Slices.Score + AspirationMargin;
  }

  // 3. Iterations, each searched again in a wider window until its score lies inside one.
  for (int depth = firstDepth; depth <= limit; depth++) {
    IterationDepth = depth;
    SelDepth = 0;
    int s;
    bool accepted;
    for (;;) {
      if (TbRootWin) return found();
      s = RootSearch(side, alpha, beta, depth);
      if (StopFlag || s == -Infinity) return found();
      if (s == Infinity - 1) MateFlag = true;
      if (std::abs(s) >= MateFoundBound) {
        accepted = true;
        break;
      }
      if (s <= alpha) {
        if (depth >= ReportedFromDepth) PrintInfo(depth, s, "l");
        if (failHigh) {
          alpha = -Infinity, beta = Infinity;
          failHigh = failLow = false;
          accepted = false;
          break;
        }
        failLow = true;
        if (beta - alpha == AspirationWidth)
          beta = alpha + 1, alpha = s - ReSearchMargin;
        else
          alpha = -Infinity, beta = s;
        if (int64_t{RemainingTime} - TimeForMove > ExtensionReserve && !extended) {
          TimeForMove = RaisedAllotment();
          extended = true;
        }
        continue;
      }
      if (s >= beta) {
        if (depth >= ReportedFromDepth) PrintInfo(depth, s, "h");
        SortRootList(PvTable[1][0]);
        if (failLow) {
          alpha = -Infinity, beta = Infinity;
          failHigh = failLow = false;
          accepted = false;
          break;
        }
        if (extended) {
          extended = false;
          TimeForMove -= TimeForMove / 4;
        }
        failHigh = true;
        if (beta - alpha == AspirationWidth)
          alpha = beta - 1, beta = s + ReSearchMargin;
        else
          alpha = s, beta = Infinity;
        continue;
      }
      accepted = true;
      break;
    }
    // 4. Accept: the next window centres on this score.
    if (accepted) {
      failHigh = failLow = false;
      if (extended) {
        extended = false;
        TimeForMove -= TimeForMove / 3;
      }
      if (std::abs(s) > MateFoundBound)
        alpha = -Infinity, beta = Infinity;
      else
        alpha = s - AspirationMargin, beta = s + AspirationMargin;
    }
    // 5. Report, reorder, and decide on another iteration.
    PrintInfo(depth, s, "e");
    SortRootList(PvTable[1][0]);
    LastScore = s;
    DepthDone = depth;
    if (Slices.On) Slices.Depth = depth, Slices.Best = PvTable[1][0], Slices.Score = s;
    if (MateLimitReached(s) || IterationTimeUsed()) break;
    if (s > MateFoundBound) {
      // A mate found twice ends the search, unless a shorter one is asked for.
      if (++mateCount >= MatesInARowToStop && MateLimit == 0) break;
    } else {
      mateCount = 0;
    }
    Slices.MateCount = mateCount;
  }
  return found();
}

}  // namespace

Move Think() {
  const Move move = MainThink();
  StopHelpers();
  return move;
}

int LastRootLines(const RootLine*& lines) {
  lines = Lines;
  return LinesLeft;
}

void HelperThink(int side, int offset) {
  int alpha = -MateScore, beta = MateScore;
  for (int depth = FirstDepth + offset; depth <= MaxPly; depth++) {
    IterationDepth = depth;
    SelDepth = 0;
    int s;
    for (;;) {
      s = RootSearch(side, alpha, beta, depth);
      if (StopFlag) return;
      // A failed window opens on the side that failed.
      if (s <= alpha && alpha > -MateScore) {
        alpha = -MateScore;
      } else if (s >= beta && beta < MateScore) {
        SortRootList(PvTable[1][0]);
        beta = MateScore;
      } else {
        break;
      }
    }
    SortRootList(PvTable[1][0]);
    if (std::abs(s) > MateFoundBound)
      alpha = -MateScore, beta = MateScore;
    else
      alpha = s - AspirationMargin, beta = s + AspirationMargin;
  }
}

}  // namespace velmo
