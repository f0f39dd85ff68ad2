// The search bench program: the engine's bench (its positions to a depth, depth 9 unless
// given) and the total line its signature check reads; with --threads N, the same positions
// searched for a fixed time each (--movetime MS, 1000 unless given) on N threads, for the node
// rate of the threads together, or to a depth (--depth D), for the time they take to reach it.
// Usage: velmo-search-bench [depth] | velmo-search-bench --threads N [--movetime MS | --depth D]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "interface/x.h"

int main(int argc, char** argv) {
  using namespace velmo;
  BenchTotals totals;
  if (argc > 2 && std::strcmp(argv[1], "--threads") == 0) {
    const int threads = std::atoi(argv[2]);
    const bool valued = argc > 4;
    const int milliseconds =
        valued && std::strcmp(argv[3], "--movetime") == 0 ? std::atoi(argv[4]) : 1000;
    const int depth = valued && std::strcmp(argv[3], "--depth") == 0 ? std::atoi(argv[4]) : 0;
    totals = RunThreadBench(threads, milliseconds, depth);
  } else {
    totals = RunSearchBench(argc > 1 ? std::atoi(argv[1]) : BenchDepth);
  }
  std::printf("total nodes %llu time %.3f s nps %.0f\n",
              static_cast<unsigned long long>(totals.Nodes), totals.Seconds,
              totals.Nodes / totals.Seconds);
  return 0;
}
