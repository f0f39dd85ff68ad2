// The progress line in its UCI and xboard forms, for fixed inputs.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "core/params.h"
#include "core/tt.h"
#include "helpers.h"
#include "interface/x.h"
#include "search/search.h"
#include "search/think.h"

namespace velmo {
namespace {

std::string Line(int depth, int score, const char* bound) {
  // 1.535 seconds ago: 153 whole centiseconds, unless the line took more than the 5 ms to
  // spare to be written (a loaded machine): then it is written again.
  std::string line;
  for (int attempt = 0; attempt < 100; attempt++) {
    const double before = ClockDays();
    SearchStart = before - 1.535 / 86400;
    testing::internal::CaptureStdout();
    PrintInfo(depth, score, bound);
    line = testing::internal::GetCapturedStdout();
    if ((ClockDays() - before) * 86400 < 0.004) break;
  }
  return line;
}

TEST(PrintInfo, Forms) {
  const bool savedXboard = XboardMode, savedPost = PostFlag;
  NodeCount = 1234567;
  TbHits = 0;
  PvTable[1][0] = MakeMoveWord(12, 28, Pawn);
  PvTable[1][1] = MakeMoveWord(52, 36, Pawn);
  PvTable[1][2] = MakeMoveWord(6, 21, Knight);
  PvLast[1] = 3;
  PostFlag = true;
  XboardMode = false;
  EXPECT_EQ(Line(9, 25, "e"),
            "info depth 9 time 1530 nodes 1234567 nps 806906 score cp 25 pv e2e4 e7e5 g1f3 \n");
  EXPECT_EQ(Line(9, -40, "l"),
            "info depth 9 time 1530 nodes 1234567 nps 806906 score cp -40 upperbound pv e2e4 e7e5 "
            "g1f3 \n");
  EXPECT_EQ(Line(9, 40, "h"),
            "info depth 9 time 1530 nodes 1234567 nps 806906 score cp 40 lowerbound pv e2e4 e7e5 "
            "g1f3 \n");
  PvLast[1] = 1;
  EXPECT_EQ(Line(4, 32697, "e"),
            "info depth 4 time 1530 nodes 1234567 nps 806906 score mate 2 pv e2e4 \n");
  EXPECT_EQ(Line(4, 32699, "e"),
            "info depth 4 time 1530 nodes 1234567 nps 806906 score mate 1 pv e2e4 \n");
  EXPECT_EQ(Line(4, -32698, "e"),
            "info depth 4 time 1530 nodes 1234567 nps 806906 score mate -1 pv e2e4 \n");
  // Counts past 32 bits are shown whole; table hits come before the variation.
  NodeCount = 5000000000ull;
  TbHits = 7;
  EXPECT_EQ(
      Line(4, 0, "e"),
      "info depth 4 time 1530 nodes 5000000000 nps 3267973856 score cp 0 tbhits 7 pv e2e4 \n");
  TbHits = 0;
  NodeCount = 1234567;
  PvLast[1] = 3;
  XboardMode = true;
  EXPECT_EQ(Line(9, 25, "e"), "9 25 153 1234567 e2e4 e7e5 g1f3 \n");
  // Mates as xboard reads them: 100000 + N for a mate in N moves, -100000 - N when mated.
  for (const auto& [score, shown] :
       {std::pair{32699, 100001}, std::pair{32697, 100002}, std::pair{-32698, -100001},
        std::pair{-32696, -100002}, std::pair{32000, 32000}, std::pair{-31999, -31999}})
    EXPECT_EQ(Line(9, score, "e"), "9 " + std::to_string(shown) + " 153 1234567 e2e4 e7e5 g1f3 \n")
        << score;
  // A promotion carries its piece letter.
  PvTable[1][0] = MakeMoveWord(52, 60, Pawn, 0, Knight) | MovePromotion;
  PvLast[1] = 1;
  XboardMode = false;
  SearchStart = ClockDays();
  testing::internal::CaptureStdout();
  PrintInfo(3, 10, "e");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "info depth 3 time 0 nodes 1234567 score cp 10 pv e7e8n \n");
  PostFlag = false;
  EXPECT_EQ(Line(9, 25, "e"), "");
  XboardMode = savedXboard;
  PostFlag = savedPost;
}

}  // namespace
}  // namespace velmo

namespace velmo {
namespace {

// MultiPV: at each depth N lines, each starting with another root move, best first, and the
// move of line 1 played; with searchmoves only the listed moves (and no more lines than them).
TEST(MultiPv, LinesAreDistinctBestFirstAndKeepToTheListedMoves) {
  const InterfaceState saved = Interface;
  AllocateTT(1 << 16);
  UciMode = true;
  PostFlag = true;
  FixedDepth = 1, MaxDepth = 6, TimeMode = FixedTimeMode, TimeForMove = 1 << 30;
  for (const bool listed : {false, true}) {
    test::Place("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -");
    MultiPv = 4;
    SearchMoveCount = 0;
    if (listed) {
      for (const char* text : {"a2a3", "c4b5", "e1g1"})
        SearchMoves[SearchMoveCount++] = ParseGameMove(text);
    }
    testing::internal::CaptureStdout();
    const Move best = Think();
    std::istringstream out(testing::internal::GetCapturedStdout());
    const int lines = listed ? 3 : 4;
    std::map<int, std::vector<std::pair<int, std::string>>> byDepth;  // score, first move
    const std::regex form(
        "info depth ([0-9]+) (?:seldepth [0-9]+ )?multipv ([0-9]+) .* score cp (-?[0-9]+) .*pv "
        "(\\S+) .*");
    for (std::string line; std::getline(out, line);) {
      std::smatch m;
      ASSERT_TRUE(std::regex_match(line, m, form)) << line;
      auto& row = byDepth[std::stoi(m[1])];
      EXPECT_EQ(std::stoi(m[2]), int(row.size()) + 1) << line;
      row.emplace_back(std::stoi(m[3]), m[4]);
    }
    ASSERT_EQ(byDepth.size(), 4u);  // depths 3 to 6
    for (const auto& [depth, row] : byDepth) {
      ASSERT_EQ(int(row.size()), lines) << depth;
      std::set<std::string> moves;
      for (size_t k = 0; k < row.size(); k++) {
        moves.insert(row[k].second);
        if (k > 0) {
          EXPECT_GE(row[k - 1].first, row[k].first) << depth;
        }
        if (listed) {
          EXPECT_TRUE(row[k].second == "a2a3" || row[k].second == "c4b5" ||
                      row[k].second == "e1g1");
        }
      }
      EXPECT_EQ(moves.size(), row.size()) << depth;
    }
    EXPECT_EQ(MoveText(best), byDepth.rbegin()->second[0].second);
  }
  Interface = saved;
}

// A MultiPV search stopped within a depth (by its node limit, as a level's is) leaves each
// move once, with its latest score: the lines that depth finished, then the depth before's
// for the other moves, its best among them, as many lines as asked for.
TEST(MultiPv, ASearchStoppedWithinADepthLeavesEachMoveOnce) {
  const InterfaceState saved = Interface;
  AllocateTT(1 << 16);
  UciMode = true;
  PostFlag = true;
  FixedDepth = 0, TimeMode = FixedTimeMode, TimeForMove = 1 << 30;
  MultiPv = 4;
  int stoppedWithin = 0;
  for (uint64_t limit = 3000; limit < 400000; limit += limit / 5) {
    test::Place("r2q1rk1/ppp2ppp/2np1n2/2b1p1B1/2B1P1b1/2NP1N2/PPP2PPP/R2Q1RK1 w - - 0 8");
    ClearTT();
    NodeLimit = limit;
    testing::internal::CaptureStdout();
    const Move best = Think();
    std::istringstream out(testing::internal::GetCapturedStdout());
    // The lines of the last depth done, as printed.
    std::map<int, std::vector<std::string>> byDepth;
    const std::regex form("info depth ([0-9]+) .*multipv [0-9]+ .*pv (\\S+) .*");
    for (std::string line; std::getline(out, line);) {
      std::smatch m;
      if (std::regex_match(line, m, form)) byDepth[std::stoi(m[1])].push_back(m[2]);
    }
    const RootLine* lines = nullptr;
    const int count = LastRootLines(lines);
    if (byDepth.empty()) continue;  // stopped within the first depth
    ASSERT_EQ(count, 4) << limit;
    std::set<Move> moves;
    for (int k = 1; k <= count; k++) moves.insert(lines[k].Pv[0]);
    EXPECT_EQ(moves.size(), 4u) << limit;
    EXPECT_EQ(best, lines[1].Pv[0]) << limit;
    const std::vector<std::string>& done = byDepth.rbegin()->second;
    bool previousBestKept = false;
    for (int k = 1; k <= count; k++) previousBestKept |= MoveText(lines[k].Pv[0]) == done[0];
    EXPECT_TRUE(previousBestKept) << limit << ": " << done[0];
    std::set<std::string> shown(done.begin(), done.end()), left;
    for (int k = 1; k <= count; k++) left.insert(MoveText(lines[k].Pv[0]));
    stoppedWithin += shown != left || MoveText(lines[1].Pv[0]) != done[0];
  }
  EXPECT_GT(stoppedWithin, 0);  // some limit fell within a depth that changed the lines
  Interface = saved;
}

}  // namespace
}  // namespace velmo
