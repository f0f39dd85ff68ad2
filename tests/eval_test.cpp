// The evaluation driver: tempo, the lazy exit, the pure pawn ending, the record of the ply,
// the pawnless endgames with their mating corners, and the scaling of unwinnable and
// opposite-coloured bishop endings.
#include <gtest/gtest.h>

#include "core/bitboards.h"
#include "core/make.h"
#include "egtb/egtb.h"
#include "eval/eval.h"
#include "helpers.h"

namespace velmo {
namespace {

using test::Place;
using test::Sq;

constexpr int Wide = 32700;

int WhiteView() { return Evaluate(White, 1, -Wide, Wide); }
int BlackView() { return Evaluate(Black, 1, -Wide, Wide); }

// The working state Evaluate sets before the pawnless routine, for calling it directly.
void PrepareState(int score, bool whiteCanWin = true, bool blackCanWin = true) {
  EvalScore = score;
  WhiteCanWin = whiteCanWin;
  BlackCanWin = blackCanWin;
  EvalWhiteKingSq = PlyStates()[1].WhiteKingSq;
  EvalBlackKingSq = PlyStates()[1].BlackKingSq;
  AllPawns = WhitePawns() | BlackPawns();
}

TEST(EvalDriver, StartPositionIsTheTempoForEitherSide) {
  Place(StartFen);
  EXPECT_EQ(WhiteView(), 20);
  EXPECT_EQ(BlackView(), 20);
  Place("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -");
  EXPECT_EQ(WhiteView(), 20);
  EXPECT_EQ(BlackView(), 20);
}

// Black's b8 knight is missing and everything else is mirrored, so the score before the piece
// terms is exactly the 400 of material.
TEST(EvalDriver, LazyExitReturnsThePartialScoreFarOutsideTheWindow) {
  Place("r1bqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
  const int full[2] = {WhiteView(), BlackView()};
  ASSERT_NE(full[White], 400);
  ASSERT_NE(full[Black], -400);
  struct Case {
    int side, alpha, beta;
    bool lazy;
  };
  const Case cases[] = {
      {White, 601, 700, true},     // 400 + 200 < 601
      {White, 600, 700, false},    // 400 + 200 = 600 is not below alpha
      {White, -Wide, 199, true},   // 400 - 200 > 199
      {White, -Wide, 200, false},  // 400 - 200 = 200 is not above beta
      {White, 0, 1000, false},     // the score lies inside the window
      {Black, -199, 0, true},      // -400 + 200 < -199
      {Black, -200, 0, false},     // -400 + 200 = -200 is not below alpha
      {Black, -700, -601, true},   // -400 - 200 > -601
      {Black, -700, -600, false},  // -400 - 200 = -600 is not above beta
  };
  for (const Case& c : cases) {
    const int partial = c.side == White ? 400 : -400;
    EXPECT_EQ(Evaluate(c.side, 1, c.alpha, c.beta), c.lazy ? partial : full[c.side])
        << "side " << c.side << " window " << c.alpha << ".." << c.beta;
  }
}

TEST(EvalDriver, PurePawnEndingDoublesEverythingButTheTempo) {
  struct Case {
    const char* fen;
    int white, black;
  };
  const Case cases[] = {
      // The pawn (100), its square (3) and its passed-pawn base (20), doubled; the king
      // table terms cancel; then the endgame tempo.
      {"4k3/8/8/8/8/8/4P3/4K3 w - -", 2 * 123 + 10, -(2 * 123 - 10)},
      {"4k3/4p3/8/8/8/8/8/4K3 w - -", -2 * 123 + 10, -(-2 * 123 - 10)},
      // A knight on the board is no pawn ending: nothing doubles. 500 material + 23 pawn
      // - 10 for the knight on f1 + 4 x 4 mobility.
      {"4k3/8/8/8/8/8/4P3/4KN2 w - -", 529 + 10, -(529 - 10)},
  };
  for (const Case& c : cases) {
    Place(c.fen);
    EXPECT_EQ(WhiteView(), c.white) << c.fen;
    EXPECT_EQ(BlackView(), c.black) << c.fen;
  }
  // The doubling comes before the lazy exit, so the doubled partial is what it returns.
  Place("4k3/8/8/8/8/8/4P3/4K3 w - -");
  EXPECT_EQ(Evaluate(White, 1, 447, 500), 246);
}

// The material, the units and the king squares all come from the record of the ply asked for:
// after Kb2xc3 the board at ply 2 is king and rook against king.
TEST(EvalDriver, ReadsTheRecordOfThePlyItIsGiven) {
  Place("8/8/8/5k2/8/2n5/1K6/R7 w - -");
  const Move capture = MakeMoveWord(Sq("b2"), Sq("c3"), King, Knight) | MoveCapture;
  ASSERT_TRUE(MakeMove(White, capture, 1));
  // 2 x 600, minus CentreTable[f5] / 2 = 12, minus 3 x Distance[c3][f5] = 9.
  EXPECT_EQ(Evaluate(Black, 2, -Wide, Wide), -(1200 - 12 - 9));
  UnmakeMove(White, capture);
}

// Without pawns only the mop-up counts, so black's view is the exact negation of white's and
// the side to move changes nothing. The win flags are set afresh on every call.
TEST(EvalPawnless, MopUpPullsTheBareKingToTheEdge) {
  struct Case {
    const char* fen;
    int white;
  };
  const Case cases[] = {
      // KQK: 2 x 1200 - CentreTable[d6] / 2 (25 / 2 = 12) - 3 x Distance[e1][d6] (5).
      {"8/8/3k4/8/8/8/8/4KQ2 w - -", 2400 - 12 - 15},
      {"8/8/3k4/8/8/8/8/4KQ2 b - -", 2400 - 12 - 15},
      {"8/8/3K4/8/8/8/8/4kq2 w - -", -2400 + 12 + 15},
      // KRK: 2 x 600 - CentreTable[f5] / 2 - 3 x Distance[b2][f5] (4).
      {"8/8/8/5k2/8/8/1K6/R7 w - -", 1200 - 12 - 12},
      {"r7/1k6/8/8/5K2/8/8/8 w - -", -1200 + 12 + 12},
      // Two bishops have no corner of their own: the plain mop-up, CentreTable[b8] = 5.
      {"1k6/8/2K5/8/3BB3/8/8/8 w - -", 1600 - 2 - 6},
      {"8/8/8/8/8/8/8/4K2k w - -", 0},
  };
  for (const Case& c : cases) {
    Place(c.fen);
    for (const bool tables : {false, true}) {
      // Present tables that know nothing leave the mop-up to decide.
      EgtbAvailable = tables;
      WhiteCanWin = BlackCanWin = false;
      EXPECT_EQ(WhiteView(), c.white) << c.fen;
      WhiteCanWin = BlackCanWin = false;
      EXPECT_EQ(BlackView(), -c.white) << c.fen;
    }
    EgtbAvailable = false;
  }
}

// King, bishop and knight drive the bare king to a corner of the bishop's colour: twice the
// corner table of the bare king's square, minus ten per step between the kings.
TEST(EvalPawnless, BishopAndKnightMateInTheBishopsCorner) {
  struct Case {
    const char* fen;
    int white;
  };
  const Case cases[] = {
      // Black king b8, two steps from the white king. Light bishop e4: LightCornerTable[b8]
      // = 80; dark bishop d4: DarkCornerTable[b8] = 30.
      {"1k6/8/2K5/8/4B3/2N5/8/8 w - -", 1600 + 160 - 20},
      {"1k6/8/2K5/8/3B4/2N5/8/8 w - -", 1600 + 60 - 20},
      // The mirror for black: white king b1. Dark bishop e5: DarkCornerTable[b1] = 80;
      // light bishop d5: LightCornerTable[b1] = 30.
      {"8/8/2n5/4b3/8/2k5/8/1K6 w - -", -1600 - 160 + 20},
      {"8/8/2n5/3b4/8/2k5/8/1K6 w - -", -1600 - 60 + 20},
      // In a corner of the bishop's colour the bare king scores the full 100: light e2 with
      // the king on a8, dark c1 with the king on h8.
      {"k7/8/1K6/8/8/2N5/4B3/8 w - -", 1600 + 200 - 20},
      {"7k/8/6K1/8/8/2N5/8/2B5 w - -", 1600 + 200 - 20},
  };
  for (const Case& c : cases) {
    Place(c.fen);
    EXPECT_EQ(WhiteView(), c.white) << c.fen;
    EXPECT_EQ(BlackView(), -c.white) << c.fen;
  }
}

// Rook against rook with the kings on a1 and h8: CentreTable 0 for both, seven steps apart.
TEST(EvalPawnless, MopUpNeverTurnsTheSign) {
  Place("6rk/8/8/8/8/8/8/KR6 w - -");
  struct Case {
    int score, expected;
  };
  const Case cases[] = {
      {500, 479}, {10, 1}, {21, 0}, {22, 1}, {-500, -479}, {-10, -1}, {-21, 0}, {-22, -1}, {0, 0},
  };
  for (const Case& c : cases) {
    PrepareState(c.score);
    EvaluatePawnless(White, 1);
    EXPECT_EQ(EvalScore, c.expected) << c.score;
  }
}

// Two knights cannot force mate: their scaled edge of 160 gets the mop-up but is not doubled.
TEST(EvalPawnless, BareKingDoublingNeedsAWinnableEdge) {
  Place("7k/8/8/8/8/8/8/KNN5 w - -");
  PrepareState(160, false, true);
  EvaluatePawnless(White, 1);
  EXPECT_EQ(EvalScore, 160 - 0 - 21);
  PrepareState(160);
  EvaluatePawnless(White, 1);
  EXPECT_EQ(EvalScore, 320 - 0 - 21);
  Place("knn5/8/8/8/8/8/8/7K w - -");
  PrepareState(-160, true, false);
  EvaluatePawnless(White, 1);
  EXPECT_EQ(EvalScore, -160 + 0 + 21);
}

TEST(EvalScaling, UnwinnableEdgeCountsAFifthTruncatedTowardZero) {
  struct Case {
    int score;
    bool whiteCanWin, blackCanWin;
    int expected;
  };
  const Case cases[] = {
      {500, false, true, 100}, {7, false, true, 1},   {4, false, true, 0},
      {-7, true, false, -1},   {-4, true, false, 0},  {-9, false, false, -1},
      {7, true, false, 7},     {-7, false, true, -7}, {0, false, false, 0},
  };
  for (const Case& c : cases) {
    EvalScore = c.score;
    WhiteCanWin = c.whiteCanWin;
    BlackCanWin = c.blackCanWin;
    ScaleUnwinnable();
    EXPECT_EQ(EvalScore, c.expected) << c.score << " " << c.whiteCanWin << c.blackCanWin;
  }
}

// Light bishop d3 against dark bishop d6 (or dark d4 against light e6), kings e1 and e8.
TEST(EvalScaling, OppositeBishopsHalveWithClosePawnCounts) {
  struct Case {
    const char* fen;
    bool halved;
  };
  const Case cases[] = {
      {"4k3/pp6/3b4/8/8/3B4/PPP5/4K3 w - -", true},       // 3 against 2
      {"4k3/pp6/4b3/8/3B4/8/PPP5/4K3 w - -", true},       // 3 against 2, colours reversed
      {"4k3/8/3b4/8/8/3B4/PP6/4K3 w - -", true},          // 2 against 0: both fewer than 3
      {"4k3/pp6/3b4/8/8/3B4/PPP4P/4K3 w - -", false},     // 4 against 2
      {"4k3/p7/3b4/8/8/3B4/PPP5/4K3 w - -", false},       // 3 against 1
      {"4k3/ppp5/3b4/8/8/3B4/P7/4K3 w - -", false},       // 1 against 3
      {"4k3/pp6/4b3/8/8/3B4/PPP5/4K3 w - -", false},      // both bishops light
      {"4k3/pp6/3b4/8/8/3N4/PPP5/4K3 w - -", false},      // knight against bishop
      {"4k3/pp2n3/3b4/8/8/3B4/PPP1N3/4K3 w - -", false},  // bishop and knight each
  };
  for (const Case& c : cases) {
    Place(c.fen);
    EvalScore = 301;
    HalveOppositeBishops(1);
    EXPECT_EQ(EvalScore, c.halved ? 150 : 301) << c.fen;
    EvalScore = -301;
    HalveOppositeBishops(1);
    EXPECT_EQ(EvalScore, c.halved ? -150 : -301) << c.fen;
  }
  // Halved after the piece terms and before the endgame tempo. Material 100, pawns +3
  // (phalanxes 1 + 1 + 1 and c2's square 2, black phalanxes -2), bishop squares 2 - 2,
  // mobility 5 x 9 - 5 x 11, lone bishops -12 + 6: 87, halved to 43.
  Place("4k3/pp6/3b4/8/8/3B4/PPP5/4K3 w - -");
  EXPECT_EQ(WhiteView(), 43 + 10);
  EXPECT_EQ(BlackView(), -(43 - 10));
}

}  // namespace
}  // namespace velmo
