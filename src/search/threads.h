// The search threads: the main thread searches and reports as ever, and the helpers search the
// same position beside it, each on its own board, history and caches; they share only the
// transposition table, print nothing and stop when the main thread's search ends.
#pragma once

#include <cstdint>

namespace velmo {

// Search threads in all, the main thread included.
constexpr int MaxSearchThreads = 256;

// Starts or ends helpers so that count threads search (1 to the limit; a build without
// threads keeps 1). Called between searches; the helpers wait there until the next one.
void SetSearchThreads(int count);
int SearchThreadCount();

// The most threads SetSearchThreads gives from now on (MaxSearchThreads until set): the page's
// threaded build has a fixed pool of workers to run them on.
void LimitSearchThreads(int count);

// While set (by the interface, between searches), searches run on the main thread alone.
extern bool HelpersHeld;

// The main thread's search of side's root list has begun: every helper copies the position,
// the game's keys and the root list from the main thread and searches until StopHelpers.
void StartHelpers(int side);

// Ends the helpers' search and waits until every one has stopped (nothing when none runs).
void StopHelpers();

// A search begins: the helpers' counts of the one before are no longer the search's (a root
// with one legal move or none starts no helpers).
void ForgetHelperNodes();

// The nodes the helpers have searched since StartHelpers, as they last told them (none when
// the last search ran on the main thread alone).
uint64_t HelperNodes();

// A helper's clock poll: tells its node count and says whether its search must end.
bool HelperPoll();

}  // namespace velmo
