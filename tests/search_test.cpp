// The main search, quiescence and iterative deepening on set-up positions: draw and mate
// scores, the last plies of the stack, quiescence without stand pat in check and with only
// the captures that do not lose material, and the results Think leaves for the move choice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/make.h"
#include "core/tt.h"
#include "eval/eval.h"
#include "helpers.h"
#include "interface/x.h"
#include "movegen/escape.h"
#include "search/fors.h"
#include "search/history.h"
#include "search/search.h"
#include "search/think.h"

namespace velmo {
namespace {

using test::Place;

constexpr int Wide = 32700;  // the widest window the search is given

// Every global a test here changes is put back afterwards; the search runs with a fresh
// transposition table, no clock limit and no progress lines.
class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    interface_ = Interface;
    historyBase_ = HistoryBase(), nodeInterval_ = NodeInterval;
    std::copy(std::begin(HalfMoveClock()), std::end(HalfMoveClock()), halfMoveClock_);
    std::copy(std::begin(KeyHistory()), std::end(KeyHistory()), keyHistory_);
    ttEntries_ = TTEntries;
    FreeTT();
    ASSERT_TRUE(AllocateTT(1 << 16));
    ClearTT();
    ClearHistory();
    PostFlag = false;
    TimeForMove = 1 << 30;
    TimeMode = 3;
    RemainingTime = 0;
    NodeInterval = NodeCountdown = int64_t(1) << 40;
    StopFlag = false;
    SearchStart = LimitStart = ClockDays();
    HistoryBase() = 0;
    NodeCount = 0;
  }
  void TearDown() override {
    Interface = interface_;
    HistoryBase() = historyBase_, NodeInterval = nodeInterval_;
    std::copy(std::begin(halfMoveClock_), std::end(halfMoveClock_), HalfMoveClock());
    std::copy(std::begin(keyHistory_), std::end(keyHistory_), KeyHistory());
    StopFlag = false;
    ClearHistory();
    FreeTT();
    if (ttEntries_) AllocateTT(ttEntries_);
  }

  // Sets up the position and copies its record to ply, as if the search had reached it
  // there with nothing reversible played since the game position.
  static void PlaceAt(const char* fen, int ply) {
    Place(fen);
    if (ply != 1) PlyStates()[ply] = PlyStates()[1];
    PlyStates()[ply - 1].CurrentMove = 0;
    HalfMoveClock()[ply] = 0;
    std::fill(std::begin(KeyHistory()), std::end(KeyHistory()), 0);
  }

 private:
  InterfaceState interface_;
  int historyBase_;
  int64_t nodeInterval_, ttEntries_;
  int32_t halfMoveClock_[PlyCount];
  uint64_t keyHistory_[KeyHistorySize];
};

// Black to move, mated on the back rank: in check and no evasion to generate.
constexpr const char* MatedFen = "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1";
// White a queen up.
constexpr const char* QueenUpFen = "4k3/8/8/8/8/8/8/3QK3 w - - 0 1";

TEST_F(SearchTest, DrawAndMateScores) {
  struct Case {
    const char* name;
    const char* fen;
    int ply;
    int depth;     // 0: quiescence
    int clock;     // HalfMoveClock at the ply
    int repeatAt;  // index of KeyHistory that holds the position's key, -1 for none
    int expected;
    bool atLeast;  // expected is a lower bound
  };
  const Case cases[] = {
      {"mated at ply 4", MatedFen, 4, 3, 0, -1, -32697, false},
      {"mated at ply 4, clock at 99", MatedFen, 4, 3, 99, -1, -32697, false},
      {"mated, but the fifty moves are up", MatedFen, 4, 3, 100, -1, 0, false},
      {"mated, fifty moves up long ago", MatedFen, 4, 3, 180, -1, 0, false},
      {"quiescence: mated at ply 2", MatedFen, 2, 0, 0, -1, -32699, false},
      {"quiescence: mated, but the fifty moves are up", MatedFen, 2, 0, 100, -1, 0, false},
      {"a queen up", QueenUpFen, 4, 3, 4, -1, 1000, true},
      {"a queen up, the position seen two plies before", QueenUpFen, 4, 3, 2, 1, 0, false},
      {"a queen up, seen four plies before", QueenUpFen, 6, 3, 4, 1, 0, false},
      {"a queen up, seen with the other side to move", QueenUpFen, 6, 3, 4, 2, 1000, true},
      {"a queen up, seen before the last capture", QueenUpFen, 4, 3, 1, 1, 1000, true},
      {"quiescence: a queen up, seen two plies before", QueenUpFen, 4, 0, 2, 1, 0, false},
      {"quiescence: seen before the last capture", QueenUpFen, 4, 0, 1, 1, 1000, true},
  };
  for (const Case& c : cases) {
    PlaceAt(c.fen, c.ply);
    ClearTT();
    HalfMoveClock()[c.ply] = c.clock;
    if (c.repeatAt >= 0) KeyHistory()[c.repeatAt] = PlyStates()[c.ply].Key;
    const int side = SideToMove;
    const int score = c.depth > 0 ? Search(side, -Wide, Wide, true, c.depth, c.ply)
                                  : Quiesce(side, -Wide, Wide, c.ply, c.ply);
    if (c.atLeast)
      EXPECT_GE(score, c.expected) << c.name;
    else
      EXPECT_EQ(score, c.expected) << c.name;
  }
}

TEST_F(SearchTest, StalemateIsStoredAsAnExactDraw) {
  const int ply = 3, depth = 2;
  PlaceAt("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", ply);
  ASSERT_FALSE(PlyStates()[ply].InCheck);
  EXPECT_EQ(Search(Black, -Wide, Wide, true, depth, ply), 0);
  bool mateThreat = false, nullAllowed = true;
  PlyStates()[ply].HashBound = -1;
  EXPECT_EQ(ProbeTT(Black, depth, ply, Wide, mateThreat, nullAllowed), 0);
  EXPECT_EQ(PlyStates()[ply].HashBound, ExactBound);
}

// White's king is in check from the pawn that has just come to d5; the only evasion the
// generator finds, c5xd6 en passant, uncovers the bishop on b7. In check with no legal move
// is checkmate, in the main search and in quiescence alike, even when the generator offered
// an evasion that the legality test then refused.
TEST_F(SearchTest, EveryEvasionRefused) {
  const char* fen = "7k/1b6/5q2/2Pp4/4K3/r7/8/8 w - d6 0 1";
  PlaceAt(fen, 2);
  ASSERT_TRUE(PlyStates()[2].InCheck);
  GenerateEvasions(White, 2);
  ASSERT_EQ(CaptureList()[2][0], 1);
  const Move only = CaptureList()[2][1];
  EXPECT_EQ(MoveText(only), "c5d6");
  EXPECT_FALSE(MakeMove(White, only, 2));
  UnmakeMove(White, only);

  EXPECT_EQ(Search(White, -Wide, Wide, true, 2, 2), 2 - 32701);
  PlaceAt(fen, 2);
  EXPECT_EQ(Quiesce(White, -100, 100, 2, 2), 2 - 32701);
}

// At the last plies of the stack only the evaluation is left: no draw rule, no repetition,
// no mate; the main search returns beta there.
TEST_F(SearchTest, LastPliesOfTheStack) {
  for (int ply : {49, 50}) {
    PlaceAt(MatedFen, ply);
    HalfMoveClock()[ply] = 100;
    KeyHistory()[HistoryBase() + ply - 3] = PlyStates()[ply].Key;
    const int expected = ply == 50 ? Evaluate(Black, ply, -Wide, Wide) : 0;
    EXPECT_EQ(Quiesce(Black, -Wide, Wide, ply, ply), expected) << ply;
  }
  PlaceAt(MatedFen, 50);
  EXPECT_NE(Evaluate(Black, 50, -Wide, Wide), 0);
  EXPECT_EQ(Search(Black, -Wide, Wide, true, 3, 50), Wide);
  EXPECT_EQ(Search(Black, -40, 123, true, 3, 50), 123);
  EXPECT_EQ(Search(Black, -40, 123, true, 0, 50), 123);  // before the horizon hands over
}

TEST_F(SearchTest, QuiescenceInCheckDoesNotStandPat) {
  struct Case {
    const char* name;
    const char* fen;
    int expected;  // 0: only bounded below the static evaluation
  };
  const Case cases[] = {
      // The king's only step is b1; the knight then takes the queen.
      {"the queen is lost", "7k/6pp/8/8/8/4Q3/PPn5/K7 w - - 0 1", 0},
      // The only evasion is Qf1, and Rxf1 mates.
      {"the queen is lost and then the king", "k7/8/8/8/2Q5/8/6PP/4r2K w - - 0 1", -32697},
  };
  for (const Case& c : cases) {
    PlaceAt(c.fen, 2);
    ASSERT_TRUE(PlyStates()[2].InCheck) << c.name;
    const int standPat = Evaluate(White, 2, -Wide, Wide);
    const int score = Quiesce(White, -Wide, Wide, 2, 2);
    EXPECT_GT(standPat, 500) << c.name;
    EXPECT_LT(score, 0) << c.name;
    EXPECT_LE(score, standPat - 1000) << c.name;
    if (c.expected != 0) {
      EXPECT_EQ(score, c.expected) << c.name;
    }
  }
}

// Outside check a capture that loses material is not searched at all, while a capture of a
// more valuable piece always is.
TEST_F(SearchTest, QuiescenceSearchesOnlyCapturesThatDoNotLose) {
  struct Case {
    const char* name;
    const char* fen;
    const char* searched;  // the capture that must be searched, "" for none
  };
  const Case cases[] = {
      {"queen takes a pawn a pawn defends", "4k3/8/4p3/3p4/8/8/8/3QK3 w - - 0 1", ""},
      {"rook takes a knight a pawn defends", "4k3/8/4p3/3n4/8/8/8/3RK3 w - - 0 1", ""},
      {"pawn takes a knight a pawn defends", "4k3/8/4p3/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5"},
      {"knight takes a rook a pawn defends", "4k3/8/4p3/3r4/8/4N3/8/4K3 w - - 0 1", "e3d5"},
  };
  for (const Case& c : cases) {
    PlaceAt(c.fen, 2);
    const int standPat = Evaluate(White, 2, -Wide, Wide);
    NodeCount = 0;
    // checkPly below ply: no quiet checks, only the captures.
    const int score = Quiesce(White, -Wide, Wide, 1, 2);
    if (std::string(c.searched).empty()) {
      EXPECT_EQ(NodeCount, 1u) << c.name;
      EXPECT_EQ(score, standPat) << c.name;
      EXPECT_EQ(PlyStates()[2].BestMove, 0) << c.name;
    } else {
      EXPECT_GT(NodeCount, 1u) << c.name;
      EXPECT_GT(score, standPat) << c.name;
      EXPECT_EQ(MoveText(PlyStates()[2].BestMove), c.searched) << c.name;
    }
  }
}

TEST_F(SearchTest, ThinkPlaysASingleLegalMoveAtOnce) {
  // The only legal move is the queen's interposition on f1.
  PlaceAt("k7/8/8/8/2Q5/8/6PP/4r2K w - - 0 1", 1);
  PostFlag = true;
  FixedDepth = 1, MaxDepth = 9;
  LastScore = 12345;
  testing::internal::CaptureStdout();
  const Move move = Think();
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_EQ(MoveText(move), "c4f1");
  EXPECT_EQ(NodeCount, 0u);
  EXPECT_EQ(output, "");
  EXPECT_EQ(LastScore, 12345);
}

TEST_F(SearchTest, ThinkBelowTheFirstIterationTakesTheBestRootMove) {
  // Rxd8+ wins the queen for the rook; quiescence already puts it first.
  PlaceAt("3qk3/8/8/8/8/8/PP6/3RK3 w - - 0 1", 1);
  PostFlag = true;
  FixedDepth = 1, MaxDepth = 2;
  LastScore = 12345;
  testing::internal::CaptureStdout();
  const Move move = Think();
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_EQ(MoveText(move), "d1d8");
  EXPECT_EQ(move, Move(QuietList()[1][1]));
  EXPECT_GT(QuietList()[1][0], 1);
  EXPECT_EQ(NodeCount, 0u);
  EXPECT_EQ(output, "");
  EXPECT_EQ(LastScore, 12345);
}

TEST_F(SearchTest, ThinkFindsMates) {
  struct Case {
    const char* name;
    const char* fen;
    const char* move;  // "" when several moves mate as fast
    int score;
    bool mateFlag;
  };
  const Case cases[] = {
      {"mate in one on the back rank", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", 32699, true},
      {"mate in two with the rooks", "7k/8/8/8/8/8/1R6/R6K w - - 0 1", "", 32697, false},
      {"black mates in one", "r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", "a8a1", 32699, true},
  };
  for (const Case& c : cases) {
    PlaceAt(c.fen, 1);
    ClearTT();
    FixedDepth = 1, MaxDepth = 8;
    const Move move = Think();
    if (std::string(c.move).empty()) {
      EXPECT_NE(move, 0u) << c.name;
    } else {
      EXPECT_EQ(MoveText(move), c.move) << c.name;
    }
    EXPECT_EQ(LastScore, c.score) << c.name;
    EXPECT_EQ(MateFlag, c.mateFlag) << c.name;
    EXPECT_FALSE(StopFlag) << c.name;
  }
}

// d2-d4 looks like the way to hold on, but e4xd3 en passant opens the fourth rank to the rook
// on h4 and mates the boxed king on a4. Deeper iterations find that capture as the hash move
// of the node after d2-d4, so they see it only when the picker plays it from there.
TEST_F(SearchTest, EnPassantRefutationFromTheTableIsSearched) {
  PlaceAt("7N/8/1k2b3/2b5/K3p2r/4P3/3P4/8 w - - 0 1", 1);
  FixedDepth = 1, MaxDepth = 7;
  const Move move = Think();
  EXPECT_NE(MoveText(move), "d2d4");
  EXPECT_NE(move, 0u);
}

// Long searches of a simple ending reach the last plies of the stack (the sanitizer build
// watches the array bounds on the way). The node budget stops Think deterministically: the
// clock is polled once, after NodeInterval nodes, and the time is already up then.
TEST_F(SearchTest, DeepSearchesReachTheLastPlies) {
  const char* fen = "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1";
  PlaceAt(fen, 1);
  const std::vector<std::string> legal = test::LegalMoveTexts(White, 1);
  FixedDepth = 1, MaxDepth = 40;
  TimeForMove = 0;
  NodeInterval = 300000;
  const Move move = Think();
  EXPECT_NE(std::find(legal.begin(), legal.end(), MoveText(move)), legal.end()) << MoveText(move);
  EXPECT_GT(IterationDepth, 8);

  // Straight into the last plies, main search and quiescence, both colours.
  for (int ply : {41, 44, 47}) {
    PlaceAt(fen, ply);
    NodeInterval = NodeCountdown = int64_t(1) << 40;
    TimeForMove = 1 << 30;
    StopFlag = false;
    const int score = Search(White, -Wide, Wide, true, 50 - ply + 4, ply);
    EXPECT_LE(std::abs(score), MateScore) << ply;
  }
  const char* middlegame = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1";
  PlaceAt(middlegame, 46);
  EXPECT_LE(std::abs(Quiesce(Black, -Wide, Wide, 46, 46)), MateScore);
  PlaceAt(middlegame, 47);
  EXPECT_LE(std::abs(Search(Black, -Wide, Wide, true, 3, 47)), MateScore);
}

}  // namespace
}  // namespace velmo
