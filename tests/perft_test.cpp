// Perft counts of the positions in data/perft.epd and, as Chess960 positions, in
// data/perft960.epd ("FEN ;D1 n ;D2 n ..."), one test each, and the format of the perft line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/castling.h"
#include "core/fen.h"
#include "helpers.h"
#include "interface/x.h"
#include "movegen/perft.h"

namespace velmo {
namespace {

struct PerftCase {
  std::string fen;
  std::vector<std::pair<int, uint64_t>> counts;
  // Found by GoogleTest through argument-dependent lookup, so a failing case is shown by its FEN
  // instead of a dump of the struct's bytes.
  friend void PrintTo(const PerftCase& c, std::ostream* os) { *os << c.fen; }
};

// The tests are registered from this result before any of them runs, so it only parses text and
// touches no board state.
std::vector<PerftCase> ReadPerftSuite(const char* name) {
  std::vector<PerftCase> cases;
  std::ifstream in(std::string(VELMO_TEST_DATA "/data/") + name);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::stringstream fields(line);
    PerftCase c;
    std::getline(fields, c.fen, ';');
    while (!c.fen.empty() && c.fen.back() == ' ') c.fen.pop_back();
    std::string field;
    while (std::getline(fields, field, ';')) {
      int depth = 0;
      unsigned long long count = 0;
      // For "FEN ;D1 20 ;D2 400" the fields left are "D1 20 " and "D2 400"; the leading blank in
      // the format also matches no blank at all. A field that does not yield both numbers is
      // dropped.
      if (std::sscanf(field.c_str(), " D%d %llu", &depth, &count) == 2)
        c.counts.emplace_back(depth, count);
    }
    cases.push_back(c);
  }
  return cases;
}

class PerftSuite : public testing::TestWithParam<PerftCase> {};

TEST_P(PerftSuite, Counts) {
  const PerftCase& c = GetParam();
  ASSERT_TRUE(SetupFromFen(c.fen)) << c.fen;
  // Without this a line whose counts failed to parse would run no iteration below and pass.
  ASSERT_FALSE(c.counts.empty());
  for (auto [depth, expected] : c.counts) {
    PerftNodes = 0;
    Perft(SideToMove, depth, 1);
    EXPECT_EQ(PerftNodes, expected) << c.fen << " depth " << depth;
  }
}

// Test names may hold only letters, digits and underscores, which rules out the FEN. The index
// counts positions from 0, so skipped comment and blank lines make it differ from the line in the
// file.
std::string LineName(const testing::TestParamInfo<PerftCase>& param) {
  return "Line" + std::to_string(param.index);
}

INSTANTIATE_TEST_SUITE_P(Positions, PerftSuite, testing::ValuesIn(ReadPerftSuite("perft.epd")),
                         LineName);

// The Chess960 file holds counts to depth 5 or 6 from another engine; the suite checks them
// to depth 4, 3 with assertions and the board checker on, or to VELMO_PERFT_DEPTH.
int Chess960Depth() {
  if (const char* depth = std::getenv("VELMO_PERFT_DEPTH")) return std::atoi(depth);
#ifdef NDEBUG
  return 4;
#else
  return 3;
#endif
}

// Set up as a person sets them up at the console: with Chess960 on, then setboard.
class Chess960PerftSuite : public testing::TestWithParam<PerftCase> {
 protected:
  void SetUp() override { DispatchCommand("chess960 on"); }
  void TearDown() override {
    // The mode goes off first, so that the start position is set up under the standard rules for
    // the tests that follow.
    DispatchCommand("chess960 off");
    DispatchCommand("setboard " + std::string(StartFen));
  }
};

TEST_P(Chess960PerftSuite, Counts) {
  const PerftCase& c = GetParam();
  testing::internal::CaptureStdout();
  DispatchCommand("setboard " + c.fen);
  // A setboard that is accepted prints nothing, so any text here is taken as a refusal of the FEN.
  ASSERT_EQ(testing::internal::GetCapturedStdout(), "") << c.fen;
  ASSERT_TRUE(Chess960) << c.fen;
  ASSERT_GE(c.counts.size(), 5u);
  for (auto [depth, expected] : c.counts) {
    // Leaving the loop, not just skipping, relies on the file listing its depths in ascending
    // order.
    if (depth > Chess960Depth()) break;
    PerftNodes = 0;
    Perft(SideToMove, depth, 1);
    EXPECT_EQ(PerftNodes, expected) << c.fen << " depth " << depth;
  }
}

INSTANTIATE_TEST_SUITE_P(Positions, Chess960PerftSuite,
                         testing::ValuesIn(ReadPerftSuite("perft960.epd")), LineName);

TEST(Perft, ThePublishedStartPositionCounts) {
  const uint64_t expected[] = {20, 400, 8902, 197281};
  test::Place(StartFen);
  for (int depth = 1; depth <= 4; depth++) {
    PerftNodes = 0;
    Perft(White, depth, 1);
    EXPECT_EQ(PerftNodes, expected[depth - 1]);
  }
}

TEST(Perft, LineFormat) {
  char line[128];
  // The time is passed in days: 1.235 / 86400 is 1.235 seconds, and 4865609 nodes in that time
  // make 3939.8 thousand a second.
  FormatPerftLine(line, sizeof line, 5, 4865609, 1.235 / 86400);
  EXPECT_STREQ(line, "Depth-5  4865609 nodes     1.23 seconds    3939.8 knps");
  // 20 nodes in 0.004 seconds would be 5.0 knps, but for so short a time the rate is expected as
  // 0.0.
  FormatPerftLine(line, sizeof line, 1, 20, 0.004 / 86400);
  EXPECT_STREQ(line, "Depth-1  20 nodes     0.00 seconds       0.0 knps");
}

TEST(Perft, LeavesTheGamePositionUnchanged) {
  test::Place("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -");
  const Position board = Board();
  const PlyState state = PlyStates()[1];
  testing::internal::CaptureStdout();
  RunPerft(White, 3);
  const std::string out = testing::internal::GetCapturedStdout();
  // Searching backwards from position 0 makes this a test of the prefix alone, as the time and
  // rate after it vary from run to run.
  EXPECT_EQ(out.rfind("Depth-3  97862 nodes ", 0), 0u) << out;
  EXPECT_EQ(std::memcmp(&board, &Board(), sizeof board), 0);
  EXPECT_EQ(state.Key, PlyStates()[1].Key);
}

}  // namespace
}  // namespace velmo
