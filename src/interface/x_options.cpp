// The settings both protocols offer (UCI's options, xboard's option and memory commands), each
// set by one routine and kept to its range.
#include <algorithm>
#include <string>

#include "core/tt.h"
#include "egtb/egtb.h"
#include "eval/pawnev.h"
#include "interface/x.h"
#include "search/history.h"
#include "search/threads.h"

namespace velmo {

namespace {

constexpr int64_t EntriesPerHashMegabyte = 32768;  // two arrays of 16-byte entries
constexpr int64_t EntriesPerPawnMegabyte = 65536;

// The share of the memory xboard gives that goes to the pawn hash, within its range.
constexpr long long PawnShareOfMemory = 16;

}  // namespace

void SetHashMegabytes(long long megabytes) {
  ResizeTranspositionTable(std::clamp(megabytes, MinHashMegabytes, MaxHashMegabytes) *
                           EntriesPerHashMegabyte);
}

void SetPawnHashMegabytes(long long megabytes) {
  ResizePawnHash(std::clamp(megabytes, MinPawnMegabytes, MaxPawnMegabytes) *
                 EntriesPerPawnMegabyte);
}

void SetMemory(long long megabytes) {
  const long long pawns =
      std::clamp(megabytes / PawnShareOfMemory, MinPawnMegabytes, MaxPawnMegabytes);
  SetHashMegabytes(megabytes - pawns);
  SetPawnHashMegabytes(pawns);
}

// The threads start (or end) now, between searches, and wait for the next search.
void SetThreads(long long count) {
  SetSearchThreads(int(std::clamp<long long>(count, 1, MaxThreads)));
}

void SetElo(long long elo) { Elo = int(std::clamp<long long>(elo, MinElo, MaxElo)); }

void SetSeed(long long seed) { Seed = uint32_t(std::clamp<long long>(seed, 0, MaxSeed)); }

void SetMultiPv(long long lines) { MultiPv = int(std::clamp<long long>(lines, 1, MaxMultiPv)); }

void SetResign(long long centipawns) {
  ResignThreshold = int(std::clamp<long long>(centipawns, 0, MaxResign));
  ResignEnabled = ResignThreshold != 0;
}

void SetMoveOverhead(long long milliseconds) {
  MoveOverhead = int(std::clamp<long long>(milliseconds, 0, MaxMoveOverhead));
}

void ClearHash() {
  ReallocateTT(TTEntries);
  ReallocatePawnHash(PawnHashEntries);
  // The helpers empty their own pawn hashes at their next search, as after a new game.
  TableClears.fetch_add(1, std::memory_order_relaxed);
  ClearHistory();
}

}  // namespace velmo
