// The opening book: probes of tiny book files written by the test, the weighted choice, and
// damaged files, among them one claiming more bytes than memory can address.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "book/book.h"
#include "book_builder.h"
#include "core/castling.h"
#include "core/init.h"
#include "helpers.h"
#include "interface/x.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;

class Book : public testing::Test {
 protected:
  void TearDown() override {
    FreeBook();
    NewGame();
  }
  static void Write(const std::vector<int>& bytes) {
    std::ofstream out("book.bk", std::ios::binary);
    for (int b : bytes) out.put(static_cast<char>(b));
  }
  // The game so far, from the start position.
  static void Play(const std::vector<const char*>& moves) {
    NewGame();
    for (const char* m : moves) RecordGameMove(ParseGameMove(m));
  }
  static std::vector<std::pair<std::string, int>> Candidates() {
    std::vector<std::pair<std::string, int>> list;
    for (const BookCandidate& c : BookCandidates) {
      if (c.pair == 0) break;
      list.emplace_back(std::string(SquareName[c.pair & 63]) + SquareName[(c.pair >> 8) & 63],
                        c.weight);
    }
    return list;
  }
  using List = std::vector<std::pair<std::string, int>>;
  test::ScratchFolder folder_{"book", test::ScratchFolder::Enter};
};

// 1.e4 e5 and 1.e4 c5.
const std::vector<int> TwoLines = {0, 52, 54, 57, 55, 0, 52, 54, 37, 35, 0};

TEST_F(Book, MissingFileIsNoBook) {
  EXPECT_FALSE(LoadBook());
  EXPECT_EQ(BookProbe(1), 0);
}

TEST_F(Book, TwoLinesShareTheirFirstMove) {
  Write(TwoLines);
  ASSERT_TRUE(LoadBook());
  EXPECT_EQ(BookLength, 11 + 50);
  Play({});
  EXPECT_EQ(BookProbe(GameMoveCount), 2);
  EXPECT_EQ(Candidates(), (List{{"e2e4", 2}}));
  Play({"e2e4"});
  EXPECT_EQ(BookProbe(GameMoveCount), 2);
  EXPECT_EQ(Candidates(), (List{{"e7e5", 1}, {"c7c5", 1}}));
  Play({"d2d4"});
  EXPECT_EQ(BookProbe(GameMoveCount), 0);
  EXPECT_TRUE(Candidates().empty());
  // Both lines end where the game stands: nothing more to offer.
  Play({"e2e4", "e7e5"});
  EXPECT_EQ(BookProbe(GameMoveCount), 0);
}

TEST_F(Book, ALineEndingAtTheGameLeavesTheNextLineAlone) {
  // 1.e4 (ends), 1.e4 e5, 1.e4 e5.
  Write({0, 52, 54, 0, 52, 54, 57, 55, 0, 52, 54, 57, 55, 0});
  ASSERT_TRUE(LoadBook());
  Play({"e2e4"});
  EXPECT_EQ(BookProbe(GameMoveCount), 2);
  EXPECT_EQ(Candidates(), (List{{"e7e5", 2}}));
}

TEST_F(Book, WeightedChoice) {
  // Three lines of 1.e4 and one of 1.d4.
  Write({0, 52, 54, 0, 52, 54, 0, 42, 44, 0, 52, 54, 0});
  ASSERT_TRUE(LoadBook());
  Play({});
  ASSERT_EQ(BookProbe(GameMoveCount), 4);
  ASSERT_EQ(Candidates(), (List{{"e2e4", 3}, {"d2d4", 1}}));
  const int32_t e4 = 12 | 28 << 8, d4 = 11 | 27 << 8;
  for (int r : {0, 1, 2}) EXPECT_EQ(ChooseBookPair(r), e4) << r;
  EXPECT_EQ(ChooseBookPair(3), d4);
  EXPECT_EQ(ChooseBookPair(4), 0);
}

TEST_F(Book, DamagedBytesOfferNothing) {
  // A line with a byte that is no square (9 as a rank, 90, 0xff) and a move that does not fit
  // the position contribute nothing; the good line still counts.
  Write({0, 59, 54, 0, 52, 90, 0, 255, 255, 0, 11, 13, 0, 52, 54, 0, 52, 54, 0});
  ASSERT_TRUE(LoadBook());
  Play({});
  EXPECT_EQ(BookProbe(GameMoveCount), 2);
  EXPECT_EQ(Candidates(), (List{{"e2e4", 2}}));
  // A truncated file: the last line has half a move.
  Write({0, 52, 54, 57});
  ASSERT_TRUE(LoadBook());
  EXPECT_EQ(BookProbe(1), 1);
  Play({"e2e4"});
  EXPECT_EQ(BookProbe(GameMoveCount), 0);
  // Garbage of every byte value, at every game length: the probe ends and stays in bounds.
  std::vector<int> noise(5000);
  for (size_t i = 0; i < noise.size(); i++) noise[i] = int((i * 2654435761u) >> 13) & 255;
  Write(noise);
  ASSERT_TRUE(LoadBook());
  for (int n = 1; n < 12; n++) BookProbe(n);
  Play({"e2e4", "e7e5", "g1f3"});
  BookProbe(GameMoveCount);
  BookProbe(GameMovesSize);
}

// A sparse file can claim the largest size a file offset holds: its length with the padding
// must not wrap round, and it is no book. Most file systems refuse a file that large; the one
// in memory takes it, so the file is made there and linked when the folder's own refuses.
TEST_F(Book, FileLargerThanMemoryIsNoBook) {
  const fs::path shm = "/dev/shm";
  const fs::path shared = shm / ("velmo-book-" + std::to_string(getpid()));
  std::error_code error;
  std::ofstream("book.bk").close();
  fs::resize_file("book.bk", INT64_MAX, error);
  if (error && fs::is_directory(shm)) {
    std::ofstream(shared).close();
    fs::resize_file(shared, INT64_MAX, error);
    fs::remove("book.bk");
    fs::create_symlink(shared, "book.bk");
  }
  const bool made = !error;
  if (made) {
    EXPECT_FALSE(LoadBook());
    EXPECT_EQ(BookBytes, nullptr);
    EXPECT_EQ(BookLength, 0);
  }
  fs::remove(shared, error);
  if (!made) GTEST_SKIP() << "no file system here takes a file of that size";
}

TEST_F(Book, MovesTheirPieceCannotMakeOfferNothing) {
  // From the start: a pawn taking the king from afar (e2e8) and a piece far off (e2d7), a
  // knight to a square it cannot reach (g1g3), the king two squares up (e1e3); only d2d4
  // counts.
  Write({0, 52, 58, 0, 52, 47, 0, 71, 73, 0, 51, 53, 0, 42, 44, 0, 42, 44, 0});
  ASSERT_TRUE(LoadBook());
  Play({});
  EXPECT_EQ(BookProbe(GameMoveCount), 2);
  EXPECT_EQ(Candidates(), (List{{"d2d4", 2}}));
  // A pawn off its first rank that would jump two squares (e3e5).
  Write({0, 52, 53, 57, 56, 53, 55, 0});
  ASSERT_TRUE(LoadBook());
  Play({"e2e3", "e7e6"});
  EXPECT_EQ(BookProbe(GameMoveCount), 0);
}

// A book built from games is read back by the engine: the games' moves with their weights.
TEST_F(Book, BuiltBookRoundTrip) {
  std::stringstream report;
  book::BookBuilder builder(book::DefaultPlies, report);
  std::istringstream games(
      "[Event \"a\"]\n\n1. e4 e5 2. Nf3 Nc6 {main} (2... d6) 3. Bb5 1-0\n\n"
      "[Event \"b\"]\n\n1. e4 c5 2. Nf3 $1 d6 0-1\n\n"
      "[Event \"c\"]\n\n1. d4 d5 2. c4 1/2-1/2\n");
  builder.AddPgn(games, "games.pgn");
  ASSERT_EQ(builder.Lines(), 3);
  {
    std::ofstream out("book.bk", std::ios::binary);
    out << builder.Bytes();
  }
  ASSERT_TRUE(LoadBook());
  Play({});
  EXPECT_EQ(BookProbe(GameMoveCount), 3);
  EXPECT_EQ(Candidates(), (List{{"e2e4", 2}, {"d2d4", 1}}));
  Play({"e2e4"});
  EXPECT_EQ(BookProbe(GameMoveCount), 2);
  EXPECT_EQ(Candidates(), (List{{"e7e5", 1}, {"c7c5", 1}}));
  Play({"e2e4", "c7c5"});
  EXPECT_EQ(BookProbe(GameMoveCount), 1);
  EXPECT_EQ(Candidates(), (List{{"g1f3", 1}}));
  Play({"e2e4", "e7e5", "g1f3", "b8c6"});
  EXPECT_EQ(BookProbe(GameMoveCount), 1);
  EXPECT_EQ(Candidates(), (List{{"f1b5", 1}}));
}

TEST_F(Book, BookMoveWords) {
  test::Place("r3k3/1P6/8/3pP3/8/8/8/4K2R w K d6");
  const Move ep = BookMoveToMove(36 | 43 << 8);
  EXPECT_EQ(ep & (MoveCapture | MoveEnPassant), MoveCapture | MoveEnPassant);
  const Move promotion = BookMoveToMove(49 | 56 << 8);
  EXPECT_TRUE(promotion & MovePromotion);
  EXPECT_TRUE(promotion & MoveCapture);
  EXPECT_EQ(PromotionType(promotion), Queen);
  EXPECT_EQ(CapturedType(promotion), Rook);
  EXPECT_EQ(BookMoveToMove(4 | 6 << 8), CastleMoveWK);
}

}  // namespace
}  // namespace velmo
