// Transposition table: the entry layout, what a probe gives at each depth, the null-move hint,
// mate scores across plies, replacement by depth and age, clearing, side separation, the
// index, and allocation (minimum size, unchanged size, refused sizes, no table at all).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "core/bitboards.h"
#include "core/tt.h"

namespace velmo {
namespace {

constexpr uint64_t KeyA = 0x0123456789abcdefull;
constexpr Move MoveA = MakeMoveWord(12, 28, Pawn);                                      // e2e4
constexpr Move MoveB = MakeMoveWord(36, 43, Pawn, Pawn) | MoveCapture | MoveEnPassant;  // e5d6
constexpr int32_t Untouched = -1;

struct Probe {
  int score;
  int32_t hashMove;
  int32_t hashBound;
  bool mateThreat;
  bool nullAllowed;
};

class TranspositionTable : public ::testing::Test {
 protected:
  void SetUp() override {
    savedEntries_ = TTEntries;
    savedAge_ = SearchAge;
    FreeTT();
    ASSERT_TRUE(AllocateTT(1024));
    SearchAge = 5;
  }
  void TearDown() override {
    FreeTT();
    if (savedEntries_) AllocateTT(savedEntries_);
    SearchAge = savedAge_;
  }

  static Probe Look(int side, uint64_t key, int depth, int ply = 2, int beta = 0,
                    bool mateIn = false) {
    PlyStates()[ply].Key = key;
    PlyStates()[ply].HashMove = PlyStates()[ply].HashBound = Untouched;
    Probe p{0, 0, 0, mateIn, true};
    p.score = ProbeTT(side, depth, ply, beta, p.mateThreat, p.nullAllowed);
    p.hashMove = PlyStates()[ply].HashMove;
    p.hashBound = PlyStates()[ply].HashBound;
    return p;
  }
  static void Put(int side, uint64_t key, int depth, int score, int bound = ExactBound,
                  Move move = MoveA, bool mateThreat = false, int ply = 2) {
    PlyStates()[ply].Key = key;
    StoreTT(side, depth, ply, mateThreat, move, score, bound);
  }
  static const TTEntry& SlotOf(int side, uint64_t key) {
    return TTables[side][uint32_t(key) & TTMask];
  }

 private:
  int64_t savedEntries_ = 0;
  uint8_t savedAge_ = 0;
};

TEST_F(TranspositionTable, EntryLayout) {
  Put(White, KeyA, 7, -2, LowerBound, MoveB, true);
  unsigned char bytes[16];
  std::memcpy(bytes, &SlotOf(White, KeyA), sizeof bytes);
  const unsigned char key[8] = {0xef, 0xcd, 0xab, 0x89, 0x67, 0x45, 0x23, 0x01};
  const unsigned char data[8] = {7,  // depth
                                 0xfe,
                                 0xff,                 // score -2
                                 2 | 1 << 2 | 5 << 3,  // bound, mate threat, age 5
                                 0x24,
                                 0x2b,
                                 0x11,
                                 0x90};  // move
  // The first word is the key XORed with the data word.
  for (int i = 0; i < 8; i++) {
    EXPECT_EQ(bytes[i], key[i] ^ data[i]) << "byte " << i;
    EXPECT_EQ(bytes[8 + i], data[i]) << "byte " << 8 + i;
  }

  const Probe p = Look(White, KeyA, 7);
  EXPECT_EQ(p.score, -2);
  EXPECT_EQ(Move(p.hashMove), MoveB);
  EXPECT_EQ(p.hashBound, LowerBound);
  EXPECT_TRUE(p.mateThreat);
}

// Another thread's store may have replaced one word of an entry and not yet the other: such an
// entry is no hit, whichever word is the newer.
TEST_F(TranspositionTable, AnEntryOfTwoStoresIsNoHit) {
  Put(White, KeyA, 7, 50, ExactBound, MoveA);
  const uint64_t check = SlotOf(White, KeyA).Check, data = SlotOf(White, KeyA).Data;
  Put(White, KeyA, 9, -80, LowerBound, MoveB);
  const uint64_t newData = SlotOf(White, KeyA).Data;
  auto& entry = TTables[White][uint32_t(KeyA) & TTMask];
  entry.Data = data;  // the old data under the new check word
  EXPECT_EQ(Look(White, KeyA, 1).hashMove, Untouched);
  entry.Check = check, entry.Data = newData;  // the new data under the old check word
  EXPECT_EQ(Look(White, KeyA, 1).hashMove, Untouched);
  entry.Data = data;  // both words of one store
  EXPECT_EQ(Look(White, KeyA, 7).score, 50);
}

TEST_F(TranspositionTable, ProbeGivesAScoreOnlyFromDeepEnoughEntries) {
  Put(White, KeyA, 6, 123, ExactBound, MoveA, true);
  Probe p = Look(White, KeyA, 7);  // one ply too shallow: move and threat, no score
  EXPECT_EQ(p.score, NoTableScore);
  EXPECT_EQ(Move(p.hashMove), MoveA);
  EXPECT_EQ(p.hashBound, Untouched);
  EXPECT_TRUE(p.mateThreat);
  for (int depth : {6, 5, 1}) {
    p = Look(White, KeyA, depth);
    EXPECT_EQ(p.score, 123) << depth;
    EXPECT_EQ(p.hashBound, ExactBound) << depth;
  }
  // The flag follows the entry both ways.
  Put(White, KeyA, 6, 123, UpperBound, MoveA, false);
  EXPECT_FALSE(Look(White, KeyA, 6, 2, 0, true).mateThreat);

  // Same slot, one key bit different: a miss that changes nothing.
  p = Look(White, KeyA ^ (uint64_t(1) << 63), 1, 2, 1000, true);
  EXPECT_EQ(p.score, NoTableScore);
  EXPECT_EQ(p.hashMove, Untouched);
  EXPECT_EQ(p.hashBound, Untouched);
  EXPECT_TRUE(p.mateThreat);
  EXPECT_TRUE(p.nullAllowed);
}

TEST_F(TranspositionTable, NullMoveHint) {
  struct Case {
    int bound, probeDepth, beta;
    bool nullAllowed;
  };
  const Case cases[] = {
      {UpperBound, 10, 101, false},  // depth 6 >= 10 - 4, fails low below beta
      {UpperBound, 6, 101, false},   // the same with a usable score
      {UpperBound, 10, 100, true},   // the score is not below beta
      {UpperBound, 11, 101, true},   // too shallow
      {LowerBound, 10, 101, true},  {ExactBound, 10, 101, true},
  };
  for (const Case& c : cases) {
    Put(White, KeyA, 6, 100, c.bound);
    EXPECT_EQ(Look(White, KeyA, c.probeDepth, 2, c.beta).nullAllowed, c.nullAllowed)
        << c.bound << " " << c.probeDepth << " " << c.beta;
  }
}

TEST_F(TranspositionTable, MateScoresAreKeptRelativeToTheRoot) {
  struct Case {
    int score, stored, readAtPly5;
  };
  const Case cases[] = {{32695, 32697, 32693},
                        {-32695, -32697, -32693},
                        {32600, 32600, 32600},
                        {-32600, -32600, -32600}};
  for (const Case& c : cases) {
    Put(White, KeyA, 4, c.score, ExactBound, MoveA, false, 3);
    EXPECT_EQ(int16_t(uint16_t(SlotOf(White, KeyA).Data >> 8)), c.stored) << c.score;
    EXPECT_EQ(Look(White, KeyA, 4, 5).score, c.readAtPly5) << c.score;
  }
}

TEST_F(TranspositionTable, ReplacementByDepthAndAge) {
  Put(White, KeyA, 10, 1);
  Put(White, KeyA, 9, 2);
  EXPECT_EQ(Look(White, KeyA, 1).score, 1);  // deeper entry of this search stays
  Put(White, KeyA, 10, 3);
  EXPECT_EQ(Look(White, KeyA, 1).score, 3);  // equal depth replaces
  SearchAge = 6;
  Put(White, KeyA, 9, 4);
  EXPECT_EQ(Look(White, KeyA, 1).score, 4);  // an earlier search's entry yields

  SearchAge = 31;
  Put(White, KeyA, 10, 5);
  SearchAge = 0;  // the age wraps from 31
  Put(White, KeyA, 9, 6);
  EXPECT_EQ(Look(White, KeyA, 1).score, 6);

  Put(White, KeyA, 10, 7);
  for (int i = 0; i < 32; i++) SearchAge = (SearchAge + 1) % AgeCount;
  Put(White, KeyA, 9, 8);  // stored 32 searches ago: current again
  EXPECT_EQ(Look(White, KeyA, 1).score, 7);
}

TEST_F(TranspositionTable, ClearKeepsMovesButNoScores) {
  Put(White, KeyA, 4, 50, UpperBound, MoveB, true);
  ClearTT();
  Probe p = Look(White, KeyA, 1, 2, 100);
  EXPECT_EQ(p.score, NoTableScore);
  EXPECT_EQ(Move(p.hashMove), MoveB);
  EXPECT_TRUE(p.mateThreat);
  EXPECT_FALSE(p.nullAllowed);
  Put(White, KeyA, 1, 60);  // a cleared entry yields to any store of the same search
  EXPECT_EQ(Look(White, KeyA, 1).score, 60);

  // Every element is cleared, the one past the last index too, and only its depth byte.
  TTables[Black][0].Data = TTables[Black][TTEntries].Data = ~uint64_t(0);
  ClearTT();
  EXPECT_EQ(TTables[Black][0].Data, ~uint64_t(0xff));
  EXPECT_EQ(TTables[Black][TTEntries].Data, ~uint64_t(0xff));
}

TEST_F(TranspositionTable, DepthIsClampedToAByte) {
  Put(White, KeyA, 300, 9);
  EXPECT_EQ(SlotOf(White, KeyA).Data & 0xff, 255u);
  EXPECT_EQ(Look(White, KeyA, 255).score, 9);
  Put(White, KeyA + 1, -3, 9);
  EXPECT_EQ(SlotOf(White, KeyA + 1).Data & 0xff, 0u);
}

TEST_F(TranspositionTable, SidesHaveTablesOfTheirOwn) {
  Put(White, KeyA, 3, 11, ExactBound, MoveA);
  Probe p = Look(Black, KeyA, 3);
  EXPECT_EQ(p.score, NoTableScore);
  EXPECT_EQ(p.hashMove, Untouched);
  Put(Black, KeyA, 3, 22, ExactBound, MoveB);
  p = Look(White, KeyA, 3);
  EXPECT_EQ(p.score, 11);
  EXPECT_EQ(Move(p.hashMove), MoveA);
  p = Look(Black, KeyA, 3);
  EXPECT_EQ(p.score, 22);
  EXPECT_EQ(Move(p.hashMove), MoveB);
}

TEST_F(TranspositionTable, IndexIsTheLowKeyBitsUnderTheMask) {
  // Keys that differ only above the mask share a slot; the full key tells them apart.
  const uint64_t sameSlot[] = {KeyA ^ (uint64_t(1) << 40), KeyA ^ (uint64_t(1) << 20)};
  for (uint64_t other : sameSlot) {
    Put(White, KeyA, 3, 1);
    Put(White, other, 3, 2);
    EXPECT_EQ(Look(White, KeyA, 3).score, NoTableScore);
    EXPECT_EQ(Look(White, other, 3).score, 2);
  }
  Put(White, KeyA, 3, 1);
  Put(White, KeyA ^ 8, 3, 2);  // inside the mask: another slot
  EXPECT_EQ(Look(White, KeyA, 3).score, 1);
  EXPECT_EQ(Look(White, KeyA ^ 8, 3).score, 2);
}

TEST_F(TranspositionTable, Allocation) {
  const uint64_t KeyB = 0xfedcba9876543210ull;
  for (int64_t size : {0, -5}) {  // below one means one: every key shares slot 0
    ASSERT_TRUE(AllocateTT(size));
    EXPECT_EQ(TTEntries, 1);
    EXPECT_EQ(TTMask, 0u);
    Put(White, KeyA, 3, 1);
    Put(White, KeyB, 3, 2);
    EXPECT_EQ(Look(White, KeyA, 3).score, NoTableScore);
    EXPECT_EQ(Look(White, KeyB, 3).score, 2);
  }
  const TTEntry* white = TTables[White];
  ASSERT_TRUE(AllocateTT(1));  // the same size keeps the table and its contents
  EXPECT_EQ(TTables[White], white);
  EXPECT_EQ(Look(White, KeyB, 3).score, 2);

  ASSERT_TRUE(AllocateTT(2048));  // a new size starts empty
  EXPECT_EQ(TTMask, 2047u);
  EXPECT_EQ(Look(White, KeyB, 3).score, NoTableScore);
}

TEST_F(TranspositionTable, RefusedSizeKeepsThePreviousTable) {
  Put(Black, KeyA, 3, 17);
  const TTEntry* black = TTables[Black];
  for (int64_t size : {std::numeric_limits<int64_t>::max(), (int64_t(1) << 32) + 1}) {
    EXPECT_FALSE(AllocateTT(size)) << size;
    EXPECT_EQ(TTables[Black], black);
    EXPECT_EQ(TTEntries, 1024);
    EXPECT_EQ(Look(Black, KeyA, 3).score, 17);
  }
}

// A large new table comes as the system gives it, zeroed and unwritten, and is empty: no key
// finds a score or a move there, key 0 (which an all-zero entry matches) included. Its pages
// are taken by threads in the background meanwhile: what is stored then stays. A new game's
// clear and the same size asked for again work on a few threads, over the whole table.
TEST_F(TranspositionTable, WarmedTablesKeepEveryStore) {
  ASSERT_TRUE(AllocateTT(int64_t(1) << 22));
  // Keys of slots spread over the whole table, no two the same.
  const auto keyOf = [](int i) {
    return (KeyA & ~uint64_t(0xffffffff)) | ((uint64_t(i) * 1048573) & TTMask);
  };
  for (const uint64_t key : {uint64_t(0), KeyA, ~KeyA}) {
    const Probe p = Look(White, key, 1);
    EXPECT_EQ(p.score, NoTableScore) << key;
    EXPECT_EQ(p.hashMove, key == 0 ? 0 : Untouched) << key;
  }
  for (int i = 0; i < 4000; i++) Put(i % 2, keyOf(i), 1 + i % 50, i - 2000);
  for (int i = 0; i < 4000; i++) EXPECT_EQ(Look(i % 2, keyOf(i), 1).score, i - 2000) << i;
  ClearTT();  // a new game, on a few threads: the moves stay, the scores go
  for (int i = 0; i < 4000; i += 7) {
    const Probe p = Look(i % 2, keyOf(i), 1);
    EXPECT_EQ(p.score, NoTableScore) << i;
    EXPECT_EQ(Move(p.hashMove), MoveA) << i;
  }
  ASSERT_TRUE(ReallocateTT(int64_t(1) << 22));
  for (int i = 0; i < 4000; i += 97) EXPECT_EQ(Look(i % 2, keyOf(i), 1).hashMove, Untouched) << i;
}

TEST_F(TranspositionTable, WithoutATableNothingHits) {
  FreeTT();
  EXPECT_EQ(TTEntries, 0);
  ClearTT();
  Put(White, KeyA, 3, 1);
  const Probe p = Look(White, KeyA, 3, 2, 0, true);
  EXPECT_EQ(p.score, NoTableScore);
  EXPECT_EQ(p.hashMove, Untouched);
  EXPECT_TRUE(p.mateThreat);
  EXPECT_TRUE(p.nullAllowed);
}

}  // namespace
}  // namespace velmo
