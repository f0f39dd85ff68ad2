// The move pickers: each call resumes at the ply's PickStage and hands out one move;
// captures and quiet moves are generated only when their stage is reached.
#include "search/next.h"

#include <utility>

#include "movegen/captures.h"
#include "movegen/escape.h"
#include "movegen/genmoves.h"
#include "search/history.h"
#include "search/see.h"

namespace velmo {

namespace {

// Stage codes. NextMove passes through them in the order of their codes, but for the two
// old killers (the killers of the ply two above): their stages run between Killer2Stage and
// GenerateQuietsStage.
enum Stage {
  HashStage = 0,
  GenerateCapturesStage = 2,
  GoodCapturesStage = 3,
  Killer1Stage = 4,
  Killer2Stage = 5,
  GenerateQuietsStage = 6,
  FirstHistoryStage = 7,
  HistoryStage = 8,
  RemainingQuietsStage = 9,
  LosingCapturesStage = 10,
  OldKiller1Stage = 11,
  OldKiller2Stage = 12,
};

// A ply's quiet moves with credit in the order of their credit, taken while the credits stay
// as they were (HistoryStamp). Most plies search only quiescence below them, which gives no
// credit, so the order holds for the whole row and each pick no longer scans the row.
struct HistoryOrder {
  uint32_t Stamp;     // HistoryStamp at this ply's last pick
  bool Sorted;        // Index holds the order, taken at Stamp
  int Count, Cursor;  // entries in Index, and the next one to hand out
  int32_t Index[MoveRowSize];
};
thread_local constinit HistoryOrder HistoryOrders[PlyCount]{};

// Puts the row's moves with credit into the ply's order, the highest credit first and equal
// credits in row order: the order in which repeated scans would pick them.
void SortByHistory(int side, const int32_t* row, HistoryOrder& order, int32_t* scores) {
  order.Count = order.Cursor = 0;
  for (int i = 1; i <= row[0]; i++) {
    if (row[i] == 0) continue;
    const int score = HistoryTable[side][row[i] & FromToMask];
    if (score <= 0) continue;
    int j = order.Count++;
    for (; j > 0 && scores[j - 1] < score; j--) {
      order.Index[j] = order.Index[j - 1];
      scores[j] = scores[j - 1];
    }
    order.Index[j] = i;
    scores[j] = score;
  }
  order.Sorted = true;
}

// Picks the first quiet move with the highest history above 0, clears it in the row and
// returns it; 0 when no remaining move has credit. The first pick at a ply, and every pick
// after the credits have changed, scans the row; a second pick with the same credits sorts
// the rest once and later ones take the next in that order.
Move PickByHistory(int side, PlyState& state, int32_t* row, HistoryOrder& order, int32_t* scores) {
  int best = 0;
  if (order.Stamp == HistoryStamp) {
    if (!order.Sorted) SortByHistory(side, row, order, scores);
    if (order.Cursor < order.Count) best = order.Index[order.Cursor++];
  } else {
    order.Stamp = HistoryStamp;
    order.Sorted = false;
    int bestScore = 0;
    for (int i = 1; i <= row[0]; i++) {
      if (row[i] == 0) continue;
      const int score = HistoryTable[side][row[i] & FromToMask];
      if (score > bestScore) best = i, bestScore = score;
    }
  }
  if (best == 0) return 0;
  const Move move = row[best];
  row[best] = 0;
  state.QuietsLeft--;
  return move;
}

}  // namespace

void SortByScore(int32_t* moves, int32_t* scores, int count) {
  // Insertion from the left: each move passes only the lower scores before it, so equal
  // scores keep their order and the result is the one stable order by falling score.
  for (int i = 2; i <= count; i++) {
    const int32_t move = moves[i], score = scores[i];
    int j = i;
    for (; j > 1 && scores[j - 1] < score; j--) {
      moves[j] = moves[j - 1];
      scores[j] = scores[j - 1];
    }
    moves[j] = move;
    scores[j] = score;
  }
}

Move NextMove(int side, int ply) {
  PlyState& state = PlyStates()[ply];
  int32_t* captures = CaptureList()[ply];
  int32_t* quiets = QuietList()[ply];
  const Move hashMove = state.HashMove;
  const Move* killers = KillerTable[ply];
  const Move* oldKillers = KillerTable[ply >= 2 ? ply - 2 : 0];

  switch (state.PickStage) {
    case HashStage:
      state.PickStage = GenerateCapturesStage;
      if (hashMove != 0 && IsMoveValid(side, hashMove, ply)) return hashMove;
      [[fallthrough]];

    case GenerateCapturesStage: {
      state.PickStage = GoodCapturesStage;
      GenerateCaptures(side, ply);
      int32_t* scores = ScoreList()[ply];
      state.GoodCaptures = 0;
      for (int i = 1; i <= captures[0]; i++) {
        const Move m = captures[i];
        if (m == hashMove) {
          scores[i] = -Infinity;  // to the very end of the row
          captures[i] = 0;        // tried already
          continue;
        }
        scores[i] = CaptureOrderScore(side, m);
        if (scores[i] >= 0) state.GoodCaptures++;
      }
      state.CapturesLeft = state.GoodCaptures;
      SortByScore(captures, scores, captures[0]);
    }
      [[fallthrough]];

    case GoodCapturesStage:
      if (state.CapturesLeft > 0) return captures[state.GoodCaptures - state.CapturesLeft-- + 1];
      state.PickStage = Killer1Stage;
      [[fallthrough]];

    case Killer1Stage:
      state.PickStage = Killer2Stage;
      if (killers[0] != hashMove && IsMoveValid(side, killers[0], ply)) return killers[0];
      [[fallthrough]];

    case Killer2Stage:
      state.PickStage = OldKiller1Stage;
      if (killers[1] != hashMove && IsMoveValid(side, killers[1], ply)) return killers[1];
      [[fallthrough]];

    case OldKiller1Stage:
      state.PickStage = OldKiller2Stage;
      if (oldKillers[0] != hashMove && oldKillers[0] != killers[0] && oldKillers[0] != killers[1] &&
          IsMoveValid(side, oldKillers[0], ply))
        return oldKillers[0];
      [[fallthrough]];

    case OldKiller2Stage:
      state.PickStage = GenerateQuietsStage;
      if (oldKillers[1] != hashMove && oldKillers[1] != killers[0] && oldKillers[1] != killers[1] &&
          IsMoveValid(side, oldKillers[1], ply))
        return oldKillers[1];
      [[fallthrough]];

    case GenerateQuietsStage:
      state.PickStage = FirstHistoryStage;
      GenerateQuiets(side, ply);
      state.QuietsLeft = quiets[0];
      [[fallthrough]];

    case FirstHistoryStage:
      state.PickStage = HistoryStage;
      HistoryOrders[ply].Stamp = HistoryStamp - 1;  // the first pick scans
      for (int i = 1; i <= quiets[0]; i++) {
        const Move m = quiets[i];
        if (m == hashMove || m == killers[0] || m == killers[1] || m == oldKillers[0] ||
            m == oldKillers[1]) {
          quiets[i] = 0;
          state.QuietsLeft--;
        }
      }
      [[fallthrough]];

    case HistoryStage:
      if (const Move m = PickByHistory(side, state, quiets, HistoryOrders[ply], ScoreList()[ply]))
        return m;
      state.PickStage = RemainingQuietsStage;
      state.QuietCursor = 0;
      [[fallthrough]];

    case RemainingQuietsStage:
      if (state.QuietsLeft > 0) {
        state.QuietsLeft--;
        while (state.QuietCursor < quiets[0] && quiets[++state.QuietCursor] == 0) {
        }
        const Move m = quiets[state.QuietCursor];
        quiets[state.QuietCursor] = 0;
        if (m != 0) return m;
      }
      state.PickStage = LosingCapturesStage;
      state.CapturesLeft = state.QuietsLeft = captures[0] - state.GoodCaptures;
      [[fallthrough]];

    case LosingCapturesStage:
      if (state.CapturesLeft > 0)
        return captures[state.GoodCaptures + (state.QuietsLeft - state.CapturesLeft--) + 1];
      return 0;
  }
  return 0;
}

Move NextEvasion(int side, int ply) {
  PlyState& state = PlyStates()[ply];
  int32_t* row = CaptureList()[ply];
  const Move hashMove = state.HashMove;

  switch (state.PickStage) {
    case HashStage:
      state.PickStage = GenerateCapturesStage;
      state.GoodCaptures = GenerateEvasions(side, ply);
      if (hashMove != 0 && IsMoveValid(side, hashMove, ply)) return hashMove;
      [[fallthrough]];

    case GenerateCapturesStage:
      if (state.GoodCaptures > 0) {
        state.PickStage = GoodCapturesStage;
        state.CapturesLeft = state.GoodCaptures;
        for (int i = 1, front = 1; i <= row[0]; i++)
          if (row[i] & MoveCapture) std::swap(row[i], row[front++]);
      } else {
        state.CapturesLeft = state.QuietsLeft = row[0];
        state.PickStage = RemainingQuietsStage;
      }
      [[fallthrough]];

    case GoodCapturesStage:
      if (state.PickStage == GoodCapturesStage) {
        while (state.CapturesLeft > 0) {
          const Move m = row[state.GoodCaptures - state.CapturesLeft-- + 1];
          if (m != hashMove) return m;
        }
        state.CapturesLeft = state.QuietsLeft = row[0] - state.GoodCaptures;
        state.PickStage = RemainingQuietsStage;
      }
      [[fallthrough]];

    case RemainingQuietsStage:
      while (state.CapturesLeft > 0) {
        const Move m = row[state.GoodCaptures + (state.QuietsLeft - state.CapturesLeft--) + 1];
        if (m != hashMove) return m;
      }
      return 0;
  }
  return 0;
}

}  // namespace velmo
