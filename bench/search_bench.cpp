// The search bench program: the engine's bench (its positions to a depth, depth 9 unless
// given) and the total line its signature check reads. Usage: velmo-search-bench [depth]
#include <cstdio>
#include <cstdlib>

#include "interface/x.h"

int main(int argc, char** argv) {
  using namespace velmo;
  const int depth = argc > 1 ? std::atoi(argv[1]) : BenchDepth;
  const BenchTotals totals = RunSearchBench(depth);
  std::printf("total nodes %llu time %.3f s nps %.0f\n",
              static_cast<unsigned long long>(totals.Nodes), totals.Seconds,
              totals.Nodes / totals.Seconds);
  return 0;
}
