// The piece terms: trapped and locked-in bishops, knight outposts, the bishop pair and the
// lone bishop, rook files and the seventh rank, the early queen, and the count of pieces that
// hit the enemy king zone.
#include <gtest/gtest.h>

#include "core/bitboards.h"
#include "core/init.h"
#include "eval/eval.h"
#include "helpers.h"

namespace velmo {
namespace {

using test::Place;

// Sets up fen and the evaluation state the piece terms read, with EvalScore at 0 so that
// after one routine it holds that routine's terms alone. The middlegame has zones around
// both kings, the endgame none.
void Prepare(const char* fen, bool endgame, int centreType = 0) {
  Place(fen);
  EvalScore = 0;
  EvalWhiteKingSq = PlyStates()[1].WhiteKingSq;
  EvalBlackKingSq = PlyStates()[1].BlackKingSq;
  AllPawns = WhitePawns() | BlackPawns();
  EndgamePhase = endgame;
  CentreType = centreType;
  WhiteKingZone = endgame ? 0 : KingAttacks[EvalWhiteKingSq] | SquareMask[EvalWhiteKingSq];
  BlackKingZone = endgame ? 0 : KingAttacks[EvalBlackKingSq] | SquareMask[EvalBlackKingSq];
  WhiteAttackers = WhiteAttackWeight = BlackAttackers = BlackAttackWeight = 0;
}

struct Case {
  const char* fen;
  int score;
};

TEST(PieceTerms, BishopTrappedInTheEnemyCorner) {
  const Case cases[] = {
      {"4k3/B7/1p6/8/8/8/8/4K3 w - -", -175},   // a7 and b6
      {"1B2k3/2p5/8/8/8/8/8/4K3 w - -", -175},  // b8 and c7
      {"4k3/7B/6p1/8/8/8/8/4K3 w - -", -175},   // h7 and g6
      {"4k1B1/5p2/8/8/8/8/8/4K3 w - -", -175},  // g8 and f7
      {"4k3/8/8/8/8/1P6/b7/4K3 w - -", 175},    // a2 and b3
      {"4k3/8/8/8/8/8/2P5/1b2K3 w - -", 175},   // b1 and c2
      {"4k3/8/8/8/8/6P1/7b/4K3 w - -", 175},    // h2 and g3
      {"4k3/8/8/8/8/8/5P2/4K1b1 w - -", 175},   // g1 and f2
      {"4k3/B6B/1p4p1/8/8/8/8/4K3 w - -", -350},
      {"4k3/B7/2p5/8/8/8/8/4K3 w - -", 0},  // the pawn beside it is missing
      {"4k3/B7/1P6/8/8/8/8/4K3 w - -", 0},  // its own pawn does not shut it in
      {"4k3/b7/1p6/8/8/8/8/4K3 w - -", 0},  // a black bishop at home on a7
  };
  for (const Case& c : cases) {
    Prepare(c.fen, false);
    EvaluateTrappedBishops();
    EXPECT_EQ(EvalScore, c.score) << c.fen;
  }
}

TEST(PieceTerms, CentrePawnBlockedInFrontOfTheBishop) {
  const Case cases[] = {
      {"k7/8/8/8/8/4N3/4P3/5B1K w - -", -20},  // e3 held by its own knight
      {"k7/8/8/8/8/4n3/4P3/5B1K w - -", -20},  // or by an enemy piece
      {"k7/8/8/8/8/4P3/4P3/5B1K w - -", -20},  // or by a pawn
      {"k7/8/8/8/8/3N4/3P4/2B4K w - -", -20},  // d2, d3 and c1
      {"k7/8/8/8/8/3NN3/3PP3/2B2B1K w - -", -40},
      {"k7/8/8/8/8/8/4P3/5B1K w - -", 0},     // the pawn can still move
      {"k7/8/8/8/8/4N3/4P3/6BK w - -", 0},    // the bishop is out
      {"k7/8/8/8/8/4N3/4p3/5B1K w - -", 0},   // an enemy pawn on e2
      {"5b1k/4p3/4N3/8/8/8/8/K7 w - -", 20},  // e7, e6 and f8
      {"2b2b1k/3pp3/3nn3/8/8/8/8/K7 w - -", 40},
  };
  for (const Case& c : cases) {
    Prepare(c.fen, false);
    EvaluateBlockedCentrePawns();
    EXPECT_EQ(EvalScore, c.score) << c.fen;
  }
}

// Square table, four per square reached (own pawns not counted) and the outpost table when an
// own pawn defends the knight from behind.
TEST(PieceTerms, KnightSquareMobilityAndOutpost) {
  const Case cases[] = {
      // d5: 15 + 8 x 4 + KnightOutpostTable[d5] 16, defended by e4.
      {"4k3/8/8/3N4/4P3/8/8/4K3 w - -", 63},
      // A pawn on d4 stands behind but does not defend: 15 + 32.
      {"4k3/8/8/3N4/3P4/8/8/4K3 w - -", 47},
      // c4 defended by b3: 6 + 32 + 4.
      {"4k3/8/8/8/2N5/1P6/8/4K3 w - -", 42},
      // a1: -20, and only c2 counts with its own pawn on b3.
      {"4k3/8/8/8/8/1P6/8/N3K3 w - -", -16},
      // The black mirrors read square 63 - s: d4 defended by e5, a8 beside its pawn on b6.
      {"4k3/8/8/4p3/3n4/8/8/4K3 w - -", -63},
      {"4k3/8/8/4p3/3n4/3p4/8/4K3 w - -", -63},  // d3 is ahead of it, no defender
      {"n3k3/8/1p6/8/8/8/8/4K3 w - -", 16},
      {"4k3/8/8/2p5/3n4/8/8/4K3 w - -", -63},  // c5 defends it as well
  };
  for (const Case& c : cases) {
    Prepare(c.fen, true);
    EvaluateWhiteKnights();
    EvaluateBlackKnights();
    EXPECT_EQ(EvalScore, c.score) << c.fen;
  }
}

// A knight that reaches the enemy king zone only on a square holding one of its own pawns:
// the black knight still counts, the white one does not.
TEST(PieceTerms, KnightKingAttackCountsOwnPawnsForBlackOnly) {
  // Black knight h4 hits g2 (its own pawn) in the zone of the white king on g1; table
  // [a5] -15 and f3, f5, g6 for 12.
  Prepare("4k3/8/8/8/7n/8/6p1/6K1 w - -", false);
  EvaluateBlackKnights();
  EXPECT_EQ(BlackAttackers, 1);
  EXPECT_EQ(BlackAttackWeight, 1);
  EXPECT_EQ(EvalScore, 3);
  // The mirror: white knight h5, its own pawn g7, the black king g8.
  Prepare("6k1/6P1/8/7N/8/8/8/4K3 w - -", false);
  EvaluateWhiteKnights();
  EXPECT_EQ(WhiteAttackers, 0);
  EXPECT_EQ(WhiteAttackWeight, 0);
  EXPECT_EQ(EvalScore, -3);
}

// Square table and five per square reached, an own pawn stopping the line without counting.
TEST(PieceTerms, BishopSquareAndMobility) {
  const Case cases[] = {
      // c3: 5, and d2, e1 (its own king counts), b4, a5, d4 .. h8: 9 squares, 45.
      {"4k3/8/8/8/8/2B5/1P6/4K3 w - -", 50},
      // The black mirror on c6 reads f3: 5 + 45.
      {"4k3/1p6/2b5/8/8/8/8/4K3 w - -", -50},
      // a1 boxed in by its own b2: -10 and nothing reached.
      {"4k3/8/8/8/8/8/1P6/B3K3 w - -", -10},
  };
  for (const Case& c : cases) {
    Prepare(c.fen, true);
    EvaluateWhiteBishops();
    EvaluateBlackBishops();
    EXPECT_EQ(EvalScore, c.score) << c.fen;
  }
}

TEST(PieceTerms, BishopPairAndLoneBishop) {
  struct PairCase {
    const char* fen;
    int centreType;
    int middlegame, endgame;
  };
  const PairCase cases[] = {
      // Dark c1 with c3, d4, e5 and f4 all dark: 4 x 4, 4 x 6.
      {"4k3/8/8/4P3/3P1P2/2P5/8/2B1K3 w - -", 0, -16, -24},
      // With f3 (light) instead of f4 three pawns share its colour.
      {"4k3/8/8/4P3/3P4/2P2P2/8/2B1K3 w - -", 0, -12, -18},
      // Light d1 with the same pawns: only f3.
      {"4k3/8/8/4P3/3P4/2P2P2/8/3BK3 w - -", 0, -4, -6},
      // Light c8 for black with c6, d5, e4 and f5 all light.
      {"2b1k3/8/2p5/3p1p2/4p3/8/8/4K3 w - -", 0, 16, 24},
      // The pair by centre type, for either phase.
      {"4k3/8/8/8/8/8/8/2B1KB2 w - -", 0, 30, 30},
      {"4k3/8/8/8/8/8/8/2B1KB2 w - -", 1, 20, 20},
      {"4k3/8/8/8/8/8/8/2B1KB2 w - -", 2, 5, 5},
      {"2b1kb2/8/8/8/8/8/8/4K3 w - -", 0, -30, -30},
      // Three bishops get neither term.
      {"4k3/8/8/8/8/8/P7/2BBKB2 w - -", 0, 0, 0},
      // A lone bishop each: white a2 light, h2 dark against dark c1; black a7 dark against
      // dark f8. Neither gets the wing bonus: the opponent has a bishop.
      {"4kb2/p6p/8/8/8/8/P6P/2B1K3 w - -", 0, 0, 0},
      // Bishop against knight at 3 units each, pawns on both wings: -6 for h2, and in the
      // endgame LoneBishopWingBonus[3] = 35.
      {"4k3/p6p/8/8/8/2n5/P6P/2B1K3 w - -", 0, -4, 29},
      // The black mirror: light c8 with light h7, against a knight.
      {"2b1k3/p6p/8/8/8/8/P6P/4KN2 w - -", 0, 4, -29},
      // No kingside pawn: no wing bonus, and the light a2 does not share the dark bishop's
      // colour.
      {"4k3/p7/8/8/8/2n5/P7/2B1K3 w - -", 0, 0, 0},
      // Unequal units (6 against 3): no wing bonus.
      {"4k3/p6p/8/8/8/2n5/P6P/2B1KN2 w - -", 0, -4, -6},
  };
  for (const PairCase& c : cases) {
    for (const bool endgame : {false, true}) {
      Prepare(c.fen, endgame, c.centreType);
      EvaluateBishopPairAndLoneBishops(1);
      EXPECT_EQ(EvalScore, endgame ? c.endgame : c.middlegame)
          << c.fen << " centre " << c.centreType << " endgame " << endgame;
    }
  }
}

// The wing bonus is read at the units of the sides, which are level; the units are written
// into the record directly (the board keeps bishop against knight).
TEST(PieceTerms, LoneBishopWingBonusByUnits) {
  const int bonus[][2] = {{3, 35}, {6, 30}, {8, 15}, {12, 15}, {13, 10}, {5, 0}, {9, 0}, {15, 0}};
  for (const auto& [units, expected] : bonus) {
    Prepare("4k3/p6p/8/8/8/2n5/P6P/2B1K3 w - -", true);
    PlyStates()[1].WhiteUnits = PlyStates()[1].BlackUnits = units;
    EvaluateBishopPairAndLoneBishops(1);
    EXPECT_EQ(EvalScore, -6 + expected) << units;
  }
}

TEST(PieceTerms, RookFilesAndSeventhRank) {
  struct RookCase {
    const char* fen;
    int middlegame, endgame;
  };
  const RookCase cases[] = {
      // f1: 3, f2..f8, e1..a1 and g1 for 13 x 2; open +20, next to the king on g8 +20 in
      // the middlegame.
      {"6k1/6pp/8/8/8/8/6PP/5RK1 w - -", 69, 49},
      // A black queen on f8 (the rook still reaches f8): +10 more on the open file.
      {"5qk1/6pp/8/8/8/8/6PP/5RK1 w - -", 79, 59},
      // Half-open behind the black f7: f2..f7 for 12 x 2, +10, +10 next to the king.
      {"6k1/5ppp/8/8/8/8/6PP/5RK1 w - -", 47, 37},
      // A black queen on a half-open file is worth nothing extra: f2..f5 and the queen f6.
      {"6k1/5ppp/5q2/8/8/8/6PP/5RK1 w - -", 45, 35},
      // c1 on an open file four files from the king: 3 + 26 + 20.
      {"6k1/6pp/8/8/8/8/6PP/2R3K1 w - -", 49, 49},
      // g1 behind its own g2: 2, f1..a1 and h1 for 7 x 2.
      {"6k1/6pp/8/8/8/8/6PP/6RK w - -", 16, 16},
      // a7 with the black king on h8: 5, a8, a6..a1, b7..h7 for 14 x 2, open +20, +30.
      {"7k/R7/8/8/8/8/8/4K3 w - -", 83, 83},
      // a8 with the black king on rank 8 gets the seventh-rank +30 as well: b8..g8, a7..a1.
      {"R5nk/8/8/8/8/8/8/4K3 w - -", 81, 81},
      // a7 with a black pawn on g7 and the king off rank 8: a8, a6..a1, b7..g7.
      {"8/R5pk/8/8/8/8/8/4K3 w - -", 81, 81},
      // a7 with neither: no +30.
      {"8/R7/7k/8/8/8/8/4K3 w - -", 53, 53},
      // The black mirrors: f8 next to the white king on g1, a2 with the king on h1.
      {"5rk1/6pp/8/8/8/8/6PP/6K1 w - -", -69, -49},
      {"4k3/8/8/8/8/8/r7/7K w - -", -83, -83},
  };
  for (const RookCase& c : cases) {
    for (const bool endgame : {false, true}) {
      Prepare(c.fen, endgame);
      EvaluateWhiteRooks();
      EvaluateBlackRooks();
      EXPECT_EQ(EvalScore, endgame ? c.endgame : c.middlegame) << c.fen << " endgame " << endgame;
    }
  }
}

TEST(PieceTerms, EarlyQueenAndQueenOnTheSeventh) {
  const Case cases[] = {
      // d3: 5, 7 squares on the file, 7 on the rank and 11 on the diagonals, -20 while white
      // may castle (one right is enough).
      {"r3k2r/8/8/8/8/3Q4/8/R3K2R w KQkq -", 10},
      {"r3k2r/8/8/8/8/3Q4/8/R3K2R w Kkq -", 10},
      {"r3k2r/8/8/8/8/3Q4/8/R3K2R w kq -", 30},  // only black's rights are left
      // d2 is not out yet: 3, and 7 + 7 + 9 squares (its own king on e1 counts).
      {"r3k2r/8/8/8/8/8/3Q4/R3K2R w KQkq -", 26},
      // The black mirror on d6 (table e3) with black's rights, and without.
      {"r3k2r/8/3q4/8/8/8/8/R3K2R w KQkq -", -10},
      {"r3k2r/8/3q4/8/8/8/8/R3K2R w KQ -", -30},
      // d7 beside a rook on e7 with the black king on g8: 5 + 20 squares + 35.
      {"6k1/3QR3/8/8/8/8/8/6K1 w - -", 60},
      {"6k1/3Q4/8/8/8/8/4R3/6K1 w - -", 28},  // the rook is not on its rank: 5 + 23
      {"6k1/8/8/8/8/8/3qr3/6K1 w - -", -60},
  };
  for (const Case& c : cases) {
    Prepare(c.fen, true);
    EvaluateWhiteQueens(1);
    EvaluateBlackQueens(1);
    EXPECT_EQ(EvalScore, c.score) << c.fen;
  }
}

// Every piece that reaches the enemy zone counts once, with its weight; own pawns are taken
// out of a slider's set before the test, and an endgame has no zones at all.
TEST(PieceTerms, KingAttackWeights) {
  struct CountCase {
    const char* fen;
    int whiteAttackers, whiteWeight, blackAttackers, blackWeight;
  };
  const CountCase cases[] = {
      {"6k1/5ppp/8/4N3/8/8/5PPP/6K1 w - -", 1, 1, 0, 0},  // knight e5 on f7
      {"6k1/5ppp/8/8/2B5/8/5PPP/6K1 w - -", 1, 1, 0, 0},  // bishop c4 on f7
      {"6k1/5ppp/8/8/8/5R2/6PP/6K1 w - -", 1, 2, 0, 0},   // rook f3 on f7
      {"6k1/5ppp/8/8/8/3Q4/5PPP/6K1 w - -", 1, 4, 0, 0},  // queen d3 on h7
      {"6k1/5ppp/8/4N3/2B5/3Q1R2/6PP/6K1 w - -", 4, 8, 0, 0},
      {"6k1/6P1/8/4B3/8/8/8/4K3 w - -", 0, 0, 0, 0},        // g7 holds its own pawn
      {"6k1/6P1/8/8/8/6R1/8/4K3 w - -", 0, 0, 0, 0},        // so does the rook's g7
      {"6k1/5ppp/8/3b4/8/8/5PPP/6K1 w - -", 0, 0, 1, 1},    // bishop d5 on g2
      {"4k3/8/8/8/4b3/8/6p1/6K1 w - -", 0, 0, 0, 0},        // g2 holds its own pawn
      {"6k1/5ppp/8/8/8/8/2q2PPP/2r3K1 w - -", 0, 0, 2, 6},  // queen c2 on f2, rook c1 on f1
  };
  for (const CountCase& c : cases) {
    for (const bool endgame : {false, true}) {
      Prepare(c.fen, endgame);
      EvaluateWhiteKnights();
      EvaluateBlackKnights();
      EvaluateWhiteBishops();
      EvaluateBlackBishops();
      EvaluateWhiteRooks();
      EvaluateBlackRooks();
      EvaluateWhiteQueens(1);
      EvaluateBlackQueens(1);
      const int scale = endgame ? 0 : 1;
      EXPECT_EQ(WhiteAttackers, scale * c.whiteAttackers) << c.fen << " endgame " << endgame;
      EXPECT_EQ(WhiteAttackWeight, scale * c.whiteWeight) << c.fen << " endgame " << endgame;
      EXPECT_EQ(BlackAttackers, scale * c.blackAttackers) << c.fen << " endgame " << endgame;
      EXPECT_EQ(BlackAttackWeight, scale * c.blackWeight) << c.fen << " endgame " << endgame;
    }
  }
}

}  // namespace
}  // namespace velmo
