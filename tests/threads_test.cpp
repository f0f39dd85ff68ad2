// Searches on several threads, in the test process: the node counts, the node limit over all
// threads, the move of the main thread, the threads kept between searches.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/params.h"
#include "core/tt.h"
#include "helpers.h"
#include "interface/x.h"
#include "search/search.h"
#include "search/think.h"
#include "search/threads.h"

using namespace velmo;

namespace {

struct ThreadedSearch : ::testing::Test {
  void SetUp() override {
    saved_ = Interface;
    AllocateTT(1 << 16);
    UciMode = true;
    PostFlag = false;
    TimeMode = FixedTimeMode, TimeForMove = 1 << 30;
    NodeInterval = 2048;
  }
  void TearDown() override {
    SetSearchThreads(1);
    Interface = saved_;
  }
  InterfaceState saved_;
};

// The node limit counts every thread: the search ends when the threads together reach it, the
// main thread's own share being well below it, and the nodes shown are the sum.
TEST_F(ThreadedSearch, TheNodeLimitCountsEveryThread) {
  for (const int threads : {2, 4})
    for (int search = 0; search < 3; search++) {  // the same helpers for every search
      SetSearchThreads(threads);
      ASSERT_EQ(SearchThreadCount(), threads);
      test::Place("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -");
      NodeLimit = 400000;
      testing::internal::CaptureStdout();  // the root's currmove lines
      const Move best = Think();
      testing::internal::GetCapturedStdout();
      EXPECT_NE(best, 0);
      EXPECT_GE(SearchNodes(), NodeLimit);
      // Not far past it: each thread looks every couple of thousand nodes, but a helper goes on
      // while the main thread, having stopped, waits for the processor on a loaded machine.
      // Were only the main thread's nodes counted, the threads would search about threads
      // times the limit.
      EXPECT_LE(SearchNodes(), NodeLimit + NodeLimit / 2);
      EXPECT_GT(HelperNodes(), 0u);
      EXPECT_EQ(SearchNodes(), NodeCount + HelperNodes());
      EXPECT_LT(NodeCount, NodeLimit);
    }
}

// A root with one legal move or none starts no helpers: the nodes counted are the main
// thread's alone, none of the search before's.
TEST_F(ThreadedSearch, ARootWithoutAChoiceCountsNoHelperNodes) {
  SetSearchThreads(4);
  // Stalemate, the king's one move (Kxg2), stalemate again.
  for (const char* fen :
       {"7k/8/8/8/8/8/5q2/7K w - -", "7k/8/8/8/8/8/6q1/7K w - -", "7k/5Q2/6K1/8/8/8/8/8 b - -"}) {
    test::Place("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -");
    NodeLimit = 200000;
    testing::internal::CaptureStdout();
    Think();
    ASSERT_GT(HelperNodes(), 0u);
    test::Place(fen);
    Think();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(HelperNodes(), 0u) << fen;
    EXPECT_EQ(SearchNodes(), NodeCount) << fen;
  }
}

// "Clear Hash" counts as a clear of the tables: the helpers empty their pawn hashes with it.
TEST_F(ThreadedSearch, ClearHashEmptiesTheHelpersPawnHashes) {
  const uint32_t before = TableClears.load();
  DispatchCommand("setoption name Clear Hash");
  EXPECT_GT(TableClears.load(), before);
}

// The move and the lines are the main thread's: a depth search on four threads finds the same
// mate as on one, and the line shown counts the nodes of all four.
TEST_F(ThreadedSearch, TheMainThreadReportsForAll) {
  for (const int threads : {1, 4}) {
    SetSearchThreads(threads);
    test::Place("6k1/5ppp/8/8/8/8/8/R3K3 w - -");
    FixedDepth = 1, MaxDepth = 5;
    PostFlag = true;
    testing::internal::CaptureStdout();
    const Move best = Think();
    std::istringstream out(testing::internal::GetCapturedStdout());
    EXPECT_EQ(MoveText(best), "a1a8") << threads;
    std::string line, last;
    while (std::getline(out, line))
      if (line.rfind("info depth", 0) == 0) last = line;
    EXPECT_NE(last.find(" score mate 1 "), std::string::npos) << last;
    const size_t at = last.find(" nodes ");
    ASSERT_NE(at, std::string::npos) << last;
    EXPECT_LE(std::stoull(last.substr(at + 7)), SearchNodes()) << last;
    if (threads == 1) {
      EXPECT_EQ(HelperNodes(), 0u);
    }
  }
}

// Counts outside the range are brought into it; setting the count it has changes nothing.
TEST_F(ThreadedSearch, TheCountKeepsToItsRange) {
  SetThreads(0);
  EXPECT_EQ(SearchThreadCount(), 1);
  SetThreads(100000);
  EXPECT_EQ(SearchThreadCount(), 256);
  SetThreads(2);
  EXPECT_EQ(SearchThreadCount(), 2);
  SetThreads(2);
  EXPECT_EQ(SearchThreadCount(), 2);
}

}  // namespace
