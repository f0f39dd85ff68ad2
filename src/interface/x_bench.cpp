// The search bench: a fixed set of positions, each searched to a fixed depth with the key
// tables seeded with a fixed value and a cleared transposition table. Its total node count is
// the search's signature: a change meant only to make the engine faster must leave it as it is.
#include <chrono>
#include <cstdio>

#include "core/bitboards.h"
#include "core/fen.h"
#include "core/init.h"
#include "core/tt.h"
#include "eval/pawnev.h"
#include "interface/x.h"
#include "search/search.h"
#include "search/think.h"
#include "search/threads.h"

namespace velmo {

// Measures the search over a fixed list of positions, either for a repeatable node count on one
// thread or for the speed several threads reach together. Both runs rebuild the tables from the
// same seed and write the global search settings directly, then set up, time and search each
// position in turn. Those settings stay as the run left them, so a later search needs its own
// limits set. The bound comes from the header: an extra entry would not compile, and a missing one
// would leave a null pointer for the loops to pass on.
const char* const BenchPositions[BenchPositionCount] = {
    // Openings.
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -",
    "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq -",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq -",
    "rnbqk2r/ppp1ppbp/3p1np1/8/2PPP3/2N5/PP3PPP/R1BQKBNR w KQkq -",
    "rnbqkb1r/ppp2ppp/4pn2/3p4/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq -",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -",
    "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq -",
    // Middlegames.
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - -",
    "r2q1rk1/ppp2ppp/2np1n2/2b1p1B1/2B1P1b1/2NP1N2/PPP2PPP/R2Q1RK1 w - -",
    "r1bqr1k1/pp1nbppp/2p2n2/3p2B1/3P4/2NBPN2/PPQ2PPP/R3K2R w KQ -",
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/3P4/1P1BPN2/PBPN1PPP/2RQ1RK1 w - -",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -",
    "r1b2rk1/2q1bppp/p2p1n2/np2p3/3PP3/5N1P/PPBN1PP1/R1BQR1K1 w - -",
    "rnb1kb1r/pp3ppp/2p1pn2/q7/2BP4/2N2N2/PPP2PPP/R1BQK2R w KQkq -",
    // Tactics.
    "r1b1kb1r/pp1n1ppp/2pqpn2/3p4/2PP4/2NBPN2/PP3PPP/R1BQK2R w KQkq -",
    "2r2rk1/1bqnbpp1/1p1ppn1p/pP6/N1P1P3/P2B1N1P/1B2QPP1/R2R2K1 b - -",
    "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - -",
    "3r1k2/4npp1/1ppr3p/p6P/P2PPPP1/1NR5/5K2/2R5 w - -",
    "2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b - -",
    "rnbqkb1r/p3pppp/1p6/2ppP3/3N4/2P5/PPP1QPPP/R1B1KB1R w KQkq -",
    "r1b2rk1/ppp2ppp/2n5/3qp3/1b6/2NP1N2/PP2BPPP/R2QK2R w KQ -",
    "6k1/5p1p/6p1/8/8/1q3QP1/5P1P/6K1 w - -",
    // Endgames.
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
    "8/8/8/4k3/8/8/4P3/4K3 w - -",
    "8/5pk1/6p1/7p/7P/6P1/5PK1/8 w - -",
    "8/8/1p1k4/p1p5/P1P5/1P1K4/8/8 w - -",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - -",
    "8/8/4kpp1/3p1b2/p6P/2B5/6P1/6K1 b - -",
    "8/k7/3p4/p2P1p2/P2P1P2/8/8/K7 w - -",
    "4k3/8/8/8/8/8/8/R3K3 w - -",
    "1K1k4/1P6/8/8/8/8/r7/2R5 w - -",
    "2k5/8/1pP1K3/1P6/8/8/8/8 w - -",
};

// Thread count, key seed and table sizes are pinned before the loop because a different value of
// any of them can change which nodes the search visits, and with that the total.
BenchTotals RunSearchBench(int depth) {
  SetSearchThreads(1);  // the signature is one thread's
  InitEngineTables(BenchSeed);
  AllocateTT(1 << 20);
  AllocatePawnHash(262144);
  FixedDepth = 1;
  MaxDepth = depth;
  TimeMode = FixedTimeMode;
  PostFlag = false;
  NodeInterval = 100000;

  BenchTotals totals;
  int index = 0;
  for (const char* fen : BenchPositions) {
    index++;
    // A refused position ends the run with the totals so far, which then cover only the positions
    // before it.
    if (!SetupFromFen(fen)) return totals;
    // Entries left by the previous position would make the count depend on the order of the list.
    ClearTT();
    // A limit this large (1073741824) leaves the depth, not the clock, to end the search.
    TimeForMove = 1 << 30;
    // The clock starts after the set-up and the clearing, so the time is that of the search alone.
    const auto start = std::chrono::steady_clock::now();
    const Move move = Think();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    totals.Nodes += NodeCount;
    totals.Seconds += seconds;
    char line[128];
    // Only the two squares of the move are printed: a promotion shows as e7e8, without its piece.
    std::snprintf(line, sizeof line, "%2d depth %d nodes %10llu time %7.3f s move %s%s", index,
                  depth, static_cast<unsigned long long>(NodeCount), seconds,
                  SquareName[MoveFrom(move)], SquareName[MoveTo(move)]);
    WriteLine(line);
  }
  return totals;
}

BenchTotals RunThreadBench(int threads, int milliseconds, int depth) {
  InitEngineTables(BenchSeed);
  AllocateTT(1 << 20);
  AllocatePawnHash(262144);
  SetSearchThreads(threads);
  FixedDepth = depth > 0;
  MaxDepth = depth;
  TimeMode = FixedTimeMode;
  PostFlag = false;
  NodeInterval = 10000;

  BenchTotals totals;
  for (const char* fen : BenchPositions) {
    // Leaving the loop rather than the function lets the thread count still go back to one below.
    if (!SetupFromFen(fen)) break;
    ClearTT();
    // The limit is in hundredths of a second: 1000 milliseconds give 100, and fewer than 10 give
    // 0.
    TimeForMove = depth > 0 ? 1 << 30 : milliseconds / 10;
    const auto start = std::chrono::steady_clock::now();
    Think();
    totals.Seconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    totals.Nodes += SearchNodes();
  }
  SetSearchThreads(1);
  return totals;
}

}  // namespace velmo
