// Square names, bit primitives, PieceOn, move words from text, and the attack tests.
#include <gtest/gtest.h>

#include "core/attacks.h"
#include "helpers.h"

namespace velmo {
namespace {

using test::Place;
using test::Sq;
using test::Squares;

// Checks the board's basic helpers against positions small enough to verify by hand. Squares count
// from a1 = 0 along each rank to h8 = 63, and a set of squares is a 64-bit word. NewGame and Place
// set up a board that PieceOn, MoveFromSquares and the attack functions read without being handed
// it, so a test must call one of them before asking about pieces.
TEST(Board, SquareNames) {
  // File e is 4 and rank 4 is the fourth row: 4 + 3 * 8 = 28.
  EXPECT_EQ(SquareFromName("e4"), 28);
  EXPECT_EQ(SquareFromName("a1"), 0);
  EXPECT_EQ(SquareFromName("h8"), 63);
  for (const char* bad : {"E4", "i1", "", "e", "e44", "a0", "a9"})
    EXPECT_EQ(SquareFromName(bad), NoSquare) << bad;
  for (int s = 0; s < 64; s++) EXPECT_EQ(SquareFromName(SquareName[s]), s);
}

TEST(Board, BitPrimitives) {
  EXPECT_EQ(PopCount(~Bitboard(0)), 64);
  EXPECT_EQ(PopCount(0), 0);
  EXPECT_EQ(LowestSquare(Squares("h8")), 63);
  EXPECT_EQ(HighestSquare(Squares("a1 h8")), 63);
  EXPECT_EQ(HighestSquare(Squares("a1")), 0);
  // Zero gives 0, the same answer as a word with bit 0 set, so a caller has to test for zero
  // itself.
  EXPECT_EQ(LowestBit32(0), 0);
  EXPECT_EQ(LowestBit32(0x80000000u), 31);
  Bitboard b = 0;
  SetSquare(b, 28);
  EXPECT_EQ(b, Squares("e4"));
}

TEST(Board, PieceOnStartPosition) {
  NewGame();
  EXPECT_EQ(PieceOn(Sq("e4")), 0);
  EXPECT_EQ(PieceOn(Sq("e1")), King);
  // Black's pieces are the negated type, and an empty square is 0.
  EXPECT_EQ(PieceOn(Sq("d8")), -Queen);
  EXPECT_EQ(PieceOn(Sq("g8")), -Knight);
  EXPECT_EQ(PieceOn(Sq("a2")), Pawn);
  EXPECT_EQ(PieceOn(Sq("h7")), -Pawn);
}

TEST(Board, MoveWordsFromSquares) {
  Place("4k3/P7/8/3pP3/8/8/8/4K2R w K d6");
  const Move ep = MoveFromSquares(Sq("e5"), Sq("d6"), 0);
  EXPECT_EQ(ep & (MoveCapture | MoveEnPassant), MoveCapture | MoveEnPassant);
  // The target d6 is empty, as the captured pawn stands on d5; the captured type stays 0 and only
  // the flags tell of the capture.
  EXPECT_EQ(CapturedType(ep), 0);
  EXPECT_EQ(MovingType(ep), Pawn);
  // The low two bytes are from and to: e1 is 4 and g1 is 6, so 4 + 6 * 256 = 0x604.
  EXPECT_EQ(MoveFromSquares(Sq("e1"), Sq("g1"), 0), MoveCastle | 0x60604u);
  const Move promotion = MoveFromSquares(Sq("a7"), Sq("a8"), Queen);
  EXPECT_TRUE(promotion & MovePromotion);
  EXPECT_EQ(PromotionType(promotion), Queen);
  EXPECT_FALSE(promotion & MoveCapture);
  const Move rook = MoveFromSquares(Sq("h1"), Sq("h7"), 0);
  EXPECT_EQ(rook, MakeMoveWord(Sq("h1"), Sq("h7"), Rook));
  const Move e2e4 = MakeMoveWord(12, 28, Pawn);
  EXPECT_EQ(e2e4 & FromToMask, 12u + 28u * 256u);
}

TEST(Attacks, StartPosition) {
  NewGame();
  EXPECT_TRUE(AttackedByWhite(Sq("f3")));
  EXPECT_FALSE(AttackedByWhite(Sq("e4")));
  EXPECT_FALSE(AttackedByBlack(Sq("e4")));
  EXPECT_TRUE(AttackedByBlack(Sq("f6")));
  // The queen on d1 is missing because the e2 pawn blocks her diagonal.
  EXPECT_EQ(AttackersOf(Sq("f3")), Squares("e2 g2 g1"));
}

TEST(Attacks, SlidersSeeTheFirstPieceOfEitherColour) {
  Place("4k3/8/8/8/P7/8/8/R3K3 w - -");
  EXPECT_TRUE(AttackedByWhite(Sq("a4")));  // the rook defends its own pawn
  EXPECT_FALSE(AttackedByWhite(Sq("a5")));
  // No rook need stand on d5. Its rank and file are empty here, so the mask removes nothing and 7
  // + 7 squares remain.
  EXPECT_EQ(PopCount(RookAttacksOf(Sq("d5")) & ~AllPieces()), 14 - 0);
}

TEST(Attacks, AttackersOfABlockedSquare) {
  Place("4k3/7b/8/5p2/8/3P4/5N2/4K3 w - -");
  const Bitboard attackers = AttackersOf(Sq("e4"));
  // Attackers of both colours come back in one set.
  EXPECT_EQ(attackers, Squares("d3 f5 f2"));  // the f5 pawn blocks the h7 bishop
}

TEST(Attacks, EmptyBoardLines) {
  Place("k7/8/8/8/8/8/8/7K w - -");
  EXPECT_EQ(PopCount(RookAttacksOf(Sq("d4"))), 14);
  EXPECT_EQ(PopCount(BishopAttacksOf(Sq("a1"))), 7);
}

TEST(Attacks, IsAttackedByMatchesTheColourTests) {
  for (const char* fen : {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
                          "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
                          "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"}) {
    Place(fen);
    for (int s = 0; s < 64; s++) {
      EXPECT_EQ(IsAttackedBy(White, s), AttackedByWhite(s));
      EXPECT_EQ(IsAttackedBy(Black, s), AttackedByBlack(s));
      // Occupied squares are tested too, so a piece defended by its own side must count as
      // attacked in every one of these functions.
      EXPECT_EQ(AttackedByWhite(s), (AttackersOf(s) & WhitePieces()) != 0) << fen << " " << s;
      EXPECT_EQ(AttackedByBlack(s), (AttackersOf(s) & BlackPieces()) != 0) << fen << " " << s;
    }
  }
}

}  // namespace
}  // namespace velmo
