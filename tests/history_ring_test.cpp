// The key history as a ring: repetition tests stay exact at any game clock, however long the
// game has run past its fifty-move line.
#include <gtest/gtest.h>

#include "core/fen.h"
#include "helpers.h"
#include "search/search.h"

namespace velmo {
namespace {

TEST(KeyHistory, RepetitionFoundAtAnyGameClock) {
  test::Place(StartFen);
  for (const int clock : {0, 90, 1000, 1023, 1024, 5000, 123456}) {
    // The game reached this position `clock` plies after its last irreversible move; the
    // search has walked two more reversible plies and is back at the same position.
    HistoryBase() = clock;
    HalfMoveClock()[3] = 2;
    PlyStates()[3].Key = PlyStates()[1].Key;
    RecordKey(HistoryBase(), PlyStates()[1].Key);
    RecordKey(HistoryBase() + 1, 0x1234);
    RecordKey(HistoryBase() + 2, PlyStates()[3].Key);
    EXPECT_TRUE(IsRepetition(3)) << clock;
    // A capture in between resets the window: nothing before it counts.
    HalfMoveClock()[3] = 1;
    EXPECT_FALSE(IsRepetition(3)) << clock;
  }
}

TEST(KeyHistory, GameRepetitionCountsTheLastPositions) {
  test::Place(StartFen);
  const uint64_t key = PlyStates()[1].Key;
  for (const int clock : {8, 3000}) {
    for (int i = 0; i < clock; i++) RecordKey(i, i);  // the game's positions, all different
    HalfMoveClock()[1] = GamePly = clock;
    EXPECT_FALSE(IsGameRepetition()) << clock;
    RecordKey(clock - 4, key);
    EXPECT_FALSE(IsGameRepetition()) << clock;  // once before: twofold only
    RecordKey(clock - 8, key);
    EXPECT_TRUE(IsGameRepetition()) << clock;  // twice before: threefold
  }
  HalfMoveClock()[1] = GamePly = 0;
}

// A FEN's clock counts plies the engine never saw: the keys left in the ring by an earlier
// game (here all of them the new position's) are not its history.
TEST(KeyHistory, GameRepetitionLooksNoFurtherBackThanThePositionSetUp) {
  test::Place("4k3/8/8/8/8/8/8/R3K3 w - - 99 70");
  for (int i = 0; i < KeyHistorySize; i++) KeyHistory()[i] = PlyStates()[1].Key;
  EXPECT_EQ(HalfMoveClock()[1], 99);
  EXPECT_FALSE(IsGameRepetition());
}

}  // namespace
}  // namespace velmo
