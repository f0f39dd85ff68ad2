// Make, unmake and the null move: the next record's fields and keys, and a randomised walk
// that checks every incremental update against a from-scratch computation.
#include <gtest/gtest.h>

#include <cstring>

#include "core/castling.h"
#include "core/hash.h"
#include "core/init.h"
#include "core/verify.h"
#include "helpers.h"
#include "movegen/escape.h"

namespace velmo {
namespace {

using test::Place;
using test::Sq;

// Compares raw bytes, so anything kept in Position counts, not just the piece sets: an unmake that
// leaves one stale field fails here.
bool SameBoard(const Position& a, const Position& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(Make, DoubleStepSetsTheEnPassantSquareAndKey) {
  Place(StartFen);
  const uint64_t before = PlyStates()[1].Key;
  ASSERT_TRUE(MakeMove(White, MakeMoveWord(Sq("e2"), Sq("e4"), Pawn), 1));
  // Squares count from a1 = 0, rank by rank, so e3, the square passed over, is 2 * 8 + 4 = 20.
  EXPECT_EQ(PlyStates()[2].EpSquare, 20);
  EXPECT_EQ(HalfMoveClock()[2], 0);
  // The start position has no en passant square, so there is no old EpKey term to take out, only
  // the new one to add.
  EXPECT_EQ(PlyStates()[2].Key, before ^ PieceKey(White, Pawn, Sq("e2")) ^
                                    PieceKey(White, Pawn, Sq("e4")) ^ EpKey[20] ^ SideKey);
  // Any reply that is no double step drops the en passant key again.
  ASSERT_TRUE(MakeMove(Black, MakeMoveWord(Sq("g8"), Sq("f6"), Knight), 2));
  // 0 means no en passant square; a1 can never be one, so the value is free for this.
  EXPECT_EQ(PlyStates()[3].EpSquare, 0);
  EXPECT_EQ(HalfMoveClock()[3], 1);
  EXPECT_TRUE(PlyStateMatchesBoard(3, White));
  // Unmake takes no ply, only the side and the move, so moves have to be taken back in reverse
  // order.
  UnmakeMove(Black, MakeMoveWord(Sq("g8"), Sq("f6"), Knight));
  UnmakeMove(White, MakeMoveWord(Sq("e2"), Sq("e4"), Pawn));
  EXPECT_TRUE(PlyStateMatchesBoard(1, White));
}

TEST(Make, EnPassantCapture) {
  Place("4k3/8/8/3pP3/8/8/8/4K3 w - d6");
  const Position board = Board();
  const Move ep = MakeMoveWord(Sq("e5"), Sq("d6"), Pawn, Pawn) | MoveCapture | MoveEnPassant;
  ASSERT_TRUE(MakeMove(White, ep, 1));
  // The captured pawn leaves d5, not the target square d6, which was empty.
  EXPECT_EQ(PieceOn(Sq("d5")), 0);
  EXPECT_EQ(PieceOn(Sq("d6")), Pawn);
  // Material is counted from White's side: Black losing a pawn raises it by 100.
  EXPECT_EQ(PlyStates()[2].Material, PlyStates()[1].Material + 100);
  EXPECT_EQ(PlyStates()[2].PawnKey, PlyStates()[1].PawnKey ^ BlackPawnKeys[Sq("d5")] ^
                                        WhitePawnKeys[Sq("e5")] ^ WhitePawnKeys[Sq("d6")]);
  EXPECT_TRUE(PlyStateMatchesBoard(2, Black));
  UnmakeMove(White, ep);
  EXPECT_TRUE(SameBoard(board, Board()));
  // The same move as text builds it, with captured type 0, makes the same position.
  const Move fromText = MoveFromSquares(Sq("e5"), Sq("d6"), 0);
  ASSERT_TRUE(MakeMove(White, fromText, 1));
  EXPECT_TRUE(PlyStateMatchesBoard(2, Black));
  UnmakeMove(White, fromText);
  EXPECT_TRUE(SameBoard(board, Board()));
}

TEST(Make, CapturePromotionOntoACorner) {
  Place("r3k3/1P6/8/8/8/8/8/4K3 w q -");
  const Move m = MakeMoveWord(Sq("b7"), Sq("a8"), Pawn, Rook, Queen) | MoveCapture | MovePromotion;
  ASSERT_TRUE(MakeMove(White, m, 1));
  // The captured rook gives 600, the new queen 1200, and the promoted pawn costs 100: 1700 in all.
  EXPECT_EQ(PlyStates()[2].Material, PlyStates()[1].Material + 600 + 1200 - 100);
  EXPECT_EQ(PlyStates()[2].WhiteUnits, PlyStates()[1].WhiteUnits + 9);
  EXPECT_EQ(PlyStates()[2].BlackUnits, PlyStates()[1].BlackUnits - 5);
  EXPECT_EQ(PlyStates()[2].Castling, 0);  // the a8 rook's right is gone
  EXPECT_TRUE(PlyStateMatchesBoard(2, Black));
  UnmakeMove(White, m);
  EXPECT_TRUE(PlyStateMatchesBoard(1, White));
}

TEST(Make, CastlingRightsAndTheCastledRook) {
  Place("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
  struct Case {
    Move move;
    int castling;
  };
  // The rights are bits: K 1, Q 2, k 4, q 8. A white king move leaves 15 - 3 = 12, and the h1 rook
  // leaving gives 14. Ra1xa8 clears both Q and q, the rights of the rook that moves and of the one
  // taken, which leaves 5.
  const Case cases[] = {
      {MakeMoveWord(Sq("e1"), Sq("f1"), King), 12},
      {MakeMoveWord(Sq("h1"), Sq("h5"), Rook), 14},
      {MakeMoveWord(Sq("a1"), Sq("a8"), Rook, Rook) | MoveCapture, 5},
      {CastleMoveWK, 12},
      {CastleMoveWQ, 12},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(MakeMove(White, c.move, 1));
    EXPECT_EQ(PlyStates()[2].Castling, c.castling);
    EXPECT_TRUE(PlyStateMatchesBoard(2, Black));
    UnmakeMove(White, c.move);
    EXPECT_TRUE(PlyStateMatchesBoard(1, White));
  }
  ASSERT_TRUE(MakeMove(White, CastleMoveWK, 1));
  EXPECT_EQ(PieceOn(Sq("f1")), Rook);
  EXPECT_EQ(PieceOn(Sq("g1")), King);
  // Kept in a local because the next Place sets up another position.
  const uint64_t castled = PlyStates()[2].Key;
  UnmakeMove(White, CastleMoveWK);
  Place("r3k2r/8/8/8/8/8/8/R4RK1 b kq -");
  EXPECT_EQ(PlyStates()[1].Key, castled);  // the same placement reached without castling
}

TEST(Make, IllegalMovesAreReportedAndUndone) {
  Place("4k3/4r3/8/8/8/8/4B3/4K3 w - -");  // the bishop is pinned
  const Position board = Board();
  const Move off = MakeMoveWord(Sq("e2"), Sq("d3"), Bishop);
  // A refused move still stands on the board when MakeMove returns false, so the caller must
  // unmake it just as it would a legal one.
  EXPECT_FALSE(MakeMove(White, off, 1));
  UnmakeMove(White, off);
  EXPECT_TRUE(SameBoard(board, Board()));
  Place("8/8/8/8/8/3k4/8/4K3 w - -");
  const Move next = MakeMoveWord(Sq("e1"), Sq("e2"), King);
  EXPECT_FALSE(MakeMove(White, next, 1));  // beside the enemy king
  UnmakeMove(White, next);
}

TEST(Make, NullMove) {
  Place("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6");
  MakeNullMove(1);
  // The null move must give the key of the same placement with Black to move and no en passant
  // square, which is set up below for comparison.
  const uint64_t nullKey = PlyStates()[2].Key;
  EXPECT_EQ(PlyStates()[2].EpSquare, 0);
  EXPECT_EQ(HalfMoveClock()[2], 1);
  Place("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -");
  EXPECT_EQ(nullKey, PlyStates()[1].Key);
}

// Random playouts: after each make the record matches a from-scratch computation, and each
// unmake restores the board bit for bit.
TEST(Make, RandomWalksKeepEveryIncrementalValueExact) {
  const char* starts[] = {
      StartFen,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -",
      "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - -",
  };
  uint64_t seed = 7;
  int moves = 0;
  for (int game = 0; game < 2000; game++) {
    Place(starts[game % 5]);
    int side = SideToMove;
    Position boards[MaxPly + 1];
    Move made[MaxPly + 1];
    int ply = 1;
    // A move made at ply p fills record p + 1, so a game has at most 39 moves and the last record
    // used is 40.
    for (; ply < 40; ply++) {
      GenerateCaptures(side, ply);
      std::vector<Move> candidates = test::Row(CaptureList()[ply]);
      GenerateQuiets(side, ply);
      for (Move m : test::Row(QuietList()[ply])) candidates.push_back(m);
      std::vector<Move> legal;
      for (Move m : candidates) {
        const Position before = Board();
        if (MakeMove(side, m, ply)) legal.push_back(m);
        // Runs for legal and refused moves alike, so each candidate starts from the same board.
        UnmakeMove(side, m);
        ASSERT_TRUE(SameBoard(before, Board())) << MoveText(m);
      }
      if (legal.empty()) break;
      // The low bits of such a generator repeat with short periods, so the index is taken from the
      // high ones.
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      const Move m = legal[(seed >> 33) % legal.size()];
      boards[ply] = Board();
      made[ply] = m;
      ASSERT_TRUE(MakeMove(side, m, ply));
      ASSERT_TRUE(BoardInvariantsHold()) << MoveText(m);
      ASSERT_TRUE(PlyStateMatchesBoard(ply + 1, 1 - side)) << MoveText(m);
      moves++;
      side = 1 - side;
    }
    // The loop above ends with ply one past the last move made, whether it ran to 40 or found no
    // legal move, hence the step back first. Side is also one turn ahead, so it flips before each
    // unmake.
    for (ply--; ply >= 1; ply--) {
      side = 1 - side;
      UnmakeMove(side, made[ply]);
      ASSERT_TRUE(SameBoard(boards[ply], Board()));
    }
  }
  // Guards against walks that end too early to test much: 2000 games must average more than 20
  // moves of the possible 39.
  EXPECT_GT(moves, 40000);
}

}  // namespace
}  // namespace velmo
