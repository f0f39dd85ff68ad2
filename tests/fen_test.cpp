// Position setup: the lenient reader's quirks, refused placements, dropped rights, the
// material functions and the keys of a set-up position.
#include <gtest/gtest.h>

#include <cstring>

#include "core/hash.h"
#include "core/init.h"
#include "core/preeval.h"
#include "core/verify.h"
#include "helpers.h"
#include "interface/x.h"

namespace velmo {
namespace {

using test::Place;
using test::Sq;

TEST(Fen, StartPosition) {
  Place(StartFen);
  const PlyState& s = PlyStates()[1];
  EXPECT_EQ(SideToMove, White);
  EXPECT_EQ(s.Castling, 15);
  EXPECT_EQ(s.EpSquare, 0);
  EXPECT_EQ(s.Material, 0);
  EXPECT_EQ(s.WhiteUnits, 31);
  EXPECT_EQ(s.BlackUnits, 31);
  EXPECT_EQ(s.WhiteKingSq, 4);
  EXPECT_EQ(s.BlackKingSq, 60);
  EXPECT_FALSE(s.InCheck);
  EXPECT_TRUE(BoardInvariantsHold());
  EXPECT_TRUE(PlyStateMatchesBoard(1, White));
}

TEST(Fen, FieldsAndQuirks) {
  struct Case {
    const char* fen;
    int side, castling, ep, material, whiteUnits, blackUnits;
  };
  const Case cases[] = {
      {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", 0, 15, 44, 0, 31, 31},
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", 0, 1, 0, 600, 5, 0},
      {"8/8/8/8/8/8/8/K6k b - -", 1, 0, 0, 0, 0, 0},
      {"8/8/8/8/8/8/8/K6kb", 1, 0, 0, 0, 0, 0},           // side letter glued to the placement
      {"k7/8/8/8/8/8/8/K6b b - -", 1, 0, 0, -400, 0, 3},  // bishop on h1, then the side
      {"4k3/8/8/8/8/8/8/4K3 w - - 45 80", 0, 0, 0, 0, 0, 0},
      // the side letter is read after the placement, never the h1 bishop's own letter
      {"4k2r/8/8/8/8/8/8/4K2b b k - 3 9", 1, 4, 0, -1000, 0, 8},
      {"4k3/8/8/8/3Pp3/8/8/4K3 b d3", 1, 0, 19, 0, 0, 0},   // no castling field: a square
      {"4k3/8/8/8/8/8/8/4K3", 0, 0, 0, 0, 0, 0},            // no side: white, nothing else read
      {"4k3/8/8/8/8/8/8/4K3 b KQkq", 1, 0, 0, 0, 0, 0},     // rights without rooks are dropped
      {"4 k 3/8/8/8/8/8/8/4 K 3 w - -", 0, 0, 0, 0, 0, 0},  // spaces inside the placement
      {"r3k2r/8/8/8/8/8/8/R3K2R w Kq -", 0, 9, 0, 0, 10, 10},
      {"4k3/8/8/8/8/8/8/4K3 w - e", 0, 0, 0, 0, 0, 0},  // a file letter without a rank
  };
  for (const Case& c : cases) {
    Place(c.fen);
    const PlyState& s = PlyStates()[1];
    EXPECT_EQ(SideToMove, c.side) << c.fen;
    EXPECT_EQ(s.Castling, c.castling) << c.fen;
    EXPECT_EQ(s.EpSquare, c.ep) << c.fen;
    EXPECT_EQ(s.Material, c.material) << c.fen;
    EXPECT_EQ(s.WhiteUnits, c.whiteUnits) << c.fen;
    EXPECT_EQ(s.BlackUnits, c.blackUnits) << c.fen;
    EXPECT_EQ(KeyHistory()[0], s.Key) << c.fen;
    EXPECT_TRUE(BoardInvariantsHold()) << c.fen;
    EXPECT_TRUE(PlyStateMatchesBoard(1, SideToMove)) << c.fen;
  }
}

// The half-move clock and the move number are read in their place; one that is missing or no
// plain number reads as 0 and 1, and the FEN written back carries them.
TEST(Fen, CountersAreReadAndWrittenBack) {
  struct Case {
    const char* fen;
    int clock;
    const char* written;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/R3K3 w Q - 99 70", 99, "4k3/8/8/8/8/8/8/R3K3 w Q - 99 70"},
      {"4k3/8/8/8/8/8/8/R3K3 b - - 0 123", 0, "4k3/8/8/8/8/8/8/R3K3 b - - 0 123"},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 17", 17, "4k3/8/8/8/8/8/8/R3K3 w - - 17 1"},
      {"4k3/8/8/8/8/8/8/R3K3 w - -", 0, "4k3/8/8/8/8/8/8/R3K3 w - - 0 1"},
      {"4k3/8/8/8/8/8/8/R3K3 w - - -4 0", 0, "4k3/8/8/8/8/8/8/R3K3 w - - 0 1"},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 5x 9y", 0, "4k3/8/8/8/8/8/8/R3K3 w - - 0 1"},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 99999999999 7", 0, "4k3/8/8/8/8/8/8/R3K3 w - - 0 7"},
      {"4k3/8/8/8/8/8/8/R3K3 w 8 30", 8, "4k3/8/8/8/8/8/8/R3K3 w - - 8 30"},  // fields left out
  };
  for (const Case& c : cases) {
    Place(c.fen);
    EXPECT_EQ(HalfMoveClock()[1], c.clock) << c.fen;
    EXPECT_EQ(PositionFen(), c.written) << c.fen;
  }
}

TEST(Fen, ImpossibleEnPassantSquaresAreDropped) {
  struct Case {
    const char* fen;
    int ep;
  };
  const Case cases[] = {
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", 43},   // just passed by the d-pawn
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d3", 0},    // wrong rank for white to move
      {"4k3/8/8/4P3/8/8/8/4K3 w - d6", 0},     // no black pawn in front of it
      {"4k3/3n4/8/3pP3/8/8/8/4K3 w - d6", 0},  // the pawn's start square is occupied
      {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3", 19},   // black to move, white pawn passed d3
      {"4k3/8/8/8/3Pp3/8/8/4K3 w - d3", 0},
  };
  for (const Case& c : cases) {
    Place(c.fen);
    EXPECT_EQ(PlyStates()[1].EpSquare, c.ep) << c.fen;
    EXPECT_TRUE(PlyStateMatchesBoard(1, SideToMove)) << c.fen;
  }
}

TEST(Fen, CastlingRightsNeedKingAndRookAtHome) {
  struct Case {
    const char* fen;
    int castling;
  };
  const Case cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", 15},
      {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq -", 12},  // white king off e1
      {"r3k3/8/8/8/8/8/8/4K2R w KQkq -", 9},     // no a1 or h8 rook
      {"1r2k2r/8/8/8/8/8/8/R3K1R1 w KQkq -", 6},
  };
  for (const Case& c : cases) {
    Place(c.fen);
    EXPECT_EQ(PlyStates()[1].Castling, c.castling) << c.fen;
  }
}

TEST(Fen, BrokenPlacementsAreRefusedAndThePositionStays) {
  const char* refused[] = {
      "8/8/8/8/8/8/8/8 w - -",                               // no kings
      "4k3/8/8/8/8/8/8/8 w - -",                             // no white king
      "4k3/8/8/8/8/8/8/3KK3 w - -",                          // two white kings
      "4k3/8/8/8/8/8/8/P3K3 w - -",                          // pawn on rank 1
      "p3k3/8/8/8/8/8/8/4K3 w - -",                          // pawn on rank 8
      "4k2R/8/8/8/8/8/8/4K3 w - -",                          // black, not to move, in check
      "4K2r/8/8/8/8/8/8/4k3 b - -",                          // white, not to move, in check
      "3k4/3K4/8/8/8/8/8/8 w - -",                           // kings side by side
      "rnbqkbnr/pppppppp/8/8/8/N7/PPPPPPPP/RNBQKBNR w - -",  // 17 white men
      "rnbqkbnrr/8/8/8/8/8/8/4K3 w - -",                     // a ninth man off the board
      "4k3/8/8/8/8/P7/PPPPPPPPP/4K3 w - -",                  // a ninth pawn onto a3's pawn
      "",
      "setboard",
  };
  Place("4k3/8/8/8/8/8/8/R3K3 w Q -");
  const PlyState before = PlyStates()[1];
  const Position board = Board();
  for (const char* fen : refused) {
    testing::internal::CaptureStdout();
    EXPECT_FALSE(SetupFromFen(fen)) << fen;
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string("Error (illegal position): ") + fen + "\n");
    EXPECT_EQ(std::memcmp(&board, &Board(), sizeof board), 0) << fen;
    EXPECT_EQ(PlyStates()[1].Key, before.Key);
    EXPECT_EQ(PlyStates()[1].Castling, 2);
    EXPECT_EQ(SideToMove, White);
  }
}

TEST(Fen, MaterialFunctions) {
  struct Case {
    const char* fen;
    bool insufficient;
  };
  const Case cases[] = {
      {"8/8/8/8/8/8/8/K6k b - -", true},
      {"4k3/8/8/8/8/3n4/8/2B1K3 w - -", true},  // bishop against knight
      {"4k3/8/8/8/8/8/8/1NN1K3 w - -", false},  // two knights: six units
      {"4k3/8/8/8/8/8/P7/4K3 w - -", false},    // a pawn
      {"4k3/8/8/8/8/8/8/3RK3 w - -", false},
  };
  for (const Case& c : cases) {
    Place(c.fen);
    EXPECT_EQ(InsufficientMaterial(1), c.insufficient) << c.fen;
    EXPECT_EQ(PieceUnits(White), PlyStates()[1].WhiteUnits);
    EXPECT_EQ(MaterialBalance(), PlyStates()[1].Material);
  }
}

TEST(Keys, SideEnPassantAndCastling) {
  Place("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
  const uint64_t white = PlyStates()[1].Key;
  const uint32_t pawns = PlyStates()[1].PawnKey;
  Place("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -");
  EXPECT_EQ(PlyStates()[1].Key, white ^ SideKey);
  EXPECT_EQ(PlyStates()[1].PawnKey, pawns);
  Place("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - -");
  EXPECT_EQ(PlyStates()[1].Key, white);  // castling rights are not in the key

  Place("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3");
  const uint64_t withEp = PlyStates()[1].Key;
  Place("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -");
  EXPECT_EQ(withEp, PlyStates()[1].Key ^ EpKey[20]);

  Place("4k3/8/8/8/8/8/8/R3K3 w - -");
  EXPECT_EQ(PlyStates()[1].PawnKey, 0u);
}

TEST(Keys, InconsistentBoardIsReported) {
  Place(StartFen);
  const Bitboard savedAll = AllPieces();
  AllPieces() |= SquareMask[Sq("e4")];  // a square no piece board holds
  testing::internal::CaptureStdout();
  const uint64_t key = FullKey(White, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error in BitBoards!\n");
  AllPieces() = savedAll;
  EXPECT_EQ(key, PlyStates()[1].Key);
}

TEST(Fen, NewGameResetsTheGame) {
  Place("4k3/8/8/8/8/8/8/R3K3 w Q -");
  GameMoveCount = 7;
  ResignCount = 2;
  ForceMode = true;
  PostFlag = false;
  NewGame();
  EXPECT_EQ(GameMoveCount, 1);
  EXPECT_EQ(ResignCount, 0);
  EXPECT_FALSE(ForceMode);
  EXPECT_TRUE(PostFlag);
  EXPECT_EQ(UseBook, BookLoaded);
  EXPECT_EQ(PlyStates()[1].Castling, 15);
}

}  // namespace
}  // namespace velmo
