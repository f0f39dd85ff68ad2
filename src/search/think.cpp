// Think: iterative deepening from depth 3 with a window of 40 either side of the last
// score, re-searches on fail low and fail high, and the time adjustments they bring.
#include "search/think.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "interface/x_state.h"
#include "search/history.h"
#include "search/root.h"
#include "search/search.h"

namespace velmo {

bool MateFlag;

void PrintInfo(int depth, int score, const char* bound) {
  if (!PostFlag) return;
  // Mate scores shown as 32768 - plies to mate.
  if (score > MateBound) score += 67;
  if (score < -MateBound) score -= 67;
  long long t = static_cast<long long>((ClockDays() - SearchStart) * 8640000);
  if (t < 0 || t > 1000000) t = 0;

  std::string line;
  line.reserve(256);
  if (XboardMode) {
    line += std::to_string(depth) + " " + std::to_string(score) + " " + std::to_string(t) + " " +
            std::to_string(NodeCount) + " ";
  } else {
    line += "info depth " + std::to_string(depth) + " ";
    line += "time " + std::to_string(t * 10) + " ";
    line += "nodes " + std::to_string(NodeCount) + " ";
    if (t > 25) line += "nps " + std::to_string(NodeCount * 100 / static_cast<uint64_t>(t)) + " ";
    if (std::abs(score) <= 32000) {
      line += "score cp " + std::to_string(score) + " ";
      if (bound[0] == 'l') line += "upperbound ";
      if (bound[0] == 'h') line += "lowerbound ";
    } else {
      const int mate = score > 0 ? (32768 - score) / 2 : -((score + 32767) / 2);
      line += "score mate " + std::to_string(mate) + " ";
    }
    if (TbHits > 0) line += "tbhits " + std::to_string(TbHits) + " ";
    line += "pv ";
  }
  for (int k = 0; k < PvLast[1] && k < PlyCount; k++) {
    char text[6];
    WriteMoveText(PvTable[1][k], text);
    line += text;
    line += ' ';
  }
  WriteLine(line);
}

Move Think() {
  const int side = SideToMove;
  int32_t* const root = QuietList[1];

  // 1-4. The root list, fresh counters and clock; a single legal move is played at once.
  BuildRootList(side);
  SearchStart = LastPollTime = ClockDays();
  NodeCount = 0;
  TbHits = 0;
  ClearHistory();
  NodeCountdown = NodeInterval;
  StopFlag = false;
  MateFlag = false;
  int alpha = -MateScore, beta = MateScore;
  if (root[0] == 1) return root[1];

  // 5.
  HistoryBase = HalfMoveClock[1];
  PvTable[1][0] = root[0] > 0 ? root[1] : 0;
  PvLast[1] = 1;
  bool failHigh = false, failLow = false, extended = false;
  int mateCount = 0;
  TbRootWin = false;

  // 6. Iterations.
  const int limit = FixedDepth ? MaxDepth : 50;
  for (int depth = 3; depth <= limit; depth++) {
    IterationDepth = depth;
    int s;
    bool accepted;
    for (;;) {
      if (TbRootWin) return root[0] == 0 ? 0 : PvTable[1][0];
      s = RootSearch(side, alpha, beta, depth);
      if (StopFlag || s == -Infinity) return root[0] == 0 ? 0 : PvTable[1][0];
      if (s == Infinity - 1) MateFlag = true;
      if (std::abs(s) >= 32200) {
        accepted = true;
        break;
      }
      if (s <= alpha) {
        if (depth >= 5) PrintInfo(depth, s, "l");
        if (failHigh) {
          alpha = -Infinity, beta = Infinity;
          failHigh = failLow = false;
          accepted = false;
          break;
        }
        failLow = true;
        if (beta - alpha == 80)
          beta = alpha + 1, alpha = s - 200;
        else
          alpha = -Infinity, beta = s;
        // In 64 bits: the clock and the allotment may each be near the largest int.
        if (int64_t{RemainingTime} - TimeForMove > 3000 && !extended) {
          TimeForMove =
              static_cast<int>(std::min<int64_t>(INT_MAX, int64_t{TimeForMove} + TimeForMove / 3));
          extended = true;
        }
        continue;
      }
      if (s >= beta) {
        if (depth >= 5) PrintInfo(depth, s, "h");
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
        if (beta - alpha == 80)
          alpha = beta - 1, beta = s + 200;
        else
          alpha = s, beta = Infinity;
        continue;
      }
      accepted = true;
      break;
    }
    // 9. Accept: the next window centres on this score.
    if (accepted) {
      failHigh = failLow = false;
      if (extended) {
        extended = false;
        TimeForMove -= TimeForMove / 3;
      }
      if (std::abs(s) > 32200)
        alpha = -Infinity, beta = Infinity;
      else
        alpha = s - 40, beta = s + 40;
    }
    // 10-12. Report, reorder, and decide on another iteration.
    PrintInfo(depth, s, "e");
    SortRootList(PvTable[1][0]);
    LastScore = s;
    if ((ClockDays() - SearchStart) * 8640000 > 0.7 * TimeForMove && TimeMode != 3) break;
    if (s > 32200) {
      if (++mateCount >= 2) break;
    } else {
      mateCount = 0;
    }
  }
  return root[0] == 0 ? 0 : PvTable[1][0];
}

}  // namespace velmo
