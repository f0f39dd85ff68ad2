// The transposition table: allocation, clearing, probes and stores. Mate scores are kept
// relative to the root so that they stay right when the position recurs at another ply.
#include "core/tt.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "core/bitboards.h"
#include "core/platform.h"
#include "eval/pawnev.h"

namespace velmo {

TTEntry* TTables[2] = {nullptr, nullptr};
int64_t TTEntries = 0;
uint64_t TTMask = 0;
uint8_t SearchAge = 0;
std::atomic<uint32_t> TableClears = 0;

namespace {

// Whether anything has been stored since the tables were last cleared: a clear of clean
// tables has nothing to do (a new game after a new game, a position after "ucinewgame").
// Set by every search thread's stores, hence atomic.
std::atomic<bool> Stored = false;

// The index takes the low 32 bits of the key, so larger tables could never be reached.
constexpr int64_t MaxEntries = int64_t(1) << 32;

constexpr uint64_t DepthMask = 0xff;
constexpr int ScoreShift = 8;
constexpr int BoundShift = 24;
constexpr uint64_t MateThreatBit = uint64_t(1) << 26;
constexpr int AgeShift = 27;
constexpr int MoveShift = 32;

inline int EntryDepth(uint64_t data) { return int(data & DepthMask); }
inline int EntryScore(uint64_t data) { return int16_t(uint16_t(data >> ScoreShift)); }
inline int EntryBound(uint64_t data) { return int(data >> BoundShift) & 3; }
inline int EntryAge(uint64_t data) { return int(data >> AgeShift) & (AgeCount - 1); }
inline Move EntryMove(uint64_t data) { return Move(data >> MoveShift); }

inline TTEntry& Slot(TTEntry* table, uint64_t key) { return table[uint32_t(key) & TTMask]; }

inline uint64_t Load(const std::atomic<uint64_t>& word) {
  return word.load(std::memory_order_relaxed);
}
inline void Save(std::atomic<uint64_t>& word, uint64_t value) {
  word.store(value, std::memory_order_relaxed);
}

// Between searches no other thread reads or writes the table: its words are then read and
// written as plain ones (each atomic holds its word as its only member), which lets the
// compiler clear many entries an instruction (several times faster than word by word).
inline uint64_t* PlainWords(TTEntry* table) { return reinterpret_cast<uint64_t*>(table); }

// A table entry is an aggregate of two words, and an all-zero entry is an empty one (its key
// check fails for every key but 0, whose depth 0 gives no score and whose move 0 none): the
// zeroed block from the system holds the tables' entries as it comes, unwritten, so that its
// pages are only taken as the search stores into them.
TTEntry* StartEntries(void* block) { return static_cast<TTEntry*>(block); }

// Large tables are worked on by a few threads, each taking a part of every table: memory is
// cleared, and taken from the system, several times faster so than by one thread. The parts
// they are worked in: one (the calling thread alone) for small tables, else one for every
// 32 MB of each table, at most 8.
int PartCount() {
#ifdef __EMSCRIPTEN__
  return 1;  // the page's threads are a fixed pool, the searches' own
#else
  constexpr int64_t EntriesPerPart = int64_t(1) << 21, MaxParts = 8;
  const int64_t parts = std::min<int64_t>(MaxParts, 2 * (TTEntries + 1) / EntriesPerPart);
  const int64_t processors = std::max(1u, std::thread::hardware_concurrency());
  return int(std::clamp<int64_t>(parts, 1, processors));
#endif
}

// Part k of parts of both tables: work(table, first, end) on the entries [first, end) of each.
template <typename Work>
auto Part(Work work, int k, int parts) {
  const int64_t entries = TTEntries + 1;
  const int64_t first = entries * k / parts, end = entries * (k + 1) / parts;
  return [=] {
    for (TTEntry* table : TTables) work(table, first, end);
  };
}

// Runs work over the entries [0, TTEntries] of each table, in parts; the calling thread takes
// the first, and any whose thread cannot be had.
template <typename Work>
void WorkInParts(Work work) {
  const int parts = PartCount();
  std::vector<std::thread> threads;
  for (int k = 1; k < parts; k++) {
    try {
      threads.emplace_back(Part(work, k, parts));
    } catch (const std::system_error&) {
      Part(work, k, parts)();
    }
  }
  Part(work, 0, parts)();
  for (std::thread& thread : threads) thread.join();
}

// The pages of new tables are taken from the system when first written. A search that finds
// them untaken pays for each on its first store there, and the first search after a resize
// would run slowly for as long; so a few threads take every page of large new tables in the
// background meanwhile (warming them), each page by an atomic no-op on one of its words, which
// leaves the entries as they are whatever the search threads store beside it. Only this file's
// routines start and stop them, all on the main thread; anything that writes the tables'
// words as plain ones, or frees them, stops them first.
constexpr int64_t EntriesPerPage = 4096 / sizeof(TTEntry);
constexpr int64_t PagesBetweenLooks = 512;  // a stop is seen within a couple of megabytes
std::vector<std::thread> Warmers;
std::atomic<bool> WarmingStop = false;

// A page whose first entry the index cannot reach (a size that is no power of two leaves gaps
// under the mask) is left alone: no search would ever take it.
void WarmPages(TTEntry* table, int64_t first, int64_t end) {
  first -= first % EntriesPerPage;
  for (int64_t i = first, pages = 0; i < end; i += EntriesPerPage) {
    if (++pages % PagesBetweenLooks == 0 && WarmingStop.load(std::memory_order_relaxed)) return;
    if ((uint64_t(i) & ~TTMask) == 0) table[i].Data.fetch_or(0, std::memory_order_relaxed);
  }
}

void StartWarming() {
  const int parts = PartCount();
  if (parts <= 1) return;
  for (int k = 0; k < parts; k++) {
    try {
      Warmers.emplace_back(Part(WarmPages, k, parts));
    } catch (const std::system_error&) {
      break;  // the pages not warmed are taken by the search
    }
  }
}

void StopWarming() {
  if (Warmers.empty()) return;
  WarmingStop.store(true, std::memory_order_relaxed);
  for (std::thread& warmer : Warmers) warmer.join();
  Warmers.clear();
  WarmingStop.store(false, std::memory_order_relaxed);
}

// The program's end stops warmers still at work (a thread still running then would abort it).
struct WarmerStop {
  ~WarmerStop() { StopWarming(); }
} StopAtEnd;

// A mate found ply - 1 plies below the root is stored as seen from the root.
inline int ScoreToTable(int score, int ply) {
  if (score > MateBound) return score + (ply - 1);
  if (score < -MateBound) return score - (ply - 1);
  return score;
}
inline int ScoreFromTable(int score, int ply) {
  if (score > MateBound) return score - (ply - 1);
  if (score < -MateBound) return score + (ply - 1);
  return score;
}

}  // namespace

bool AllocateTT(int64_t entries) {
  if (entries < 1) entries = 1;
  if (entries == TTEntries && TTables[White]) return true;
  size_t bytes = 0;  // of each table, with its one entry past the mask
  if (entries > MaxEntries || !platform::ArrayBytes(entries + 1, sizeof(TTEntry), bytes))
    return false;
  TTEntry* white = StartEntries(platform::AllocateTable(bytes));
  TTEntry* black = white ? StartEntries(platform::AllocateTable(bytes)) : nullptr;
  if (!black) {
    platform::FreeTable(white, bytes);
    return false;
  }
  FreeTT();
  TTables[White] = white;
  TTables[Black] = black;
  TTEntries = entries;
  TTMask = uint64_t(entries - 1);
  Stored.store(false, std::memory_order_relaxed);  // nothing to clear in the new tables
  StartWarming();
  return true;
}

bool ReallocateTT(int64_t entries) {
  if (entries < 1) entries = 1;
  if (entries != TTEntries || !TTables[White]) return AllocateTT(entries);
  StopWarming();
  WorkInParts([](TTEntry* table, int64_t first, int64_t end) {
    std::memset(PlainWords(table + first), 0, sizeof(TTEntry) * size_t(end - first));
  });
  Stored.store(false, std::memory_order_relaxed);
  return true;
}

void FreeTT() {
  StopWarming();
  const size_t bytes = sizeof(TTEntry) * size_t(TTEntries + 1);
  platform::FreeTable(TTables[White], bytes);
  platform::FreeTable(TTables[Black], bytes);
  TTables[White] = TTables[Black] = nullptr;
  TTEntries = 0;
  TTMask = 0;
}

void ClearTT() {
  // Only the depth goes: a cleared entry gives no score (every search depth is at least 1)
  // and yields to any store, but its move still helps the ordering.
  ClearPawnHash();
  TableClears.fetch_add(1, std::memory_order_relaxed);
  if (!Stored.load(std::memory_order_relaxed)) return;
  Stored.store(false, std::memory_order_relaxed);
  if (!TTables[White]) return;
  StopWarming();
  WorkInParts([](TTEntry* table, int64_t first, int64_t end) {
    uint64_t* const words = PlainWords(table);
    // Four entries (a cache line) at a time: a line that holds no stored entry (every depth
    // 0) is left unwritten, so that the pages no search has stored into stay untaken, and
    // the entries of the others are cleared without a test of each. The check word follows
    // the data word, so that the key still matches.
    int64_t i = first;
    for (; i + 4 <= end; i += 4) {
      uint64_t* const line = words + 2 * i;
      if (((line[1] | line[3] | line[5] | line[7]) & DepthMask) == 0) continue;
      for (int k = 0; k < 8; k += 2) {
        const uint64_t depth = line[k + 1] & DepthMask;
        line[k] ^= depth;
        line[k + 1] ^= depth;
      }
    }
    for (; i < end; i++) {
      const uint64_t depth = words[2 * i + 1] & DepthMask;
      if (depth == 0) continue;
      words[2 * i] ^= depth;
      words[2 * i + 1] ^= depth;
    }
  });
}

int TTHashfull() {
  constexpr int64_t Sample = 1000;
  int used = 0;
  for (TTEntry* table : TTables) {
    if (!table) continue;
    for (int64_t i = 0; i < Sample && i <= TTEntries; i++) {
      const uint64_t data = Load(table[i].Data);
      used += EntryDepth(data) > 0 && EntryAge(data) == (SearchAge & (AgeCount - 1));
    }
  }
  const int64_t sampled = 2 * std::min<int64_t>(Sample, TTEntries + 1);
  return TTables[White] ? int(used * 1000 / sampled) : 0;
}

int ProbeTT(int side, int depth, int ply, int beta, bool& mateThreat, bool& nullAllowed) {
  TTEntry* table = TTables[side];
  if (!table) return NoTableScore;
  PlyState& state = PlyStates()[ply];
  const TTEntry& entry = Slot(table, state.Key);
  const uint64_t data = Load(entry.Data);
  if ((Load(entry.Check) ^ data) != state.Key) return NoTableScore;

  const int entryDepth = EntryDepth(data), bound = EntryBound(data);
  const int score = ScoreFromTable(EntryScore(data), ply);
  state.HashMove = int32_t(EntryMove(data));
  // A search not much shallower already failed low here: a null move is unlikely to help.
  if (entryDepth >= depth - 4 && bound == UpperBound && score < beta) nullAllowed = false;
  mateThreat = (data & MateThreatBit) != 0;
  if (entryDepth < depth) return NoTableScore;
  state.HashBound = bound;
  return score;
}

void StoreTT(int side, int depth, int ply, bool mateThreat, Move move, int score, int bound) {
  TTEntry* table = TTables[side];
  if (!table) return;
  const uint64_t key = PlyStates()[ply].Key;
  TTEntry& entry = Slot(table, key);
  const int age = SearchAge & (AgeCount - 1);
  const int stored = depth < 0 ? 0 : depth > 255 ? 255 : depth;
  const uint64_t old = Load(entry.Data);
  if (EntryDepth(old) > stored && EntryAge(old) == age) return;

  if (!Stored.load(std::memory_order_relaxed)) Stored.store(true, std::memory_order_relaxed);
  const uint64_t data = uint64_t(stored) |
                        uint64_t(uint16_t(ScoreToTable(score, ply))) << ScoreShift |
                        uint64_t(bound & 3) << BoundShift | (mateThreat ? MateThreatBit : 0) |
                        uint64_t(age) << AgeShift | uint64_t(move) << MoveShift;
  Save(entry.Check, key ^ data);
  Save(entry.Data, data);
}

}  // namespace velmo
