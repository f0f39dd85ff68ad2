// The engine where its input cannot be waited for (a page's worker without memory shared with
// the page, which hears its lines only between calls): searches that wait for the front end
// run in slices, the main loop returning between them, and the engine never takes the lack
// of a line for the end of its input.
#include <gtest/gtest.h>

#include <deque>
#include <regex>
#include <string>

#include "core/tt.h"
#include "eval/pawnev.h"
#include "helpers.h"
#include "interface/x.h"
#include "search/think.h"

namespace velmo {
namespace {

std::deque<std::string> Sent;  // the lines the page has sent and the engine not read yet

bool ReadSent(std::string& line) {
  if (Sent.empty()) return false;
  line = std::move(Sent.front());
  Sent.pop_front();
  return true;
}
bool SentWaiting() { return !Sent.empty(); }

class SlicedSearch : public testing::Test {
 protected:
  void SetUp() override {
    AllocateTT(1 << 16);
    AllocatePawnHash(1 << 12);
    Sent.clear();
    Input = {ReadSent, SentWaiting};
    SliceNodes = 50000;
    testing::internal::CaptureStdout();
  }
  void TearDown() override {
    Output();
    Input = saved_;
    SliceNodes = 0;
    ResetInterfaceState();
    NewGame();
  }
  // The lines written since the last call.
  std::string Output() {
    out_ += testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    const std::string all = out_.substr(read_);
    read_ = out_.size();
    return all;
  }
  // Sends the lines and runs the main loop's rounds as the worker does: while a round is due
  // and at most rounds of them.
  void Run(const std::string& lines, int rounds = 1) {
    for (size_t at = 0; at < lines.size();) {
      const size_t end = lines.find('\n', at);
      Sent.push_back(lines.substr(at, end - at));
      at = end == std::string::npos ? lines.size() : end + 1;
    }
    for (int i = 0; i < rounds && !QuitFlag; i++) {
      const bool due = (Turn.Open && SliceGoesOn) ||
                       (!Turn.Open && (EngineToMove && !ForceMode && !AnalyzeMode)) ||
                       !Sent.empty() || !PendingLines.empty() || (AnalyzeMode && !AnalysisIdle);
      if (!due) break;
      MainLoopStep();
    }
  }
  LineSource saved_ = Input;
  std::string out_;
  size_t read_ = 0;
};

TEST_F(SlicedSearch, InfiniteSearchGoesOnInSlicesUntilStop) {
  Run("uci\nposition startpos\ngo infinite", 4);
  EXPECT_TRUE(Turn.Open);
  EXPECT_TRUE(SliceGoesOn);
  Run("", 40);
  EXPECT_GE(Slices.Depth, 7);  // the slices carry the iterative deepening on
  Run("isready");
  std::string out = Output();
  EXPECT_NE(out.find("readyok"), std::string::npos);
  EXPECT_EQ(out.find("bestmove"), std::string::npos) << out;
  EXPECT_TRUE(Turn.Open);
  // Nodes and time count on from the first slice: the node counts the lines show grow.
  Run("stop");
  out = Output();
  EXPECT_NE(out.find("bestmove "), std::string::npos) << out;
  EXPECT_FALSE(Turn.Open);
  EXPECT_FALSE(QuitFlag);
}

TEST_F(SlicedSearch, SearchThatEndsByItselfWaitsForStop) {
  // Stalemate: no move at all; a mate in two: every depth is soon done.
  for (const auto& [fen, best] : {std::pair{"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "0000"},
                                  std::pair{"8/8/8/8/8/8/8/3QK2k w - - 0 1", "e1f2"}}) {
    Run(std::string("uci\nposition fen ") + fen + "\ngo infinite", 100);
    EXPECT_TRUE(Turn.Open) << fen;
    EXPECT_FALSE(SliceGoesOn) << fen;
    Run("", 5);  // nothing has come: still waiting, never the end of the input
    EXPECT_EQ(Output().find("bestmove"), std::string::npos) << fen;
    EXPECT_FALSE(QuitFlag);
    Run("stop");
    EXPECT_NE(Output().find(std::string("bestmove ") + best), std::string::npos) << fen;
    EXPECT_FALSE(Turn.Open);
  }
}

TEST_F(SlicedSearch, PonderhitTurnsTheSlicesIntoATimedSearch) {
  Run("uci\nposition startpos moves e2e4\ngo ponder wtime 2000 btime 2000", 10);
  EXPECT_TRUE(SliceGoesOn);
  EXPECT_EQ(Output().find("bestmove"), std::string::npos);
  Run("ponderhit", 10);
  EXPECT_NE(Output().find("bestmove "), std::string::npos);
  EXPECT_FALSE(Turn.Open);
}

TEST_F(SlicedSearch, AnalysisRunsInSlicesAndRestsWhenDone) {
  Run("xboard\nnew\nforce\nanalyze", 30);
  EXPECT_TRUE(SliceGoesOn);
  Run(".", 2);
  std::string out = Output();
  EXPECT_NE(out.find("stat01: "), std::string::npos) << out;
  // A move on the board: the analysis starts again, for black.
  Run("e2e4", 6);
  out = Output();
  EXPECT_TRUE(
      std::regex_search(out, std::regex("\n[0-9]+ -?[0-9]+ [0-9]+ [0-9]+ [a-h][78][a-h][56] ")))
      << out;
  // A mate in two is soon done at every depth: the analysis rests until a line comes.
  Run("setboard 8/8/8/8/8/8/8/3QK2k w - - 0 1", 100);
  EXPECT_TRUE(AnalysisIdle);
  EXPECT_FALSE(SliceGoesOn);
  Run(".");
  EXPECT_NE(Output().find("stat01: "), std::string::npos);
  EXPECT_TRUE(AnalysisIdle);
  Run("exit\nping 4", 4);
  out = Output();
  EXPECT_NE(out.find("pong 4"), std::string::npos) << out;
  EXPECT_FALSE(AnalyzeMode);
  EXPECT_EQ(out.find("move "), std::string::npos) << out;
  EXPECT_FALSE(QuitFlag);
}

}  // namespace
}  // namespace velmo
