// Win-ability: the flags of every recognised endgame for both colours, the material scaled
// right after the rules run, the race of pawns against a lone rook, and the threshold of
// units below which the rules are consulted at all.
#include <gtest/gtest.h>

#include <vector>

#include "core/bitboards.h"
#include "eval/eval.h"
#include "helpers.h"

namespace velmo {
namespace {

using test::Place;

struct Verdict {
  bool whiteCanWin, blackCanWin;
  int score;  // EvalScore right after the rules and the scaling
};

// Sets up the position and runs the rules from the state Evaluate starts with, the side to
// move of the position passed on.
Verdict Judge(const char* fen) {
  Place(fen);
  const PlyState& state = PlyStates()[1];
  WhiteCanWin = BlackCanWin = true;
  EvalWhiteKingSq = state.WhiteKingSq;
  EvalBlackKingSq = state.BlackKingSq;
  AllPawns = WhitePawns() | BlackPawns();
  EvalScore = state.Material;
  SetWinFlags(SideToMove, 1);
  ScaleUnwinnable();
  return {WhiteCanWin, BlackCanWin, EvalScore};
}

struct Case {
  const char* fen;
  bool whiteCanWin, blackCanWin;
  int score;
};

void ExpectVerdicts(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const Verdict v = Judge(c.fen);
    EXPECT_EQ(v.whiteCanWin, c.whiteCanWin) << c.fen;
    EXPECT_EQ(v.blackCanWin, c.blackCanWin) << c.fen;
    EXPECT_EQ(v.score, c.score) << c.fen;
  }
}

TEST(WinFlags, MaterialThatCannotMate) {
  ExpectVerdicts({
      {"4k3/8/8/8/8/8/8/2B1K3 w - -", false, false, 80},     // lone bishop: 400 / 5
      {"4k3/8/8/8/8/8/8/1NN1K3 w - -", false, false, 160},   // two knights, bare king
      {"4k3/p7/8/8/8/8/8/1NN1K3 w - -", true, true, 700},    // a black pawn: the knights can mate
      {"4k1n1/8/8/8/8/8/8/1NN1K3 w - -", false, false, 80},  // two knights against one
      {"r3k3/8/8/8/8/8/8/3QK3 w - -", true, false, 600},     // queen against rook
      {"rb2k3/8/8/8/8/8/8/3QK3 w - -", false, false, 40},    // queen against rook, bishop
      {"1nnnk3/8/8/8/8/8/8/3QK3 w - -", false, true, 0},     // queen against three minors
      {"2bbk3/8/8/8/8/8/8/3QK3 w - -", true, false, 400},    // queen against two bishops
      {"4kb2/8/8/8/8/8/8/R3K3 w - -", false, false, 40},     // rook against bishop
      {"r3k3/8/8/8/8/8/8/R3K2R w - -", true, false, 600},    // two rooks against one
      {"rn2k3/8/8/8/8/8/8/R3K2R w - -", false, false, 40},   // two rooks against R + N
      {"r3k3/8/8/8/8/8/8/R1B1K3 w - -", false, false, 80},   // rook, bishop against rook
      {"4kn2/8/8/8/8/8/8/R1B1K3 w - -", true, false, 600},   // rook, bishop against knight
      {"4kn2/8/8/8/8/8/8/2BBK3 w - -", true, false, 400},    // bishop pair against knight
      {"4kb2/8/8/8/8/8/8/2BBK3 w - -", false, false, 80},    // bishop pair against bishop
      {"4kn2/8/8/8/8/8/8/2BNK3 w - -", false, false, 80},    // bishop, knight against knight
      {"4k3/8/8/8/8/8/8/2BNK3 w - -", true, false, 800},     // bishop, knight mate
      {"r3k2r/8/8/8/8/8/8/3QKN2 w - -", false, false, 80},   // queen, knight against 2 rooks
      {"r3k3/8/8/8/8/8/8/3QKN2 w - -", true, false, 1000},   // queen, knight against rook
      {"3qk3/8/8/8/8/8/8/R2QK3 w - -", true, false, 600},    // queen and rook: no rule
      {"1nn1k3/8/8/8/8/8/8/4K3 w - -", false, false, -160},  // black's two knights
      {"r3k3/8/8/8/8/8/8/2B1K3 w - -", false, false, -40},   // black's rook against bishop
      {"4k3/8/8/8/8/8/3P4/2B1K3 w - -", true, false, 500},   // a pawn: no material rule
  });
}

TEST(WinFlags, WrongBishopForTheRookPawn) {
  ExpectVerdicts({
      {"1k6/8/8/8/8/8/P7/2B1K3 w - -", false, false, 100},   // dark bishop, king b8: 500 / 5
      {"1k6/8/8/8/8/8/P7/3BK3 w - -", true, false, 500},     // light bishop controls a8
      {"2k5/8/8/8/8/8/P7/2B1K3 w - -", true, false, 500},    // king two steps from a8
      {"6k1/8/8/8/8/8/7P/3BK3 w - -", false, false, 100},    // h-pawn, light bishop
      {"6k1/8/8/8/8/8/7P/2B1K3 w - -", true, false, 500},    // h-pawn, dark bishop
      {"k7/8/8/8/P7/8/P7/2B1K3 w - -", false, false, 120},   // doubled a-pawns
      {"k7/8/8/8/1P6/8/P7/2B1K3 w - -", true, false, 600},   // a b-pawn beside it
      {"1k6/7p/8/8/8/8/P7/2B1K3 w - -", false, true, 80},    // black pawns do not matter
      {"1k6/8/8/8/8/8/P7/2BNK3 w - -", true, false, 900},    // a second piece: no rule
      {"4k3/p7/4b3/8/8/8/8/1K6 w - -", false, false, -100},  // black: a-pawn, light bishop
      {"4k3/p7/3b4/8/8/8/8/1K6 w - -", false, true, -500},   // black: dark bishop controls a1
      {"4k3/7p/3b4/8/8/8/8/6K1 w - -", false, false, -100},  // black: h-pawn, dark bishop
  });
}

TEST(WinFlags, RookPawnsInAPawnEnding) {
  ExpectVerdicts({
      {"k7/8/8/P7/8/8/8/4K3 w - -", false, false, 20},    // king in the corner
      {"8/1k6/8/P7/8/8/8/4K3 w - -", false, false, 20},   // one step from a8
      {"2k5/8/8/P7/8/8/8/4K3 w - -", true, false, 100},   // two steps from a8
      {"6k1/8/8/7P/7P/8/8/4K3 w - -", false, false, 40},  // doubled h-pawns
      {"k7/8/8/P6P/8/8/8/4K3 w - -", true, false, 200},   // pawns on both rook files
      {"1k6/8/8/P7/8/8/8/R3K3 w - -", true, false, 700},  // a piece: no pawn ending
      {"4k3/8/8/8/p7/8/8/1K6 w - -", false, false, -20},  // black a-pawn, king b1
      {"4k3/8/8/8/7p/8/6K1/8 w - -", false, false, -20},  // black h-pawn, king g2
      {"4k3/8/8/8/p7/8/8/2K5 w - -", false, true, -100},  // king c1, two steps from a1
  });
}

// The defending king anywhere on the pawns' file beyond the rearmost pawn, no knight, and no
// bishop of the attacker that could check it there.
TEST(WinFlags, KingInFrontOfPawnsOnOneFile) {
  ExpectVerdicts({
      {"1n6/4k3/8/8/4P3/3B4/8/K7 w - -", false, false, 20},    // king e7 dark, bishop light
      {"1n6/4k3/8/8/4P3/4B3/8/K7 w - -", true, false, 100},    // a dark bishop drives it off
      {"1n6/8/4k3/8/4P3/4B3/8/K7 w - -", false, false, 20},    // king e6 light, bishop dark
      {"1n6/4k3/8/4P3/4P3/8/8/K7 w - -", false, false, -40},   // pawns only, no bishop
      {"1n6/8/8/4P3/4k3/8/4P3/K7 w - -", false, false, -40},   // beyond the rearmost pawn
      {"1n6/8/8/8/4P3/4k3/8/K7 w - -", true, false, -60},      // behind the pawn
      {"1n6/4k3/8/8/3PP3/8/8/K7 w - -", true, false, -40},     // pawns on two files
      {"1b6/4k3/8/4P3/4P3/8/8/KN6 w - -", true, false, 200},   // a knight: no rule
      {"8/4k3/8/8/4P3/8/8/K7 w - -", true, false, 100},        // the defender needs a piece
      {"k7/8/3p4/5b2/8/3p4/3K4/7N w - -", false, false, -40},  // black: king d2 dark, bishop light
      {"k7/8/3p4/5b2/3K4/3p4/8/7N w - -", false, true, -200},  // not in front of the leader d3
      {"k7/4b3/3p4/8/8/3p4/3K4/7N w - -", false, true, -200},  // black's dark bishop
  });
}

TEST(WinFlags, KnightAndPawn) {
  ExpectVerdicts({
      // The defending king on the file in front, the pawn not yet on the seventh.
      {"8/4k3/b7/4P3/8/8/8/KN6 w - -", false, false, 20},
      {"4k3/8/b3P3/8/8/8/8/KN6 w - -", false, false, 20},   // pawn on the sixth
      {"4k3/4P3/b7/8/8/8/8/KN6 w - -", true, false, 100},   // pawn on the seventh
      {"8/8/4k3/8/4P3/8/8/KN6 w - -", true, false, 500},    // a bare king blocks nothing
      {"6nk/8/8/8/3p4/8/3K4/7B w - -", false, false, -20},  // black, pawn d4, king d2
      {"6nk/8/8/8/8/8/3p4/3K3B w - -", false, true, -100},  // black pawn on its seventh
      // A rook pawn on the seventh with the bare king in its corner.
      {"k7/P7/8/8/4N3/8/8/4K3 w - -", false, false, 100},
      {"1k6/8/P7/8/4N3/8/8/4K3 w - -", true, false, 500},  // the pawn on the sixth
      {"8/Pk6/8/8/4N3/8/8/4K3 w - -", false, false, 100},  // king b7, one step from a8
      {"2k5/P7/8/8/4N3/8/8/4K3 w - -", true, false, 500},  // king c8, two steps
      {"7k/7P/8/8/4N3/8/8/4K3 w - -", false, false, 100},
      {"k7/P7/8/8/4N3/8/7p/4K3 w - -", true, true, 400},    // a black pawn left
      {"4k3/8/8/8/4n3/8/7p/7K w - -", false, false, -100},  // black h2, king h1
  });
}

// The race of one pawn against a lone rook: the pawn holds when its king is near and the
// enemy king cannot reach the queening square in time.
TEST(WinFlags, PawnHoldsRookRace) {
  struct Race {
    const char* fen;
    bool holds;
  };
  const Race races[] = {
      // K f5, pawn e6: 3 + 2, less one for the rook not on e8, less one for the tempo = 3
      // against the 3 steps of the king on b6; without the tempo 4.
      {"8/8/1k2P3/5K2/8/8/8/7r w - -", true},
      {"8/8/1k2P3/5K2/8/8/8/7r b - -", false},
      {"4r3/8/1k2P3/5K2/8/8/8/8 w - -", false},  // the rook already on e8
      {"8/8/4P3/8/4K3/8/8/k6r w - -", true},     // king two steps from the pawn
      {"8/8/4P3/8/8/4K3/8/k6r w - -", false},    // three steps: too far
      // The king in front on e7: 1 + 2 + 1 - 1 = 3 with black to move, against 2 from c7.
      {"8/2k1K3/4P3/8/8/8/8/7r w - -", true},
      {"8/2k1K3/4P3/8/8/8/8/7r b - -", false},
      {"8/K7/P7/8/8/8/8/6kr w - -", false},  // in front on the rook file
      {"8/1K6/1P6/8/8/8/8/6kr w - -", true},
      {"4K3/2k1P3/8/8/8/8/8/7r b - -", true},  // on the queening square: 1 + 1 + 1 - 1 = 2
      // Black: K c4, pawn d3 against the king on g3, three steps from d1.
      {"R7/8/8/8/2k5/3p2K1/8/8 b - -", true},
      {"R7/8/8/8/2k5/3p2K1/8/8 w - -", false},
      {"R7/8/8/8/8/7p/7k/3K4 b - -", false},  // in front on the rook file
  };
  for (const Race& r : races) {
    Place(r.fen);
    EvalWhiteKingSq = PlyStates()[1].WhiteKingSq;
    EvalBlackKingSq = PlyStates()[1].BlackKingSq;
    const int colour = WhitePawns() ? White : Black;
    EXPECT_EQ(PawnHoldsRook(colour, SideToMove), r.holds) << r.fen;
  }
}

TEST(WinFlags, PawnsAgainstALoneRook) {
  ExpectVerdicts({
      {"8/8/1k2P3/5K2/8/8/8/7r w - -", true, false, -100},  // the pawn holds
      {"8/8/1k2P3/5K2/8/8/8/7r b - -", true, true, -500},   // it does not
      // Two pawns that both hold: a draw outright, whatever the material says.
      {"8/8/1k2PP2/5K2/8/8/8/7r w - -", true, false, 0},
      {"8/8/1k2PP2/5K2/8/8/8/7r b - -", true, false, -80},  // only f6 holds
      {"8/8/4PP1k/5K2/8/8/8/7r w - -", true, false, -80},   // only e6 holds
      {"3k4/8/4PP2/5K2/8/8/8/7r w - -", true, true, -400},  // neither holds
      {"R7/8/8/8/2k5/2pp2K1/8/8 b - -", false, true, 0},    // black's pawns both hold
      {"R7/8/8/8/2k5/3p2K1/8/8 b - -", false, true, 100},   // black's one pawn
      {"8/8/1k2P3/5K2/8/8/7p/7r w - -", true, true, -600},  // the rook is not alone
  });
}

TEST(WinFlags, RookAndPawnAgainstRook) {
  ExpectVerdicts({
      // The defending king on b8, its rook three files away on the long side.
      {"1k6/8/8/1P6/6K1/8/4r3/7R w - -", false, false, 20},
      {"1k6/8/8/1P6/6K1/8/3r4/7R w - -", true, false, 100},  // two files: no rule at all
      {"6k1/8/8/6P1/1K6/8/3r4/R7 w - -", false, false, 20},  // g-pawn, rook on the d-file
      {"6k1/8/8/6P1/1K6/8/4r3/R7 w - -", true, false, 100},  // on the e-file
      {"8/1r6/4k3/8/4P3/8/8/K6R w - -", false, false, 20},   // the king in front
      {"8/1r6/8/8/4P3/4k3/8/K6R w - -", true, false, 100},   // the king behind
      // The pawn on a7 with its rook in front on a8, the black rook on the a-file, the black
      // king on g7: the white king must stand within one step of the pawn when the black rook
      // is on ranks 1 to 3, within two when it is higher.
      {"R7/P5k1/2K5/8/8/8/r7/8 w - -", false, false, 20},
      {"R7/P5k1/1K6/8/8/8/r7/8 w - -", true, false, 100},
      {"R7/P5k1/8/2K5/8/r7/8/8 w - -", false, false, 20},
      {"R7/P5k1/8/2K5/r7/8/8/8 w - -", true, false, 100},
      {"R7/P5k1/8/3K4/r7/8/8/8 w - -", false, false, 20},
      {"R7/P4k2/2K5/8/8/8/r7/8 w - -", true, false, 100},  // king f7 is not far enough
      {"7R/k6P/8/5K2/8/8/7r/8 w - -", false, false, 20},   // h-pawn, king a7
      // Black.
      {"r7/3R4/8/1k6/6p1/8/8/6K1 w - -", false, false, -20},  // white king g1, rook d-file
      {"r7/4R3/8/1k6/6p1/8/8/6K1 w - -", false, true, -100},  // rook on the e-file
      {"8/1R6/8/4p3/8/4K3/8/k6r w - -", false, false, -20},   // the king in front
      {"8/R7/8/8/8/2k5/p5K1/r7 w - -", false, false, -20},    // rook a7, king c3 too far
      {"8/8/8/R7/8/2k5/p5K1/r7 w - -", false, true, -100},    // rook a5: c3 near enough
  });
}

// Evaluate consults the rules only when a side has fewer than 13 units.
TEST(WinFlags, RulesRunOnlyBelowThirteenUnits) {
  struct Threshold {
    const char* fen;
    bool whiteCanWin;
  };
  const Threshold cases[] = {
      {"r2qk3/8/8/8/8/8/8/3QKN2 w - -", false},         // 12 units against 14
      {"r2qk3/pppp4/8/8/8/8/PPPP4/R2QK3 w - -", true},  // 14 against 14
  };
  for (const Threshold& c : cases) {
    Place(c.fen);
    WhiteCanWin = BlackCanWin = false;
    Evaluate(White, 1, -32700, 32700);
    EXPECT_EQ(WhiteCanWin, c.whiteCanWin) << c.fen;
    EXPECT_TRUE(BlackCanWin) << c.fen;
  }
}

// Pawnless endings whose whole evaluation is the scaled material and the mop-up.
TEST(WinFlags, PawnlessEndingsAfterScaling) {
  struct Figure {
    const char* fen;
    int white;
  };
  const Figure figures[] = {
      // 400 / 5 = 80, not doubled; CentreTable[e5] / 2 = 15, 3 x Distance[e1][e5] = 12.
      {"8/8/8/4k3/8/8/8/2B1K3 w - -", 80 - 15 - 12},
      // 800 / 5 = 160; CentreTable[d4] / 2 = 15, 3 x Distance[e1][d4] = 9.
      {"8/8/8/8/3k4/8/8/1NN1K3 w - -", 160 - 15 - 9},
      {"1nn1k3/8/8/3K4/8/8/8/8 w - -", -160 + 15 + 9},
  };
  for (const Figure& f : figures) {
    Place(f.fen);
    EXPECT_EQ(Evaluate(White, 1, -32700, 32700), f.white) << f.fen;
    EXPECT_EQ(Evaluate(Black, 1, -32700, 32700), -f.white) << f.fen;
  }
}

}  // namespace
}  // namespace velmo
