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

// The share of the memory xboard gives that goes to the pawn hashes, within its range.
constexpr long long PawnShareOfMemory = 16;

// The megabytes xboard's memory gave while they size the tables (0: the tables were sized
// otherwise), for the threads' count to share out again when it changes.
long long MemoryMegabytes = 0;

// Sizes the tables for xboard's memory on the threads there are: a sixteenth (1 to 8 MB) for
// the pawn hashes of all the threads, each its share rounded down to a power of two of
// entries, and the rest for the transposition table, so that every table of every thread
// together keeps within the megabytes. Every thread's pawn hash has the main thread's size
// (the helpers take it at their next search). Unless renew is set, a table whose size stays
// keeps its contents.
void SizeTablesForMemory(long long megabytes, bool renew) {
  constexpr int64_t Megabyte = int64_t(1) << 20;
  const int threads = SearchThreadCount();
  const long long share =
      std::clamp(megabytes / PawnShareOfMemory, MinPawnMegabytes, MaxPawnMegabytes);
  int64_t pawnEntries = int64_t(1) << 30;
  while (pawnEntries * threads > share * EntriesPerPawnMegabyte) pawnEntries /= 2;
  const int64_t pawnBytes = int64_t(threads) * pawnEntries * int64_t(sizeof(PawnEntry));
  const int64_t hashBytes =
      std::clamp(megabytes, MinHashMegabytes, MaxHashMegabytes) * Megabyte - pawnBytes;
  const int64_t hashEntries =
      std::max<int64_t>(hashBytes / int64_t(2 * sizeof(TTEntry)), EntriesPerHashMegabyte);
  if (renew || hashEntries != TTEntries) ResizeTranspositionTable(hashEntries);
  if (renew || pawnEntries != PawnHashEntries) ResizePawnHash(pawnEntries);
}

}  // namespace

void SetHashMegabytes(long long megabytes) {
  MemoryMegabytes = 0;
  ResizeTranspositionTable(std::clamp(megabytes, MinHashMegabytes, MaxHashMegabytes) *
                           EntriesPerHashMegabyte);
}

void SetPawnHashMegabytes(long long megabytes) {
  MemoryMegabytes = 0;
  ResizePawnHash(std::clamp(megabytes, MinPawnMegabytes, MaxPawnMegabytes) *
                 EntriesPerPawnMegabyte);
}

void SetMemory(long long megabytes) {
  MemoryMegabytes = std::max(megabytes, 1LL);
  SizeTablesForMemory(MemoryMegabytes, true);
}

// The threads start (or end) now, between searches, and wait for the next search. Under
// xboard's memory the tables are shared out again among them.
void SetThreads(long long count) {
  SetSearchThreads(int(std::clamp<long long>(count, 1, MaxThreads)));
  if (XboardMode && MemoryMegabytes > 0) SizeTablesForMemory(MemoryMegabytes, false);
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
