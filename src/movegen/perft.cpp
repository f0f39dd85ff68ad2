// Perft over the capture and quiet generators; MakeMove rejects the illegal moves.
#include "movegen/perft.h"

#include <cstdio>

#include "core/bitboards.h"
#include "core/make.h"
#include "core/platform.h"
#include "movegen/captures.h"
#include "movegen/genmoves.h"

namespace velmo {

// Walks the tree of legal moves, adds each leaf to PerftNodes and reports the total with its
// speed. PerftT generates a ply's rows and PerftRow plays them, calling PerftT for the other side
// until depth is 1. The walk only adds to the counter, so RunPerft clears it first. Depth must
// start at 1 or more, as the descent stops to count only at 1.
uint64_t PerftNodes;

namespace {

template <int Side>
void PerftT(int depth, int ply);

template <int Side>
inline void PerftRow(int depth, int ply, const int32_t* row) {
  const int count = row[0];
  for (int i = 1; i <= count; i++) {
    const Move move = row[i];
    if (MakeMoveT<Side>(move, ply)) {
      if (depth == 1)
        PerftNodes++;
      else
        PerftT<1 - Side>(depth - 1, ply + 1);
    }
    // A refused move has to be taken back as well, so this stands outside the test.
    UnmakeMoveT<Side>(move);
  }
}

// The side is a template argument, so that each make and unmake is called without a test of it.
// Perft looks at its output at every node with this many plies or more to go (a fraction of
// a second's counting below each): a long count for a front end that has gone ends the
// program.
constexpr int OutputCheckDepth = 4;

template <int Side>
void PerftT(int depth, int ply) {
  if (depth >= OutputCheckDepth) platform::EndIfOutputGone();
  GenerateCaptures(Side, ply);
  PerftRow<Side>(depth, ply, CaptureList()[ply]);
  GenerateQuiets(Side, ply);
  PerftRow<Side>(depth, ply, QuietList()[ply]);
}

}  // namespace

void Perft(int side, int depth, int ply) {
  side == White ? PerftT<White>(depth, ply) : PerftT<Black>(depth, ply);
}

void FormatPerftLine(char* out, int size, int depth, uint64_t nodes, double elapsedDays) {
  const long long centiseconds = static_cast<long long>(elapsedDays * CentisecondsPerDay);
  const double seconds = centiseconds / 100.0;
  double knps = 0;
  // Below a hundredth of a second the speed stays 0, which avoids dividing by zero milliseconds.
  // Otherwise nodes per millisecond equal thousands per second: 3,000,000 nodes in 1500 ms give
  // 2000.0.
  if (seconds != 0) {
    const long long milliseconds = static_cast<long long>(elapsedDays * MillisecondsPerDay);
    knps = static_cast<double>(nodes) / static_cast<double>(milliseconds);
  }
  std::snprintf(out, size, "Depth-%d  %llu nodes%9.2f seconds %9.1f knps", depth,
                static_cast<unsigned long long>(nodes), seconds, knps);
}

void RunPerft(int side, int depth) {
  PerftNodes = 0;
  const double t0 = ClockDays();
  Perft(side, depth, 1);
  const double t1 = ClockDays();
  char line[128];
  FormatPerftLine(line, sizeof line, depth, PerftNodes, t1 - t0);
  WriteLine(line);
}

}  // namespace velmo
