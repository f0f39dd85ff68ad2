// Chess960 castling: the rules a position's kings, rooks and castling letters set, the
// castlings generated, made and taken back in the awkward cases (king or rook already on its
// end square, the two trading squares, a pinned castling rook), the move check, the FEN
// letters written back, and standard chess left as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/castling.h"
#include "core/fen.h"
#include "core/verify.h"
#include "helpers.h"
#include "search/history.h"

namespace velmo {
namespace {

using test::Place;
using test::Sq;

class Chess960Test : public testing::Test {
 protected:
  void SetUp() override { SetChess960(true, false); }
  void TearDown() override {
    SetChess960(false, false);
    Place(StartFen);
  }
};

// The castling of the side to move whose rook starts on rookSquare, if generated.
Move GeneratedCastling(int rookSquare) {
  GenerateQuiets(SideToMove, 1);
  for (Move m : test::Row(QuietList()[1]))
    if ((m & MoveCastle) && CastlingEndingOn(SideToMove, MoveTo(m)).RookFrom == rookSquare)
      return m;
  return 0;
}

TEST_F(Chess960Test, CastlingsAreMadeAndTakenBackExactly) {
  struct Case {
    const char* name;
    const char* fen;
    const char* rook;  // the castling rook's start square
    bool generated, legal;
    const char *king, *rookEnd;  // where they stand after it
    int rightsAfter;
  };
  const Case cases[] = {
      {"king already on its end square", "1r4kr/8/8/8/8/8/8/1R4KR w HBhb -", "h1", true, true, "g1",
       "f1", 12},
      {"rook already on its end square", "4k3/8/8/8/8/8/8/4KR2 w K -", "f1", true, true, "g1", "f1",
       0},
      {"king and rook trade squares", "5k2/8/8/8/8/8/8/5KR1 w G -", "g1", true, true, "g1", "f1",
       0},
      {"king lands on the rook's start", "4k3/8/8/8/8/8/8/4K1R1 w G -", "g1", true, true, "g1",
       "f1", 0},
      {"rook beside the king, long", "4k3/8/8/8/8/8/8/3RK3 w D -", "d1", true, true, "c1", "d1", 0},
      {"one step long from b1", "1k6/8/8/8/8/8/8/RK6 w A -", "a1", true, true, "c1", "d1", 0},
      {"black, the king crossing the board", "rk5r/8/8/8/8/8/8/4K3 b ha -", "h8", true, true, "g8",
       "f8", 0},
      {"the king crosses an attacked square", "k3r3/8/8/8/8/8/8/1K5R w H -", "h1", false, false, "",
       "", 0},
      {"the king ends on an attacked square", "k5r1/8/8/8/8/8/8/1K5R w H -", "h1", true, false, "",
       "", 0},
      {"a pinned castling rook uncovers its king", "k7/8/8/8/8/8/8/qRK5 w B -", "b1", true, false,
       "", "", 0},
      {"a man on the rook's end square", "4k3/8/8/8/8/8/8/1K2NR1R w H -", "h1", false, false, "",
       "", 0},
      {"out of check", "4k3/8/8/8/8/8/8/r2K3R w H -", "h1", false, false, "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Place(c.fen);
    const Position board = Board();
    const PlyState state = PlyStates()[1];
    const Move castling = GeneratedCastling(Sq(c.rook));
    ASSERT_EQ(castling != 0, c.generated);
    if (!castling) continue;
    EXPECT_TRUE(IsMoveValid(SideToMove, castling, 1) || !c.legal);
    ASSERT_EQ(MakeMove(SideToMove, castling, 1), c.legal);
    if (c.legal) {
      const int sign = SideToMove == White ? 1 : -1;
      EXPECT_EQ(PieceOn(Sq(c.king)), sign * King);
      EXPECT_EQ(PieceOn(Sq(c.rookEnd)), sign * Rook);
      EXPECT_EQ(PopCount(AllPieces()), PopCount(board.Men[White][0] | board.Men[Black][0]));
      EXPECT_EQ(PlyStates()[2].Castling, c.rightsAfter);
      EXPECT_TRUE(BoardInvariantsHold());
      EXPECT_TRUE(PlyStateMatchesBoard(2, 1 - SideToMove));
    }
    UnmakeMove(SideToMove, castling);
    EXPECT_EQ(std::memcmp(&board, &Board(), sizeof board), 0);
    EXPECT_EQ(std::memcmp(&state, &PlyStates()[1], sizeof state), 0);
  }
}

TEST_F(Chess960Test, TheKeyOfACastledPositionIsThatOfTheSamePlacement) {
  Place("1k6/8/8/8/8/8/8/RK6 w A -");
  const Move castling = GeneratedCastling(Sq("a1"));
  ASSERT_TRUE(MakeMove(White, castling, 1));
  const uint64_t castled = PlyStates()[2].Key;
  UnmakeMove(White, castling);
  Place("1k6/8/8/8/8/8/8/2KR4 b - -");
  EXPECT_EQ(PlyStates()[1].Key, castled);
}

TEST_F(Chess960Test, RightsEndWithTheirKingOrRookAndARookCapture) {
  Place("1r2k1r1/8/8/8/8/8/6b1/1R2K1R1 b GBgb -");
  struct Case {
    const char *from, *to;
    int type, captured, rights;
  };
  const Case cases[] = {
      {"g2", "b7", Bishop, 0, 15},  // nothing of castling's
      {"b8", "b1", Rook, Rook, 5},  // the rook taken loses white's long right, its own black's
      {"e8", "f8", King, 0, 3},
      {"g8", "g3", Rook, 0, 11},
  };
  for (const Case& c : cases) {
    const Move move =
        MakeMoveWord(Sq(c.from), Sq(c.to), c.type, c.captured) | (c.captured ? MoveCapture : 0);
    ASSERT_TRUE(MakeMove(Black, move, 1)) << c.from << c.to;
    EXPECT_EQ(PlyStates()[2].Castling, c.rights) << c.from << c.to;
    UnmakeMove(Black, move);
  }
  // The bishop takes the h-file rook of a white long and short pair.
  Place("4k3/8/8/8/8/8/6b1/R3K2R b KQ -");
  const Move takes = MakeMoveWord(Sq("g2"), Sq("h1"), Bishop, Rook) | MoveCapture;
  ASSERT_TRUE(MakeMove(Black, takes, 1));
  EXPECT_EQ(PlyStates()[2].Castling, CastleWhiteLong);
  UnmakeMove(Black, takes);
}

TEST_F(Chess960Test, TheMoveCheckKnowsTheGamesCastlings) {
  Place("1k6/8/8/8/8/8/8/RK6 w A -");
  const Move castling = GeneratedCastling(Sq("a1"));
  const Move step = MakeMoveWord(Sq("b1"), Sq("c1"), King);
  EXPECT_TRUE(IsMoveValid(White, castling, 1));
  EXPECT_TRUE(IsMoveValid(White, step, 1));  // the same squares without the flag: a king step
  EXPECT_NE(castling, step);
  EXPECT_FALSE(IsMoveValid(White, CastleMoveWQ, 1));  // the standard word names no castling here
  Place("1k6/8/8/8/8/8/8/RK6 w - -");
  EXPECT_FALSE(IsMoveValid(White, castling, 1));
}

TEST_F(Chess960Test, FenCastlingLettersInBothFormsAndWrittenAsXFen) {
  struct Case {
    const char* fen;
    const char* written;  // the castling field written back
  };
  const Case cases[] = {
      {"rk2r2r/8/8/8/8/8/8/RK2R2R w KQkq -", "KQkq"},  // outermost rooks
      {"rk2r2r/8/8/8/8/8/8/RK2R2R w HAha -", "KQkq"},  // Shredder letters of the same rooks
      {"rk2r2r/8/8/8/8/8/8/RK2R2R w EAe -", "EQe"},    // an inner rook is named by its file
      {"rk2r2r/8/8/8/8/8/8/RK2R2R w Bb -", "-"},       // no rook on b1: nothing
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "KQkq"},
      {"1r4kr/8/8/8/8/8/8/1R4KR w HBhb -", "KQkq"},
      {"8/8/8/8/8/8/3k4/RK5R w KQkq -", "KQ"},  // a king off its rank castles not
  };
  for (const Case& c : cases) {
    Place(c.fen);
    const std::string fen = PositionFen();
    EXPECT_EQ(fen.substr(fen.find(' ') + 3, fen.find(' ', fen.find(' ') + 3) - fen.find(' ') - 3),
              c.written)
        << c.fen << " -> " << fen;
  }
}

TEST(Chess960Standard, StandardGamesTakeOnlyTheStandardCastlings) {
  ASSERT_FALSE(Chess960);
  struct Case {
    const char* fen;
    int rights;
  };
  const Case cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", 15},
      {"r3k2r/8/8/8/8/8/8/R3K2R w HAha -", 15},  // the standard rooks by their files
      {"1k6/8/8/8/8/8/8/RK6 w A -", 0},
      {"rk2r2r/8/8/8/8/8/8/RK2R2R w KQkq -", 0},
  };
  for (const Case& c : cases) {
    Place(c.fen);
    EXPECT_EQ(PlyStates()[1].Castling, c.rights) << c.fen;
  }
  Place(StartFen);
  for (int side = White; side <= Black; side++)
    for (int way = CastleShort; way <= CastleLong; way++)
      EXPECT_EQ(Castlings[side][way].Word, StandardCastlings[side][way].Word);
}

}  // namespace
}  // namespace velmo
