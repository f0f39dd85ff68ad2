// The pawn structure: the skeleton's terms and the centre type, the passed pawns with the rule
// of the square and the safety of their next step, and the pawn hash that caches skeletons.
#include "eval/pawnev.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/bitboards.h"
#include "core/make.h"
#include "core/tt.h"
#include "eval/eval.h"
#include "helpers.h"

namespace velmo {
namespace {

using test::Place;
using test::Sq;

struct Skeleton {
  int middlegame, endgame;
  int whitePassed, blackPassed, centre;
  bool operator==(const Skeleton&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Skeleton& s) {
  return os << "{" << s.middlegame << ", " << s.endgame << ", " << s.whitePassed << ", "
            << s.blackPassed << ", " << s.centre << "}";
}

// The skeleton of the game position as EvaluatePawns reports it.
Skeleton Read(int ply = 1) {
  const PawnScores scores = EvaluatePawns(ply);
  return {scores.Middlegame, scores.Endgame, WhitePassedFiles, BlackPassedFiles, CentreType};
}

// Each figure is added up per pawn in the comment (square table, then the terms), white's
// pawns first, black's after them with the sign already applied.
TEST(PawnSkeleton, TermsOfEachPawn) {
  struct Case {
    const char* fen;
    Skeleton expected;
  };
  const Case cases[] = {
      // e4 20, passed: d5 stands on a square it attacks. d5 -20, passed for the same reason.
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - -", {0, 0, 0x10, 0x08, 1}},
      // e4 20, isolated on a half-open file -20/-20 (f6 stops it being passed; no candidate:
      // e5 is attacked and undefended). f6 -6, isolated on a half-open file +20/+20.
      {"4k3/8/5p2/8/4P3/8/8/4K3 w - -", {14, 14, 0, 0, 0}},
      // c3 6, backward: c4 is attacked by b5 and defended by nothing, -10/-20 (c6 ahead).
      // d4 20 +2 (defended by c3). b5 -3 -2 (defended by c6; no candidate: b4 fights 0 to 1).
      // c6 -6 -2 (phalanx with d6); d6 -10 -2; neither is backward, each reaches a square
      // defended by the other.
      {"4k3/8/2pp4/1p6/3P4/2P5/8/4K3 w - -", {-7, -17, 0, 0, 1}},
      // d2 in place of d4: c3 has a neighbour below it and is never backward. c3 6 +2
      // (defended by d2); d2 3, not backward (it walks to d4, which c3 defends). Black as
      // above, -25.
      {"4k3/8/2pp4/1p6/8/2P5/3P4/4K3 w - -", {-14, -14, 0, 0, 1}},
      // The black mirror of the backward case: c6 is backward, +10 in the middlegame and 12,
      // not 20, in the endgame. b4 3 +2; c3 6 +2 (phalanx with d3); d3 10 +2. c6 -6 +10/+12;
      // d5 -20 -2.
      {"4k3/8/2p5/3p4/1P6/2PP4/8/4K3 w - -", {7, 9, 0, 0, 1}},
      // c3 walks unopposed up to the blocker on c7: backward, -10/-20 (6 - 10, 6 - 20); b6 10,
      // passed. c7 0, isolated with c3 in front of it, +10/+20.
      {"4k3/2p5/1P6/8/8/2P5/8/4K3 w - -", {16, 16, 0x02, 0, 0}},
      // d4 isolated on a half-open file: 20 - 20/20 - 20. e6 -10 -2 (defended by f7); f7 -2,
      // passed.
      {"4k3/5p2/4p3/8/3P4/8/8/4K3 w - -", {-14, -14, 0, 0x20, 1}},
      // g3 isolated with g6 ahead of it: 1 - 10/1 - 20. f7 -2; g6 -1 -2 (defended by f7).
      {"4k3/5p2/6p1/8/8/6P1/8/4K3 w - -", {-14, -24, 0, 0, 0}},
      // A doubled file: e3 10 and e4 20, both passed, each -7/-10. h7 0, passed.
      {"4k3/7p/8/8/4P3/4P3/8/4K3 w - -", {16, 10, 0x10, 0x80, 1}},
      // d4 20 +4 (phalanx) and a candidate: d5 is attacked by e6 and defended by e4, +12.
      // e4 20 +4. e6 -10 -2 (defended by f7). f7 -2, a candidate: f5 is attacked by e4 and
      // defended by e6, -4.
      {"4k3/5p2/4p3/8/3PP3/8/8/4K3 w - -", {42, 42, 0, 0, 1}},
      // The square table is not symmetric on the second rank: white c2 2 against black c7 0,
      // white f2 0 against black f7 2; the isolated pawns cancel.
      {"4k3/2p5/8/8/8/8/2P5/4K3 w - -", {2, 2, 0, 0, 0}},
      {"4k3/5p2/8/8/8/8/5P2/4K3 w - -", {-2, -2, 0, 0, 0}},
      // Rook pawns have no neighbour across the edge: a5 6 and h4 3 are no phalanx (a5 - 1
      // is h4), nor black a5 -3 and h4 -6. All four pass.
      {"4k3/8/8/P7/7P/8/8/4K3 w - -", {9, 9, 0x81, 0, 0}},
      {"4k3/8/8/p7/7p/8/8/4K3 w - -", {-9, -9, 0, 0x81, 0}},
  };
  for (const Case& c : cases) {
    Place(c.fen);
    EXPECT_EQ(Read(), c.expected) << c.fen;
  }
}

TEST(PawnSkeleton, CentreType) {
  struct Case {
    const char* fen;
    int centre;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/4P3/4K3 w - -", 0},        // one centre pawn
      {"4k3/pp6/8/8/8/8/PP6/4K3 w - -", 0},      // none
      {"4k3/3p4/8/8/8/8/3P4/4K3 w - -", 1},      // two, far apart
      {"4k3/8/8/3pp3/3PP3/8/8/4K3 w - -", 2},    // locked head-on
      {"4k3/8/8/3p4/3Pp3/4P3/8/4K3 w - -", 2},   // locked head-on on different ranks
      {"4k3/8/4p3/3p4/3PP3/8/8/4K3 w - -", 1},   // four, but e6 is not in front of e4
      {"4k3/8/8/3pp3/3PP3/3P4/8/4K3 w - -", 1},  // five
      {"4k3/8/8/8/3PP3/3PP3/8/4K3 w - -", 1},    // four, all white
  };
  for (const Case& c : cases) {
    Place(c.fen);
    EXPECT_EQ(Read().centre, c.centre) << c.fen;
  }
}

// Sets up fen and the evaluation state the passed-pawn stage reads, and returns its terms.
int PassedTerms(const char* fen, bool endgame, int side = White) {
  Place(fen);
  EvalWhiteKingSq = PlyStates()[1].WhiteKingSq;
  EvalBlackKingSq = PlyStates()[1].BlackKingSq;
  AllPawns = WhitePawns() | BlackPawns();
  EvaluatePawns(1);
  EndgamePhase = endgame;
  EvalScore = 0;
  EvaluatePassedPawns(side, 1);
  return EvalScore;
}

// d4 is free; e5, defended by d4, runs into a knight on e6. The second board is the mirror.
TEST(PassedPawns, DefendedAndBlockaded) {
  struct Case {
    const char* fen;
    int sign;
  };
  for (const Case& c :
       {Case{"4k3/8/4n3/4P3/3P4/8/8/4K3 w - -", 1}, Case{"4k3/8/8/3p4/4p3/4N3/8/4K3 w - -", -1}}) {
    // Middlegame: d4 15; e5 30 + 10 (defended), halved to 20.
    EXPECT_EQ(PassedTerms(c.fen, false), c.sign * 35) << c.fen;
    // Endgame. d4: v = 100 + 50 (safe push) - 5 x 4 + 20 x 3 = 190, 20 + (190 x 26 + 128) / 256
    // = 39. e5: its stop square is taken, v = 100 - 5 x 5 + 20 x 2 = 115, 20 + 35 = 55, +20
    // defended, halved to 37.
    EXPECT_EQ(PassedTerms(c.fen, true), c.sign * 76) << c.fen;
  }
  // A friendly man on the stop square does not halve.
  EXPECT_EQ(PassedTerms("4k3/8/4N3/4P3/3P4/8/8/4K3 w - -", false), 15 + 40);
}

// Defenders are found by the pawn attack tables, never across the board's edge: a4 and h4
// are neighbours in square numbers only.
TEST(PassedPawns, NoDefenceAcrossTheEdge) {
  EXPECT_EQ(PassedTerms("4k3/8/8/8/p6p/8/8/4K3 w - -", false), -60);
  EXPECT_EQ(PassedTerms("4k3/8/8/P6P/8/8/8/4K3 w - -", false), 60);
}

// c6 against a bare king on f5, three steps from c8: with white to move the king is too slow
// and v = 100 + 400 + 50 - 5 x 6 + 20 x 3 = 580; with black to move it catches the pawn and
// v = 180. Rank 6 scales by 154 / 256.
TEST(PassedPawns, RuleOfTheSquareAndTheRookPawn) {
  const char* race = "8/8/2P5/5k2/8/8/8/K7 w - -";
  EXPECT_EQ(PassedTerms(race, true, White), 20 + (580 * 154 + 128) / 256);
  EXPECT_EQ(PassedTerms(race, true, Black), 20 + (180 * 154 + 128) / 256);
  // A black knight on the board: the +400 needs a bare king.
  EXPECT_EQ(PassedTerms("6n1/8/2P5/5k2/8/8/8/K7 w - -", true, White), 20 + (180 * 154 + 128) / 256);
  // A rook pawn against knights alone gets +25: a6, v = 100 + 50 - 5 x 6 + 20 x 5 = 220.
  const int rookPawn = 20 + (220 * 154 + 128) / 256;
  EXPECT_EQ(PassedTerms("6n1/8/P7/5k2/8/8/8/K7 w - -", true), rookPawn + 25);
  EXPECT_EQ(PassedTerms("6b1/8/P7/5k2/8/8/8/K7 w - -", true), rookPawn);
  EXPECT_EQ(PassedTerms("6nr/8/P7/5k2/8/8/8/K7 w - -", true), rookPawn);
  EXPECT_EQ(PassedTerms("k7/8/8/8/5K2/p7/8/6N1 w - -", true), -(rookPawn + 25));
}

TEST(PassedPawns, KingCatchesPawn) {
  struct Case {
    int colour, side;
    const char *pawn, *king;
    bool catches;
  };
  const Case cases[] = {
      // e5 needs three moves to e8.
      {White, White, "e5", "b7", true},
      {White, White, "e5", "a6", false},
      {White, Black, "e5", "a6", true},  // the defender's move is a tempo
      {White, Black, "e5", "a3", false},
      // From the starting rank the double step is not counted: six moves, not five.
      {White, White, "e2", "h2", true},
      {White, White, "e2", "h1", false},
      {White, Black, "e2", "h1", true},
      // Black: d4 needs three moves to d1.
      {Black, Black, "d4", "g3", true},
      {Black, Black, "d4", "h4", false},
      {Black, White, "d4", "h4", true},
      {Black, Black, "d7", "h7", true},
      {Black, Black, "d7", "h8", false},
      {Black, White, "d7", "h8", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KingCatchesPawn(c.colour, c.side, Sq(c.pawn), Sq(c.king)), c.catches)
        << c.pawn << " " << c.king << " side " << c.side;
}

TEST(PassedPawns, PawnPushUnsafe) {
  struct Case {
    const char* fen;
    const char* pawn;
    int colour;
    bool unsafe;
  };
  const Case cases[] = {
      {"4k3/8/8/8/4P3/8/8/4K3 w - -", "e4", White, false},
      {"4k3/8/8/4N3/4P3/8/8/4K3 w - -", "e4", White, true},  // own man in the way
      // The knight on f7 takes on e5 and nothing takes back...
      {"4k3/5n2/8/8/4P3/8/8/3RK3 w - -", "e4", White, true},
      // ...unless the rook behind the pawn comes through once it has moved.
      {"4k3/5n2/8/8/4P3/8/8/4RK2 w - -", "e4", White, false},
      // An enemy rook behind the pawn joins the same way.
      {"4k3/8/8/8/4P3/8/7K/4r3 w - -", "e4", White, true},
      // Black: the knight on f3 hits d4; the queen on d8 backs the pawn up.
      {"4k3/8/8/3p4/8/5N2/8/4K3 w - -", "d5", Black, true},
      {"3qk3/8/8/3p4/8/5N2/8/4K3 w - -", "d5", Black, false},
      // Attacked by a pawn and defended by a pawn: the exchange is even.
      {"4k3/8/3p4/8/4PP2/8/8/4K3 w - -", "e4", White, false},
  };
  for (const Case& c : cases) {
    Place(c.fen);
    EXPECT_EQ(PawnPushUnsafe(Sq(c.pawn), c.colour), c.unsafe) << c.fen;
  }
}

// Positions with varied skeletons: the start, an open game, pawns on both wings, passed pawns
// of both colours, a locked centre.
constexpr const char* HashFens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -",
    "4k3/8/2pp4/1p6/3P4/2P5/8/4K3 w - -",
    "8/5k2/1P6/8/2p5/8/5K2/8 w - -",
    "r3k2r/pp3ppp/2p5/3pP3/3P4/8/PP3PPP/R3K2R w KQkq -",
};

class PawnHashTest : public testing::Test {
 protected:
  void SetUp() override {
    savedEntries_ = PawnHashEntries;
    FreePawnHash();
    ASSERT_TRUE(AllocatePawnHash(1024));
  }
  void TearDown() override {
    FreePawnHash();
    if (savedEntries_) AllocatePawnHash(savedEntries_);
  }
  static PawnEntry& SlotOf(uint32_t key) { return PawnHash[key & PawnHashMask]; }
  int64_t savedEntries_ = 0;
};

// Every skeleton computed without a table is what a miss stores and what a hit returns.
TEST_F(PawnHashTest, HitReturnsWhatAMissComputed) {
  for (const char* fen : HashFens) {
    Place(fen);
    FreePawnHash();
    const Skeleton computed = Read();  // nothing to probe: computed, nothing stored
    ASSERT_TRUE(AllocatePawnHash(1024));
    const uint32_t key = PlyStates()[1].PawnKey;
    EXPECT_EQ(Read(), computed) << fen;  // miss
    const PawnEntry& slot = SlotOf(key);
    EXPECT_EQ(slot.Key, key);
    EXPECT_EQ(slot.Middlegame, computed.middlegame);
    EXPECT_EQ(slot.Endgame, computed.endgame);
    EXPECT_EQ(slot.Info,
              uint32_t(computed.whitePassed | computed.blackPassed << 8 | computed.centre << 16));
    WhitePassedFiles = BlackPassedFiles = 0xff;
    CentreType = 7;
    EXPECT_EQ(Read(), computed) << fen;  // hit
  }
}

// The slot is trusted on the key alone: a record of the same key is returned as stored, one
// of another key that shares the slot is replaced.
TEST_F(PawnHashTest, KeyDecidesBetweenHitAndMiss) {
  Place(HashFens[2]);
  FreePawnHash();
  const Skeleton computed = Read();
  ASSERT_TRUE(AllocatePawnHash(1024));
  const uint32_t key = PlyStates()[1].PawnKey;
  PawnEntry& slot = SlotOf(key);

  slot = {key, 111, 0x00025a81, -222};
  EXPECT_EQ(Read(), (Skeleton{111, -222, 0x81, 0x5a, 2}));
  EXPECT_EQ(slot.Middlegame, 111);

  slot = {key ^ 0x400, 111, 0x00025a81, -222};  // above the mask: the same slot
  EXPECT_EQ(Read(), computed);
  EXPECT_EQ(slot.Key, key);
  EXPECT_EQ(slot.Middlegame, computed.middlegame);
}

// Played moves reach new pawn keys through the ply records: the hash answers for the ply
// asked about, and the whole evaluation is the same from a hit as from a miss.
TEST_F(PawnHashTest, EvaluateIsTheSameOnAHit) {
  for (const char* fen : HashFens) {
    Place(fen);
    ForEachLegalMove(White, 1, [&](Move m) {
      FreePawnHash();
      const Skeleton computed = Read(2);
      const int plain = Evaluate(Black, 2, -32700, 32700);
      ASSERT_TRUE(AllocatePawnHash(1024));
      EXPECT_EQ(Evaluate(Black, 2, -32700, 32700), plain) << fen << " " << MoveText(m);
      EXPECT_EQ(Read(2), computed) << fen << " " << MoveText(m);
      EXPECT_EQ(Evaluate(Black, 2, -32700, 32700), plain) << fen << " " << MoveText(m);
    });
  }
}

TEST_F(PawnHashTest, ClearingForgetsKeysAndInfo) {
  Place(HashFens[3]);
  const Skeleton computed = Read();
  PawnEntry& slot = SlotOf(PlyStates()[1].PawnKey);
  ASSERT_NE(slot.Key, 0u);
  ASSERT_NE(slot.Info, 0u);
  PawnHash[PawnHashEntries] = {5, 6, 7, 8};  // the extra record past the mask
  ClearTT();  // a new game clears the pawn hash with the transposition table
  EXPECT_EQ(slot.Key, 0u);
  EXPECT_EQ(slot.Info, 0u);
  EXPECT_EQ(slot.Middlegame, computed.middlegame);  // only key and info are reset
  EXPECT_EQ(PawnHash[PawnHashEntries].Key, 0u);
  EXPECT_EQ(PawnHash[PawnHashEntries].Info, 0u);
  EXPECT_EQ(Read(), computed);
}

TEST_F(PawnHashTest, Allocation) {
  for (int64_t size : {0, -5}) {  // below one means one: every key shares slot 0
    ASSERT_TRUE(AllocatePawnHash(size));
    EXPECT_EQ(PawnHashEntries, 1);
    EXPECT_EQ(PawnHashMask, 0u);
  }
  Place(HashFens[2]);
  Read();
  EXPECT_EQ(PawnHash[0].Key, PlyStates()[1].PawnKey);
  const PawnEntry* table = PawnHash;
  ASSERT_TRUE(AllocatePawnHash(1));  // the same size keeps the table and its records
  EXPECT_EQ(PawnHash, table);
  EXPECT_EQ(PawnHash[0].Key, PlyStates()[1].PawnKey);

  ASSERT_TRUE(AllocatePawnHash(4096));  // a new size starts empty
  EXPECT_EQ(PawnHashMask, 4095u);
  EXPECT_EQ(PawnHash[PlyStates()[1].PawnKey & 4095].Key, 0u);

  table = PawnHash;
  for (int64_t size : {std::numeric_limits<int64_t>::max(), (int64_t(1) << 32) + 1}) {
    EXPECT_FALSE(AllocatePawnHash(size)) << size;  // refused: the old table stays
    EXPECT_EQ(PawnHash, table);
    EXPECT_EQ(PawnHashEntries, 4096);
  }
}

}  // namespace
}  // namespace velmo

namespace velmo {
namespace {

// Two structures can share a pawn key: a record of another structure may name passed files
// that hold no pawn here. The passed-pawn stage must pass over them (it once read a square
// off the board there and crashed a game).
TEST_F(PawnHashTest, ForeignRecordNamingEmptyFiles) {
  Place("4k3/8/8/8/8/8/4P3/4K3 w - -");
  const uint32_t key = PlyStates()[1].PawnKey;
  ClearPawnHash();
  const int own = Evaluate(White, 1, -32700, 32700);
  SlotOf(key) = {key, 0, 0xFFu | 0xFFu << 8, 0};  // every file passed, for both colours
  const int foreign = Evaluate(White, 1, -32700, 32700);
  EXPECT_EQ(WhitePassedFiles, 0xFF);
  EXPECT_EQ(BlackPassedFiles, 0xFF);
  // Only the e-pawn is scored as passed; the skeleton scores of the record (0) replace the
  // pawn's own square and passed terms of the structure.
  EXPECT_LT(foreign, own);
}

}  // namespace
}  // namespace velmo
