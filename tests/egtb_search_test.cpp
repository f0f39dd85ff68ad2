// The root's use of the tables when a root move lets the opponent capture en passant: such a
// move is searched, never looked up, since the tables hold no en passant rights. Tables that
// call every position lost for the side to move make every looked-up move look lost, so the
// root plays the one it searched.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/tt.h"
#include "egtb/egtb.h"
#include "helpers.h"
#include "interface/x.h"
#include "search/history.h"
#include "search/search.h"
#include "search/think.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;

class EgtbRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = EgtbPath, available_ = EgtbAvailable;
    interface_ = Interface;
    EgtbPath = dir_.string();
    EgtbAvailable = true;
    PostFlag = false;
    TimeForMove = 1 << 30;
    TimeMode = 3;
    ClearTT();
  }
  void TearDown() override {
    ReleaseTables();
    EgtbPath = path_, EgtbAvailable = available_;
    Interface = interface_;
    NewGame();
  }

  void Write(const std::string& name, size_t size, uint8_t value) {
    std::ofstream(dir_ / name, std::ios::binary) << std::string(size, char(value));
  }

  test::ScratchFolder folder_{"egtb-root"};
  const fs::path& dir_ = folder_.Path();
  std::string path_;
  bool available_ = false;
  InterfaceState interface_;
};

TEST_F(EgtbRootTest, AMoveThatAllowsEnPassantIsSearchedNotProbed) {
  // Every KPKP position: the side to move mates in one.
  Write("KPKP.ftw", 5548032, 1);
  Write("KPKP.ftb", 5548032, 1);
  // e2e4 lets the d4 pawn take en passant; the king's moves and e2e3 do not.
  test::Place("7k/8/8/8/3p4/8/4P3/K7 w - - 0 1");
  FixedDepth = 1, MaxDepth = 5;
  const Move move = Think();
  EXPECT_EQ(MoveText(move), "e2e4");
  EXPECT_GT(TbHits, 0u);

  // Without the pawn beside it the double step is looked up like the rest, and every root
  // move is lost: the search scores them all as mated.
  test::Place("7k/8/8/8/2p5/8/4P3/K7 w - - 0 1");
  Think();
  EXPECT_LT(LastScore, -32000);
}

}  // namespace
}  // namespace velmo
