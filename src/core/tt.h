// The transposition table: for each side to move, one slot per index of 16-byte entries that
// remember the best move, a bounded score, its depth and a mate-threat flag.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>

#include "core/params.h"

namespace velmo {

// The full position key XORed with the data word, then the data word: bits 0-7 depth, 8-23
// score, 24-25 bound, 26 mate threat, 27-31 age, 32-63 move. The search threads share the
// table and read and write it without locks, each word whole (relaxed atomics: plain loads and
// stores on x86-64); an entry whose words come from two different stores fails the key check,
// so a torn entry reads as a miss.
struct TTEntry {
  std::atomic<uint64_t> Check;
  std::atomic<uint64_t> Data;
};
static_assert(sizeof(TTEntry) == 16, "a table entry is two 64-bit words");
static_assert(std::atomic<uint64_t>::is_always_lock_free && std::is_standard_layout_v<TTEntry>,
              "a table word is a plain 64-bit word in memory");

// Bound types of a stored score.
constexpr int ExactBound = 0;
constexpr int UpperBound = 1;  // no move reached alpha
constexpr int LowerBound = 2;  // a move reached beta

// ProbeTT's answer when the entry gives no usable score.
constexpr int NoTableScore = 50000;

// Ages run 0..AgeCount - 1 and then wrap.
constexpr int AgeCount = 32;

// The two tables, indexed by side to move, each of TTEntries + 1 entries (null before the
// first allocation), and the index mask TTEntries - 1.
extern TTEntry* TTables[2];
extern int64_t TTEntries;
extern uint64_t TTMask;

// The age of the current search, 0..31; entries of another age are always replaceable.
extern uint8_t SearchAge;

// Gives both tables entries (at least 1) usable entries, all zero. Nothing happens when the
// size stays the same. When the memory cannot be had, the previous tables stay and the
// result is false.
bool AllocateTT(int64_t entries);

// Gives both tables entries (at least 1) usable entries, all zero: the same blocks emptied
// when the size stays, else new ones. When the memory cannot be had, the previous tables stay
// as they were and the result is false.
bool ReallocateTT(int64_t entries);

// Releases both tables; probes then never hit and stores are dropped.
void FreeTT();

// Empties the tables for scores (and the pawn hash beside them); moves and keys stay.
void ClearTT();

// Counts the calls of ClearTT: the search threads' own pawn hashes are emptied with it.
extern std::atomic<uint32_t> TableClears;

// How full the tables are for the current search, in thousandths: the share of a sample of
// entries that this search has stored.
int TTHashfull();

// Looks up the position at ply for side. On a key match sets HashMove, mateThreat and, from
// a shallow upper bound below beta, clears nullAllowed; when the entry is deep enough also
// sets HashBound and returns the score for this ply, otherwise NoTableScore.
int ProbeTT(int side, int depth, int ply, int beta, bool& mateThreat, bool& nullAllowed);

// Starts fetching the slot of key in side's table into the cache, so that a probe soon after
// finds it there instead of waiting for memory.
inline void PrefetchTT(int side, uint64_t key) {
  if (TTables[side]) __builtin_prefetch(&TTables[side][uint32_t(key) & TTMask]);
}

// Stores the result of the search of the position at ply for side, unless the slot holds a
// deeper entry of the current search.
void StoreTT(int side, int depth, int ply, bool mateThreat, Move move, int score, int bound);

}  // namespace velmo
