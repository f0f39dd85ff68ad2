// Building and reordering the root list.
#include "search/root.h"

#include "core/attacks.h"
#include "core/make.h"
#include "movegen/captures.h"
#include "movegen/genmoves.h"
#include "search/fors.h"
#include "search/next.h"
#include "search/search.h"

namespace velmo {

void BuildRootList(int side) {
  // 1. Quiet moves first, then the captures, each in generation order.
  GenerateCaptures(side, 1);
  GenerateQuiets(side, 1);
  int32_t* const root = QuietList[1];
  int32_t* const scores = ScoreList[1];
  const int32_t* const captures = CaptureList[1];
  int count = root[0];
  for (int i = 1; i <= captures[0]; i++) root[++count] = captures[i];
  root[0] = count;

  // 2. Score each legal move by quiescence; illegal ones sink to the end.
  HistoryBase = GamePly;
  const int opponentKing = KingSquare(PlyStates[1], 1 - side);
  for (int i = 1; i <= count; i++) {
    const Move m = root[i];
    if (MakeMove(side, m, 1)) {
      PlyStates[2].InCheck = IsAttackedBy(side, opponentKing);
      scores[i] = -Quiesce(1 - side, -Infinity, Infinity, 2, 2);
    } else {
      scores[i] = -MateScore;
    }
    UnmakeMove(side, m);
  }

  // 3. Order by score and keep the legal moves.
  SortByScore(root, scores, count);
  int legal = 0;
  while (legal < count && scores[legal + 1] > -Infinity) legal++;
  root[0] = legal;
}

void SortRootList(Move move) {
  int32_t* const root = QuietList[1];
  for (int i = 2; i <= root[0]; i++) {
    if (Move(root[i]) != move) continue;
    for (int k = i; k > 1; k--) root[k] = root[k - 1];
    root[1] = move;
    return;
  }
}

}  // namespace velmo
