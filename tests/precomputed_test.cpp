// The precomputed tables: rotation maps, sliding attacks against a square-by-square walk,
// lines, distances, masks and the endgame-table index tables.
#include <gtest/gtest.h>

#include "core/attacks.h"
#include "core/castling.h"
#include "core/init.h"
#include "helpers.h"

namespace velmo {
namespace {

using test::Sq;
using test::Squares;

// Each layout gives the squares of one diagonal consecutive bits, so that a shift and a mask can
// extract its occupancy. In the first, a7 and b8 are 1 and 2 and the long diagonal a1 to h8 is 28
// to 35; in the second, a8 to h1 is 28 to 35.
TEST(PrecomputedTables, RotationMapsMatchTheDiagonalLayouts) {
  // Rank 8 first, files a..h, as the layouts are drawn.
  const int a1h8[64] = {0,  2,  5,  9,  14, 20, 27, 35, 1,  4,  8,  13, 19, 26, 34, 42,
                        3,  7,  12, 18, 25, 33, 41, 48, 6,  11, 17, 24, 32, 40, 47, 53,
                        10, 16, 23, 31, 39, 46, 52, 57, 15, 22, 30, 38, 45, 51, 56, 60,
                        21, 29, 37, 44, 50, 55, 59, 62, 28, 36, 43, 49, 54, 58, 61, 63};
  const int a8h1[64] = {28, 21, 15, 10, 6,  3,  1,  0,  36, 29, 22, 16, 11, 7,  4,  2,
                        43, 37, 30, 23, 17, 12, 8,  5,  49, 44, 38, 31, 24, 18, 13, 9,
                        54, 50, 45, 39, 32, 25, 19, 14, 58, 55, 51, 46, 40, 33, 26, 20,
                        61, 59, 56, 52, 47, 41, 34, 27, 63, 62, 60, 57, 53, 48, 42, 35};
  for (int row = 0; row < 8; row++) {
    for (int file = 0; file < 8; file++) {
      // Row 0 is rank 8, so row 0, file 0 gives 56, which is a8.
      const int s = (7 - row) * 8 + file;
      EXPECT_EQ(RotatedA1H8Index(s), a1h8[row * 8 + file]) << SquareName[s];
      EXPECT_EQ(RotatedA8H1Index(s), a8h1[row * 8 + file]) << SquareName[s];
      // The file map swaps file and rank: e4, square 28, has file 4 and rank 3 counted from 0 and
      // so goes to bit 4 * 8 + 3 = 35.
      EXPECT_EQ(RotMaskFiles[s], Bitboard(1) << (file * 8 + (7 - row)));
      EXPECT_EQ(RotClearA1H8[s], ~RotMaskA1H8[s]);
    }
  }
}

// Attack set of a slider on s along the given steps, walking square by square.
Bitboard WalkAttacks(int s, Bitboard occupied, std::initializer_list<std::pair<int, int>> steps) {
  Bitboard attacks = 0;
  for (auto [df, dr] : steps) {
    int f = s % 8 + df, r = s / 8 + dr;
    // File and rank are bounded separately, so a step off the h-file ends the walk instead of
    // wrapping to the a-file.
    while (f >= 0 && f < 8 && r >= 0 && r < 8) {
      // The square is added before the blocker is tested, so the first occupied square belongs to
      // the attack set whatever its colour.
      attacks |= Bitboard(1) << (r * 8 + f);
      if (occupied & (Bitboard(1) << (r * 8 + f))) break;
      f += df, r += dr;
    }
  }
  return attacks;
}

// Builds the rotated board afresh from the plain one, one bit at a time, through the index
// function given.
Bitboard RotatedOccupancy(Bitboard occupied, int (*index)(int)) {
  Bitboard rotated = 0;
  for (int s = 0; s < 64; s++)
    if (occupied & (Bitboard(1) << s)) rotated |= Bitboard(1) << index(s);
  return rotated;
}

TEST(PrecomputedTables, SlidingLookupsAgreeWithWalkingTheLines) {
  const Position saved = Board();
  uint64_t seed = 12345;
  for (int trial = 0; trial < 3000; trial++) {
    // The fixed seed and the wrapping 64-bit arithmetic give the same 3000 occupancies on every
    // run, so a failure can be repeated.
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    const Bitboard occupied = seed & (seed >> 7) & (seed << 3);  // sparse and dense mixes
    // The lookups take only a square and read the occupancy from the board, so all four views must
    // describe the same set before any comparison.
    AllPieces() = occupied;
    RotatedFiles() = RotatedOccupancy(occupied, RotatedFilesIndex);
    RotatedA1H8() = RotatedOccupancy(occupied, RotatedA1H8Index);
    RotatedA8H1() = RotatedOccupancy(occupied, RotatedA8H1Index);
    for (int s = 0; s < 64; s++) {
      ASSERT_EQ(RankAttacksOf(s), WalkAttacks(s, occupied, {{1, 0}, {-1, 0}}));
      ASSERT_EQ(FileAttacksOf(s), WalkAttacks(s, occupied, {{0, 1}, {0, -1}}));
      ASSERT_EQ(DiagA1H8AttacksOf(s), WalkAttacks(s, occupied, {{1, 1}, {-1, -1}}));
      ASSERT_EQ(DiagA8H1AttacksOf(s), WalkAttacks(s, occupied, {{1, -1}, {-1, 1}}));
    }
  }
  Board() = saved;
}

TEST(PrecomputedTables, LineTableEntries) {
  const int e4 = Sq("e4");
  const int fileB = 1 << 1, fileG = 1 << 6;
  // The index is the occupancy of the rank with bit 0 for the a-file. Blockers on b4 and g4 are
  // reached themselves but hide a4 and h4.
  EXPECT_EQ(RankAttacks[e4][fileB | fileG], Squares("b4 c4 d4 f4 g4"));
  EXPECT_EQ(RankAttacks[e4][0], RankMask[3] & ~SquareMask[e4]);
  EXPECT_EQ(RankAttacks[e4][1 | 128], RankAttacks[e4][0]);  // the edge files change nothing
  // For files bit 0 is rank 1, so bits 1 and 6 are blockers on e2 and e7.
  EXPECT_EQ(FileAttacks[e4][(1 << 1) | (1 << 6)], Squares("e2 e3 e5 e6 e7"));
  // The diagonal of e4 runs from b1 to h7: b1 has rotated index 36, the shift, and seven squares
  // need the mask 127. The other one runs from a8, index 28, through eight squares, hence 255. A
  // corner that is a diagonal by itself has the mask 1.
  EXPECT_EQ(DiagShiftA1H8[e4], 36);
  EXPECT_EQ(DiagMaskA1H8[e4], 127);
  EXPECT_EQ(DiagShiftA8H1[e4], 28);
  EXPECT_EQ(DiagMaskA8H1[e4], 255);
  EXPECT_EQ(DiagMaskA8H1[Sq("h8")], 1);
  EXPECT_EQ(DiagShiftA8H1[Sq("h8")], 0);
  EXPECT_EQ(DiagShiftA1H8[Sq("h1")], 63);
  // The two line tables differ: the rook's includes the square itself, the bishop's leaves it out,
  // so e4 has 6 + 7 = 13 squares.
  EXPECT_TRUE(RookLines[e4] & SquareMask[e4]);
  EXPECT_FALSE(BishopLines[e4] & SquareMask[e4]);
  EXPECT_EQ(PopCount(BishopLines[e4]), 13);
}

TEST(PrecomputedTables, PieceAttacks) {
  // Pieces near the edge are chosen because a shift that wrapped around the board would add
  // squares on the far side.
  EXPECT_EQ(KnightAttacks[Sq("g1")], Squares("e2 f3 h3"));
  EXPECT_EQ(KingAttacks[Sq("a1")], Squares("b1 a2 b2"));
  EXPECT_EQ(PawnAttacksWhite[Sq("a4")], Squares("b5"));
  EXPECT_EQ(PawnAttacksBlack[Sq("h5")], Squares("g4"));
  EXPECT_EQ(PawnAttacksWhite[Sq("e4")], Squares("d5 f5"));
  for (int s = 56; s < 64; s++) EXPECT_EQ(PawnAttacksWhite[s], 0u);
  for (int s = 0; s < 8; s++) EXPECT_EQ(PawnAttacksBlack[s], 0u);
  EXPECT_EQ(RayNE[Sq("f6")], Squares("g7 h8"));
  EXPECT_EQ(RaySW[Sq("c3")], Squares("b2 a1"));
}

TEST(PrecomputedTables, BetweenDirectionDistance) {
  // Both ends are left out, so adjacent squares give an empty set, just as squares that share no
  // line do.
  EXPECT_EQ(Between[Sq("a1")][Sq("h8")], Squares("b2 c3 d4 e5 f6 g7"));
  EXPECT_EQ(Between[Sq("a1")][Sq("b3")], 0u);
  EXPECT_EQ(Direction[Sq("a1")][Sq("b3")], 0);
  // The code is 10 for each step to the right plus 1 for each step up: a8 to h1 is 10 - 1 = 9, and
  // the opposite way is -9. It is 0 for equal or unaligned squares.
  EXPECT_EQ(Direction[Sq("e1")][Sq("e8")], 1);
  EXPECT_EQ(Direction[Sq("h8")][Sq("a1")], -11);
  EXPECT_EQ(Direction[Sq("a1")][Sq("a1")], 0);
  EXPECT_EQ(Direction[Sq("h1")][Sq("a8")], -9);
  EXPECT_EQ(Direction[Sq("a8")][Sq("h1")], 9);
  EXPECT_EQ(Direction[Sq("d4")][Sq("a4")], -10);
  EXPECT_EQ(Between[Sq("e1")][Sq("e2")], 0u);
  EXPECT_EQ(Distance[Sq("a1")][Sq("h8")], 7);
  // The larger of the file and rank differences, here max(1, 2) = 2.
  EXPECT_EQ(Distance[Sq("e4")][Sq("f6")], 2);
}

TEST(PrecomputedTables, MailboxAndCoordinates) {
  // The mailbox number is 10 * file + rank, both counted from 1, so a1 is 11, e2 is 52 and h8 is
  // 88.
  EXPECT_EQ(MailboxIndex[Sq("e2")], 52);
  EXPECT_EQ(MailboxSquare[52], Sq("e2"));
  EXPECT_EQ(Mailbox(11).onBoard, 1);
  EXPECT_EQ(Mailbox(11).square, 0);
  EXPECT_EQ(Mailbox(88).square, 63);
  // A last digit of 0 or 9, or a file outside 1 to 8, is off the board. The extremes are the
  // knight jumps 11 - 21 = -10 from a1 and 88 + 21 = 109 from h8, so the lookup must accept
  // numbers below 0 and above 99.
  for (int m : {-10, 0, 9, 10, 19, 20, 89, 90, 109}) EXPECT_EQ(Mailbox(m).onBoard, 0) << m;
  EXPECT_EQ(FileNumber[Sq("h3")], 8);
  EXPECT_EQ(RankNumber[Sq("h3")], 3);
  EXPECT_EQ(PopCount(LightSquares), 32);
  EXPECT_TRUE(LightSquares & SquareMask[Sq("b1")]);
  EXPECT_TRUE(DarkSquares & SquareMask[Sq("a1")]);
  EXPECT_TRUE(LightSquares & SquareMask[Sq("f3")]);
  EXPECT_TRUE(DarkSquares & SquareMask[Sq("f4")]);
}

TEST(PrecomputedTables, FixedAndPawnMasks) {
  EXPECT_EQ(WhiteHalf, 0x00000000FFFFFFFFull);
  EXPECT_EQ(RookTrapWhite[1], Squares("a1 a2 b2"));
  EXPECT_EQ(RookTrapBlack[4], Squares("f7 g7 h7 f8 g8 h8"));
  EXPECT_EQ(RookTrapWhite[7], 0u);
  // The own file counts from the next rank, the neighbouring files only from two ranks ahead: a
  // black pawn on d4 guards e3, while one on d3 can no longer stop the e-pawn.
  EXPECT_EQ(PassedMaskWhite[Sq("e2")], Squares("e3 e4 e5 e6 e7 e8 d4 d5 d6 d7 d8 f4 f5 f6 f7 f8"));
  EXPECT_EQ(PassedMaskWhite[Sq("e4")], Squares("e5 e6 e7 e8 d6 d7 d8 f6 f7 f8"));
  EXPECT_EQ(PassedMaskBlack[Sq("a5")], Squares("a4 a3 a2 a1 b3 b2 b1"));
  for (int s = 56; s < 64; s++) EXPECT_EQ(PassedMaskWhite[s], 0u);
  // Looking inward from an end rank takes the whole neighbouring file, b8 and g1 included, whereas
  // from d3 the set starts on rank 4.
  EXPECT_EQ(AdjacentBelow[Sq("a8")], FileMask[1]);
  EXPECT_EQ(AdjacentAbove[Sq("h1")], FileMask[6]);
  EXPECT_EQ(AdjacentAbove[Sq("d3")],
            (FileMask[2] | FileMask[4]) & ~(RankMask[0] | RankMask[1] | RankMask[2]));
  EXPECT_EQ(FileBelow[Sq("c3")], Squares("c1 c2"));
  // Each mask has zeros for the rights lost on its square: 253 clears the bit of value 2, 243
  // clears those of 4 and 8, and 255 keeps all.
  EXPECT_EQ(CastleRightsMask[Sq("a1")], 253);
  EXPECT_EQ(CastleRightsMask[Sq("e8")], 243);
  EXPECT_EQ(CastleRightsMask[Sq("d4")], 255);
}

TEST(PrecomputedTables, EndgameIndexTables) {
  EXPECT_EQ(KingPairIndex[Sq("a1")][Sq("c1")], 1);
  // Indices start at 1. Of the 64 * 64 pairs, 64 are equal and 420 adjacent, which leaves 3612,
  // the index of the last pair.
  EXPECT_EQ(KingPairIndex[Sq("h8")][Sq("f8")], 3612);
  EXPECT_EQ(KingPairIndex[Sq("a1")][Sq("b2")], MissingIndex);
  EXPECT_EQ(KingPairIndex[Sq("a1")][Sq("a1")], MissingIndex);
  EXPECT_EQ(TriangleIndex[Sq("d4")], 9);
  EXPECT_EQ(TriangleIndex[Sq("e1")], MissingIndex);
  const int a1 = TriangleIndex[Sq("a1")];
  EXPECT_EQ(KingPairIndexSym[a1][Sq("c1")], 1);
  EXPECT_EQ(KingPairIndexSym[a1][Sq("d1")], 2);
  EXPECT_EQ(KingPairIndexSym[a1][Sq("h1")], 6);
  // With one king on a1 the numbers run along the ranks and skip squares next to it: c1 to h1 take
  // 1 to 6, then a2 and b2 drop out and c2 is 7.
  EXPECT_EQ(KingPairIndexSym[a1][Sq("c2")], 7);
  EXPECT_EQ(KingPairIndexSym[a1][Sq("a2")], MissingIndex);
  EXPECT_EQ(KingPairIndexSym[TriangleIndex[Sq("d4")]][Sq("h8")], 462);
  // The diagonal is included: 8 + 7 + ... + 1 = 36.
  EXPECT_EQ(PopCount(LowerTriangle), 36);
}

}  // namespace
}  // namespace velmo
