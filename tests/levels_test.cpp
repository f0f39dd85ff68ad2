// Levels below full strength, through the built program: legal moves that come quickly, the
// same move for the same seed after a fresh start (and after a search on threads), and what a
// middle level still sees (it takes a piece left hanging and keeps its queen out of reach).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "helpers.h"

namespace {

namespace fs = std::filesystem;

// The program's bestmove lines for the input, a fresh start each call, and the seconds it took.
std::vector<std::string> BestMoves(const std::string& input, double* seconds = nullptr) {
  const velmo::test::ScratchFolder folder("levels");
  const fs::path& dir = folder.Path();
  std::ofstream(dir / "input", std::ios::binary) << input;
  const std::string command =
      "cd '" + dir.string() + "' && timeout 120 '" VELMO_BINARY "' < input > output 2> errors";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(std::system(command.c_str()), 0);
  if (seconds)
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::ifstream in(dir / "output", std::ios::binary);
  std::vector<std::string> moves;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("bestmove ", 0) == 0) moves.push_back(line.substr(9, line.find(' ', 9) - 9));
  return moves;
}

std::string Level(int elo, int seed) {
  return "uci\nsetoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value " +
         std::to_string(elo) + "\nsetoption name Seed value " + std::to_string(seed) +
         "\nsetoption name OwnBook value false\nucinewgame\n";
}

const std::set<std::string> StartMoves = {"a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3",
                                          "d2d4", "e2e3", "e2e4", "f2f3", "f2f4", "g2g3", "g2g4",
                                          "h2h3", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"};

// A weak level answers a long clock and a deep depth at once, with a legal move.
TEST(Levels, WeakLevelsAnswerQuicklyWithLegalMoves) {
  for (const char* go : {"go wtime 600000 btime 600000", "go depth 40", "go movetime 60000"}) {
    double seconds = 0;
    const auto moves = BestMoves(Level(800, 1) + "position startpos\n" + go + "\n", &seconds);
    ASSERT_EQ(moves.size(), 1u) << go;
    EXPECT_TRUE(StartMoves.count(moves[0])) << go << ": " << moves[0];
    EXPECT_LT(seconds, 20) << go;
  }
}

// The same seed, level and positions give the same moves after a fresh start.
TEST(Levels, TheSameSeedGivesTheSameMoves) {
  std::string positions;
  for (const char* moves : {"", " moves e2e4", " moves d2d4 g8f6", " moves e2e4 c7c5 g1f3"})
    positions += std::string("position startpos") + moves + "\ngo wtime 60000 btime 60000\n";
  for (const int elo : {700, 1300}) {
    const auto first = BestMoves(Level(elo, 4242) + positions);
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(BestMoves(Level(elo, 4242) + positions), first) << elo;
  }
}

// At 1500 the engine takes a queen left hanging and moves its own queen out of a pawn's
// reach, whatever the seed.
TEST(Levels, AMiddleLevelSeesWhatItsPlayersSee) {
  const char* const fens[] = {
      // Black's queen stands en prise to the knight: f3g5.
      "r1b1kbnr/pppp1ppp/2n5/4p1q1/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 4",
      // White's queen on d4 is attacked by the pawn on e5: a queen move.
      "rnbqkbnr/pppp1ppp/8/4p3/3Q4/8/PPP1PPPP/RNB1KBNR w KQkq - 0 3",
      // A rook left hanging on d5 for the bishop: g2d5.
      "4k3/pp6/8/3r4/8/8/PP4B1/R3K3 w Q - 0 1",
  };
  for (int seed = 1; seed <= 4; seed++) {
    std::string input = Level(1500, seed);
    for (const char* fen : fens)
      input += std::string("position fen ") + fen + "\ngo wtime 60000 btime 60000\n";
    const auto moves = BestMoves(input);
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[0], "f3g5") << seed;
    EXPECT_EQ(moves[1].substr(0, 2), "d4") << seed;
    EXPECT_EQ(moves[2], "g2d5") << seed;
  }
}

// A search whose budget ends before its first depth is done plays a move of its own position,
// never one of the lines an earlier search left (here the king's moves from g1, where the
// position after them has no piece).
TEST(Levels, ALevelPlaysOnlyMovesOfItsPosition) {
  const std::string game =
      "position startpos moves e2e4 e7e5 g1f3 b8c6 d2d4 e5d4 f3d4 g8f6 d4c6 b7c6 b1c3 a8b8 d1d4 "
      "d7d5 f1d3 f8d6 d4a7 b8b6 e1g1 f6g4 h2h3 e8g8 c1d2 d8h4 a7a5 g4h2 f1d1 h2f3";
  for (int seed = 1; seed <= 6; seed++) {
    const auto moves =
        BestMoves(Level(1400, seed) + game + "\ngo depth 5\n" + game + " g1h1 c8h3\ngo depth 5\n");
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_NE(moves[1].substr(0, 2), "g1") << seed;
  }
}

// A level after a search on threads plays as it does after a fresh start: the helpers, held
// while a level searches, leave no nodes of the search before in its node count (with them,
// its budget was spent before it began and it played the root list's first move).
TEST(Levels, ALevelAfterASearchOnThreadsPlaysAsAfterAFreshStart) {
  const std::string threaded =
      "uci\nsetoption name Threads value 4\nsetoption name OwnBook value false\n"
      "position startpos\ngo depth 12\n";
  const char* const positions[] = {
      "position fen r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1NQPPP/R1B2RK1 b - - 1 9",
      "position startpos moves e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6"};
  for (const char* position : positions) {
    const std::string level = Level(1300, 99) + position + "\ngo depth 20\n";
    const auto fresh = BestMoves(level);
    const auto after = BestMoves(threaded + level);
    ASSERT_EQ(fresh.size(), 1u);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1], fresh[0]) << position;
  }
}

}  // namespace
