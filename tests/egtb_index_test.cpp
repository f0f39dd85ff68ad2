// The endgame tables' position index: the king symmetry, the diagonal rule, pawn mirroring
// and flipping, the order of like men, and the positions the layout cannot place.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "core/init.h"
#include "egtb/egtb.h"
#include "helpers.h"

namespace velmo {
namespace {

using test::Place;
using test::Sq;

// A record from (type, square) pairs, given in table order.
MaterialRecord Record(std::initializer_list<std::pair<int, const char*>> men) {
  MaterialRecord record;
  for (const auto& [type, square] : men) {
    record.Type[record.Count] = type;
    record.Square[record.Count] = Sq(square);
    record.Count++;
  }
  return record;
}

int32_t SymPair(const char* king, const char* otherKing) {
  return KingPairIndexSym[TriangleIndex[Sq(king)]][Sq(otherKing)] - 1;
}

int32_t Pair(const char* king, const char* otherKing) {
  return KingPairIndex[Sq(king)][Sq(otherKing)] - 1;
}

TEST(EgtbIndex, KingTransformReachesTheTriangle) {
  for (int s = 0; s < 64; s++) {
    const int image = TransformSquare(s, KingTransform[s]);
    EXPECT_NE(TriangleIndex[image], MissingIndex)
        << SquareName[s] << " goes to " << SquareName[image];
    if (TriangleIndex[s] != MissingIndex) {
      EXPECT_EQ(KingTransform[s], 0) << SquareName[s];
    }
  }
}

TEST(EgtbIndex, PiecesFollowTheFirstKing) {
  // White Ke1 Qd1 against Ke8: files reversed, kings d1 and d8, the queen on e1.
  Place("4k3/8/8/8/8/8/8/3QK3 w - - 0 1");
  EXPECT_EQ(KingTransform[Sq("e1")], 7);
  EXPECT_EQ(PieceTableIndex(SideRecord(White), SideRecord(Black)),
            64 * SymPair("d1", "d8") + Sq("e1"));
  // The same ending with black named first: Ke8 goes to d1 by a half turn.
  Place("3qk3/8/8/8/8/8/8/4K3 b - - 0 1");
  EXPECT_EQ(PieceTableIndex(SideRecord(Black), SideRecord(White)),
            64 * SymPair("d1", "d8") + Sq("e1"));
}

TEST(EgtbIndex, DiagonalRule) {
  struct Case {
    MaterialRecord first, other;
    int32_t index;
  };
  const Case cases[] = {
      // Kc3 is on the diagonal and Ka8 above it: reflected, Ka8 to h1 and Qb5 to e2.
      {Record({{King, "c3"}, {Queen, "b5"}}), Record({{King, "a8"}}),
       64 * SymPair("c3", "h1") + Sq("e2")},
      // The reflected position itself needs no second step and gives the same index.
      {Record({{King, "c3"}, {Queen, "e2"}}), Record({{King, "h1"}}),
       64 * SymPair("c3", "h1") + Sq("e2")},
      // Kc2 is off the diagonal: the other king may stand above it.
      {Record({{King, "c2"}, {Queen, "b5"}}), Record({{King, "a8"}}),
       64 * SymPair("c2", "a8") + Sq("b5")},
      // Four men: both men of the first side and the other side's man are reflected.
      {Record({{King, "b2"}, {Rook, "a5"}}), Record({{King, "a7"}, {Knight, "c8"}}),
       4096 * SymPair("b2", "g1") + 64 * Sq("e1") + Sq("h3")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PieceTableIndex(c.first, c.other), c.index)
        << SquareName[c.first.Square[0]] << " " << SquareName[c.other.Square[0]];
}

TEST(EgtbIndex, LikeMenKeepRecordOrder) {
  // Ke2 takes files reversed: Bb1 (first in the record) goes to g1, Bg1 to b1; the record
  // keeps that order.
  Place("4k3/8/8/8/8/8/4K3/1B4B1 w - - 0 1");
  const MaterialRecord white = SideRecord(White);
  ASSERT_EQ(white.Square[1], Sq("b1"));
  EXPECT_EQ(PieceTableIndex(white, SideRecord(Black)),
            4096 * SymPair("d2", "d8") + 64 * Sq("g1") + Sq("b1"));
}

TEST(EgtbIndex, PawnMirroredAndFlipped) {
  // White pawn e4 goes to d4 (slot 20) and every other square with it.
  Place("8/1k6/8/7r/4P3/8/6K1/8 w - - 0 1");
  EXPECT_EQ(PawnSlot(Sq("d4")), 20);
  EXPECT_EQ(PawnTableIndex(SideRecord(White), SideRecord(Black), false),
            64 * Pair("b2", "g7") + Sq("a5") + 231168 * 20);
  // King and pawn against a bare king: 3612 king pairs per slot.
  Place("8/1k6/8/8/4P3/8/6K1/8 w - - 0 1");
  EXPECT_EQ(PawnTableIndex(SideRecord(White), SideRecord(Black), false),
            Pair("b2", "g7") + 3612 * 20);
  // Black named first plays up the board: ranks reversed, then Pd5 is d4.
  Place("8/8/2k5/3p4/8/8/6K1/8 b - - 0 1");
  EXPECT_EQ(PawnTableIndex(SideRecord(Black), SideRecord(White), true),
            Pair("c3", "g7") + 3612 * 20);
  // The piece side named first: the other side's pawn orders the table.
  Place("8/8/2k5/3p4/8/8/6K1/4R3 w - - 0 1");
  EXPECT_EQ(PawnTableIndex(SideRecord(White), SideRecord(Black), false),
            64 * Pair("g2", "c6") + Sq("e1") + 231168 * PawnSlot(Sq("d5")));
  // Both sides with a pawn: the first side's pawn orders it, here on the g-file.
  Place("8/8/5k2/8/1p4P1/8/8/K7 w - - 0 1");
  EXPECT_EQ(PawnTableIndex(SideRecord(White), SideRecord(Black), false),
            64 * Pair("h1", "c6") + Sq("g4") + 231168 * PawnSlot(Sq("b4")));
}

TEST(EgtbIndex, PositionsWithoutIndex) {
  struct Case {
    const char* what;
    MaterialRecord first, other;
  };
  const Case pieceCases[] = {
      {"kings next to each other", Record({{King, "e1"}, {Queen, "a1"}}), Record({{King, "e2"}})},
      {"kings next to each other after the symmetry", Record({{King, "h8"}, {Rook, "a1"}}),
       Record({{King, "g7"}, {Bishop, "a2"}})},
      {"first side bare", Record({{King, "e1"}}), Record({{King, "e8"}, {Queen, "a1"}})},
      {"five men", Record({{King, "e1"}, {Queen, "a1"}, {Rook, "b1"}}),
       Record({{King, "e8"}, {Rook, "a8"}})},
      {"three men on the other side", Record({{King, "e1"}, {Queen, "a1"}}),
       Record({{King, "e8"}, {Rook, "a8"}, {Rook, "h8"}})},
      {"a pawn", Record({{King, "e1"}, {Pawn, "a2"}}), Record({{King, "e8"}})},
  };
  for (const Case& c : pieceCases) EXPECT_EQ(PieceTableIndex(c.first, c.other), NoIndex) << c.what;

  const Case pawnCases[] = {
      {"kings next to each other", Record({{King, "e1"}, {Pawn, "a2"}}), Record({{King, "d2"}})},
      {"pawn on rank 1", Record({{King, "e1"}, {Pawn, "a1"}}), Record({{King, "e8"}})},
      {"pawn on rank 8 of the e-h files", Record({{King, "e1"}, {Pawn, "h8"}}),
       Record({{King, "a8"}})},
      {"no pawn", Record({{King, "e1"}, {Queen, "a2"}}), Record({{King, "e8"}})},
      {"two pawns", Record({{King, "e1"}, {Pawn, "a2"}, {Pawn, "b2"}}), Record({{King, "e8"}})},
      {"first side bare", Record({{King, "e1"}}), Record({{King, "e8"}, {Pawn, "a2"}})},
  };
  for (const Case& c : pawnCases)
    EXPECT_EQ(PawnTableIndex(c.first, c.other, false), NoIndex) << c.what;
}

}  // namespace
}  // namespace velmo
