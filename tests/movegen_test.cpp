// The generators: list order and move words for the cases that matter, evasions against
// the full generators, and ShieldsKing.
#include <gtest/gtest.h>

#include <set>

#include "core/attacks.h"
#include "core/castling.h"
#include "core/init.h"
#include "helpers.h"
#include "movegen/escape.h"

namespace velmo {
namespace {

using test::Place;
using test::Row;
using test::Sq;

std::vector<std::string> Texts(const int32_t* row) {
  std::vector<std::string> texts;
  for (Move m : Row(row)) texts.push_back(MoveText(m));
  return texts;
}

using Texts_ = std::vector<std::string>;

TEST(Captures, StartPositionHasNone) {
  Place(StartFen);
  GenerateCaptures(White, 1);
  EXPECT_EQ(CaptureList()[1][0], 0);
}

TEST(Captures, PromotionsInOrder) {
  Place("r1n1k3/1P6/8/8/8/8/8/4K3 w - -");
  GenerateCaptures(White, 1);
  const auto row = Row(CaptureList()[1]);
  ASSERT_EQ(Texts(CaptureList()[1]), (Texts_{"b7b8q", "b7a8q", "b7c8q"}));
  EXPECT_EQ(row[0], MakeMoveWord(Sq("b7"), Sq("b8"), Pawn, 0, Queen) | MovePromotion);
  EXPECT_EQ(row[1],
            MakeMoveWord(Sq("b7"), Sq("a8"), Pawn, Rook, Queen) | MoveCapture | MovePromotion);
  EXPECT_EQ(CapturedType(row[2]), Knight);
}

TEST(Captures, EnPassantOnlyWithTheSquareSet) {
  Place("4k3/8/8/3pP3/8/8/8/4K3 w - d6");
  GenerateCaptures(White, 1);
  ASSERT_EQ(CaptureList()[1][0], 1);
  EXPECT_EQ(Move(CaptureList()[1][1]),
            MakeMoveWord(Sq("e5"), Sq("d6"), Pawn, Pawn) | MoveCapture | MoveEnPassant);
  Place("4k3/8/8/3pP3/8/8/8/4K3 w - -");
  GenerateCaptures(White, 1);
  EXPECT_EQ(CaptureList()[1][0], 0);
}

TEST(Captures, PieceOrderAndLowestSquareFirst) {
  Place("4k3/8/8/8/8/p1p2p1p/8/1N2K1N1 w - -");
  GenerateCaptures(White, 1);
  EXPECT_EQ(Texts(CaptureList()[1]), (Texts_{"b1a3", "b1c3", "g1f3", "g1h3"}));
  Place("4k3/8/8/8/8/8/6p1/4K2R b K -");  // black: pawn takes on h1 as a queen
  GenerateCaptures(Black, 1);
  EXPECT_EQ(Texts(CaptureList()[1]), (Texts_{"g2g1q", "g2h1q"}));
}

TEST(Quiets, StartPositionOrder) {
  Place(StartFen);
  GenerateQuiets(White, 1);
  EXPECT_EQ(Texts(QuietList()[1]), (Texts_{"b1a3", "b1c3", "g1f3", "g1h3", "a2a3", "b2b3", "c2c3",
                                           "d2d3", "e2e3", "f2f3", "g2g3", "h2h3", "a2a4", "b2b4",
                                           "c2c4", "d2d4", "e2e4", "f2f4", "g2g4", "h2h4"}));
}

TEST(Quiets, UnderPromotions) {
  Place("4k2r/6P1/8/8/8/8/8/4K3 w - -");
  GenerateQuiets(White, 1);
  auto texts = Texts(QuietList()[1]);
  const Texts_ promotions(texts.end() - 6, texts.end());
  EXPECT_EQ(promotions, (Texts_{"g7g8n", "g7g8r", "g7g8b", "g7h8n", "g7h8r", "g7h8b"}));
  GenerateCaptures(White, 1);
  EXPECT_EQ(Texts(CaptureList()[1]), (Texts_{"g7g8q", "g7h8q"}));

  Place("4k3/8/8/8/8/8/1p6/N3K3 b - -");
  GenerateQuiets(Black, 1);
  texts = Texts(QuietList()[1]);
  const Texts_ blackPromotions(texts.end() - 6, texts.end());
  EXPECT_EQ(blackPromotions, (Texts_{"b2b1n", "b2b1r", "b2b1b", "b2a1n", "b2a1r", "b2a1b"}));
}

TEST(Quiets, Castling) {
  struct Case {
    const char* fen;
    bool shortCastle, legal;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/4K2R w K -", true, true},
      {"4k3/8/8/8/8/7b/8/4K2R w K -", false, false},   // f1 attacked
      {"4k3/8/8/8/8/8/7b/4K2R w K -", true, false},    // only g1 attacked: made, then refused
      {"4k3/8/8/8/1b6/8/8/4K2R w K -", false, false},  // the king in check
      {"4k3/8/8/8/8/8/8/4K2R w - -", false, false},
      {"4k3/8/8/8/8/8/8/4KN1R w K -", false, false},
  };
  for (const Case& c : cases) {
    Place(c.fen);
    GenerateQuiets(White, 1);
    const auto moves = Row(QuietList()[1]);
    const bool found = std::find(moves.begin(), moves.end(), CastleMoveWK) != moves.end();
    EXPECT_EQ(found, c.shortCastle) << c.fen;
    if (found) {
      EXPECT_EQ(MakeMove(White, CastleMoveWK, 1), c.legal) << c.fen;
      UnmakeMove(White, CastleMoveWK);
    }
  }
  // The rook may be gone while the right stays in a search record.
  Place("4k3/8/8/8/8/8/8/4K2R w K -");
  PlyStates()[1].Castling = 1;
  WhiteRooks() = WhiteRooksQueens() = 0;
  WhitePieces() &= ~SquareMask[Sq("h1")];
  AllPieces() &= ~SquareMask[Sq("h1")];
  GenerateQuiets(White, 1);
  const auto moves = Row(QuietList()[1]);
  EXPECT_EQ(std::find(moves.begin(), moves.end(), CastleMoveWK), moves.end());
  Place(StartFen);
  // Long castling with b1 attacked is allowed; with d1 attacked it is not.
  Place("1r2k3/8/8/8/8/8/8/R3K3 w Q -");
  GenerateQuiets(White, 1);
  auto row = Row(QuietList()[1]);
  EXPECT_NE(std::find(row.begin(), row.end(), CastleMoveWQ), row.end());
  Place("3rk3/8/8/8/8/8/8/R3K3 w Q -");
  GenerateQuiets(White, 1);
  row = Row(QuietList()[1]);
  EXPECT_EQ(std::find(row.begin(), row.end(), CastleMoveWQ), row.end());
}

// In check, the legal evasions are exactly the legal moves of the full generators.
void ExpectEvasionsComplete(const char* fen) {
  Place(fen);
  const int side = SideToMove;
  ASSERT_TRUE(PlyStates()[1].InCheck) << fen;
  const auto all = test::LegalMoveTexts(side, 1);
  GenerateEvasions(side, 1);
  std::vector<std::string> evasions;
  for (Move m : Row(CaptureList()[1])) {
    if (MakeMove(side, m, 1)) evasions.push_back(MoveText(m));
    UnmakeMove(side, m);
  }
  std::sort(evasions.begin(), evasions.end());
  EXPECT_EQ(evasions, all) << fen;
}

TEST(Evasions, DoubleCheckListsKingMovesOnly) {
  Place("4k3/8/8/8/8/5n2/8/R3K2r w - -");
  GenerateEvasions(White, 1);
  for (Move m : Row(CaptureList()[1])) EXPECT_EQ(MovingType(m), King) << MoveText(m);
  ExpectEvasionsComplete("4k3/8/8/8/8/5n2/8/R3K2r w - -");
}

TEST(Evasions, KingDoesNotStepAlongTheCheckingLine) {
  Place("4r2k/8/8/8/8/8/4K3/8 w - -");
  GenerateEvasions(White, 1);
  EXPECT_EQ(Texts(CaptureList()[1]), (Texts_{"e2d1", "e2f1", "e2d2", "e2f2", "e2d3", "e2f3"}));
}

TEST(Evasions, KnightCheckHasNoInterpositions) {
  Place("4k3/8/8/8/8/5n2/3B1R2/4K2Q w - -");
  const int captures = GenerateEvasions(White, 1);
  for (Move m : Row(CaptureList()[1])) {
    if (MovingType(m) != King) {
      EXPECT_EQ(MoveTo(m), Sq("f3")) << MoveText(m);
    }
  }
  EXPECT_EQ(captures, 2);  // the rook and the queen take; the bishop cannot reach f3
}

TEST(Evasions, InterpositionsOnTheFirstRank) {
  Place("7k/8/8/8/8/2N5/1B4P1/r6K w - -");
  const int captures = GenerateEvasions(White, 1);
  EXPECT_EQ(Texts(CaptureList()[1]), (Texts_{"h1h2", "c3b1", "c3d1", "b2a1", "b2c1"}));
  EXPECT_EQ(captures, 1);
}

TEST(Evasions, EnPassantOfTheCheckingPawn) {
  Place("8/8/8/3pP3/4K3/8/8/7k w - d6");
  GenerateEvasions(White, 1);
  const auto row = Row(CaptureList()[1]);
  const Move ep = MakeMoveWord(Sq("e5"), Sq("d6"), Pawn) | MoveCapture | MoveEnPassant;
  EXPECT_NE(std::find(row.begin(), row.end(), ep), row.end());
  ExpectEvasionsComplete("8/8/8/3pP3/4K3/8/8/7k w - d6");
}

TEST(Evasions, PinnedPieceDoesNotCapture) {
  Place("4k3/8/8/8/1b6/8/3B4/r3K3 w - -");  // the d2 bishop is pinned by b4 and cannot take a1
  GenerateEvasions(White, 1);
  for (Move m : Row(CaptureList()[1])) EXPECT_NE(MoveFrom(m), Sq("d2")) << MoveText(m);
}

TEST(Evasions, PromotingCaptureOfTheCheckerCountsOnce) {
  Place("3r3k/4P3/8/8/8/8/8/3K4 w - -");
  const int captures = GenerateEvasions(White, 1);
  const auto texts = Texts(CaptureList()[1]);
  const Texts_ promotions(texts.end() - 4, texts.end());
  EXPECT_EQ(promotions, (Texts_{"e7d8q", "e7d8n", "e7d8r", "e7d8b"}));
  EXPECT_EQ(captures, 1);
}

TEST(Evasions, AgreeWithTheFullGenerators) {
  const char* fens[] = {
      "4k3/8/8/8/8/5n2/3B1R2/4K2Q w - -",
      "7k/8/8/8/8/2N5/1B4P1/r6K w - -",
      "3r3k/4P3/8/8/8/8/8/3K4 w - -",
      "8/8/8/2k5/3Pp3/8/8/4K2B b - d3",  // en passant would expose the king on the diagonal
      "8/8/8/8/k2Pp2Q/8/8/4K3 b - d3",   // en passant exposes the king along the rank
      "4k3/8/8/8/8/8/5q2/4K3 w - -",
      "r3k2r/8/8/8/8/8/4q3/R3K2R w KQkq -",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
      "rnb1kbnr/pppp1ppp/8/4p3/5PPq/8/PPPPP2P/RNBQKBNR w KQkq -",
      "4k3/4r3/8/8/8/8/3PP3/3QK3 w - -",
      "8/8/1k6/8/2pP4/8/8/4K2B b - d3",  // the double-stepped pawn gives check
      "4k3/8/8/8/8/8/1p6/K7 w - -",
      "k7/8/8/8/8/8/p7/1K6 w - -",
      "4k3/3P4/8/8/8/8/8/4K3 b - -",
  };
  for (const char* fen : fens) {
    Place(fen);
    if (PlyStates()[1].InCheck) ExpectEvasionsComplete(fen);
  }
}

TEST(ShieldsKing, PinsAndDiscoveries) {
  Place("4k3/4r3/8/8/1b6/8/3NB3/4K3 w - -");
  const int king = Sq("e1");
  EXPECT_TRUE(ShieldsKing(White, king, Sq("e2")));  // pinned on the file
  EXPECT_TRUE(ShieldsKing(White, king, Sq("d2")));  // pinned on the diagonal
  Place("4k3/4r3/8/8/8/8/4B3/4KN2 w - -");
  EXPECT_FALSE(ShieldsKing(White, Sq("e1"), Sq("f1")));  // no slider behind it
  EXPECT_FALSE(ShieldsKing(White, Sq("e1"), Sq("g4")));  // not on a line with the king
  Place("4k3/8/8/8/8/8/4N3/4R1K1 b - -");
  // Seen from the other side: the knight would uncover the rook's check by moving.
  EXPECT_TRUE(ShieldsKing(Black, Sq("e8"), Sq("e2")));
}

}  // namespace
}  // namespace velmo
