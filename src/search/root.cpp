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
  int32_t* const root = QuietList()[1];
  int32_t* const scores = ScoreList()[1];
  const int32_t* const captures = CaptureList()[1];
  int count = root[0];
  // Element 0 of a row holds its count and the moves start at 1, so with 20 quiet moves and 3
  // captures the captures land in 21 to 23.
  for (int i = 1; i <= captures[0]; i++) root[++count] = captures[i];
  root[0] = count;

  // 2. Score each legal move by quiescence; illegal ones sink to the end.
  HistoryBase() = GamePly;
  // Read once, since no move of side shifts the other king.
  const int opponentKing = KingSquare(PlyStates()[1], 1 - side);
  for (int i = 1; i <= count; i++) {
    const Move m = root[i];
    if (MakeMove(side, m, 1)) {
      PlyStates()[2].InCheck = IsAttackedBy(side, opponentKing);
      // The full window keeps alpha and beta from cutting scores short, so the moves can be
      // compared; the sign turns the opponent's view into side's.
      scores[i] = -Quiesce(1 - side, -Infinity, Infinity, 2, 2);
    } else {
      scores[i] = -MateScore;
    }
    // A refused move has to be taken back too, as in Search.
    UnmakeMove(side, m);
  }

  // 3. Order by score and keep the legal moves.
  SortByScore(root, scores, count);
  int legal = 0;
  while (legal < count && scores[legal + 1] > -Infinity) legal++;
  root[0] = legal;
}

void SortRootList(Move move) { PlaceRootMove(move, 1); }

void PlaceRootMove(Move move, int position) {
  int32_t* const root = QuietList()[1];
  for (int i = position + 1; i <= root[0]; i++) {
    if (Move(root[i]) != move) continue;
    // Shifts the moves between up one place: D placed second in A B C D gives A D B C.
    for (int k = i; k > position; k--) root[k] = root[k - 1];
    root[position] = move;
    return;
  }
}

void FilterRootList(const Move* only, int onlyCount, const Move* excluded, int excludedCount) {
  int32_t* const root = QuietList()[1];
  const auto listed = [](Move move, const Move* moves, int count) {
    for (int i = 0; i < count; i++)
      if (moves[i] == move) return true;
    return false;
  };
  const auto kept = [&](Move move) {
    // A move in both lists is dropped.
    return (onlyCount == 0 || listed(move, only, onlyCount)) &&
           !listed(move, excluded, excludedCount);
  };
  int count = 0;
  for (int i = 1; i <= root[0]; i++) count += kept(Move(root[i]));
  // Counting comes first because the pass below overwrites the row in place, after which the whole
  // list could not be restored.
  if (count == 0 || count == root[0]) return;
  int out = 0;
  for (int i = 1; i <= root[0]; i++)
    if (kept(Move(root[i]))) root[++out] = root[i];
  root[0] = out;
}

}  // namespace velmo
