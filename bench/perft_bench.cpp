// The move-machinery benchmark: perft 6 of the start position and perft 5 of Kiwipete, each
// leaf made on the board. Prints the node count, the time and the leaf nodes per second.
#include <chrono>
#include <cstdio>

#include "core/bitboards.h"
#include "core/fen.h"
#include "core/hash.h"
#include "core/init.h"
#include "movegen/perft.h"

int main() {
  using namespace velmo;
  InitEngineTables(1);

  struct Case {
    const char* name;
    const char* fen;
    int depth;
    uint64_t expected;
  };
  const Case cases[] = {
      {"start position", StartFen, 6, 119060324},
      {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 5,
       193690690},
  };
  uint64_t totalNodes = 0;
  double totalSeconds = 0;
  bool allRight = true;
  for (const Case& c : cases) {
    SetupFromFen(c.fen);
    PerftNodes = 0;
    const auto t0 = std::chrono::steady_clock::now();
    Perft(SideToMove, c.depth, 1);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    totalNodes += PerftNodes;
    totalSeconds += seconds;
    const bool right = PerftNodes == c.expected;
    allRight = allRight && right;
    std::printf("perft %d %-15s %11llu nodes %8.3f s %8.2f Mnps%s\n", c.depth, c.name,
                static_cast<unsigned long long>(PerftNodes), seconds, PerftNodes / seconds / 1e6,
                right ? "" : "  WRONG COUNT");
  }
  std::printf("total %27llu nodes %8.3f s %8.2f Mnps\n",
              static_cast<unsigned long long>(totalNodes), totalSeconds,
              totalNodes / totalSeconds / 1e6);
  return allRight ? 0 : 1;
}
