// The helper threads: started with the option, waiting between searches, each taking a copy of
// the main thread's root position when a search begins, and taking turns at the processors
// when there are more of them than processors.
#include "search/threads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/bitboards.h"
#include "core/platform.h"
#include "core/tt.h"
#include "eval/pawnev.h"
#include "search/history.h"
#include "search/search.h"
#include "search/think.h"

namespace velmo {

namespace {

// What a helper copies from the main thread when a search begins. It stays as it is until the
// helpers have all stopped: the next search writes it only after StopHelpers.
struct RootCopy {
  Position Men;
  PlyState Root;
  int32_t HalfMoves = 0;
  int HistoryBase = 0;
  uint64_t Keys[KeyHistorySize] = {};
  int32_t RootList[MoveRowSize] = {};
  int Side = 0;
  int64_t PawnEntries = 0;
  uint32_t TableClears = 0;
};
RootCopy Copy;

// Each helper's node count, on a cache line of its own.
struct alignas(64) NodeSlot {
  std::atomic<uint64_t> Nodes = 0;
};
NodeSlot HelperCounts[MaxSearchThreads];

std::mutex Lock;
std::condition_variable Wake;  // a search to begin, or the end of the helpers
std::condition_variable Idle;  // the last helper has stopped
uint64_t SearchNumber = 0;     // counts the searches begun (under Lock)
bool SearchOpen = false;       // helpers may still join the search begun last (under Lock)
int Running = 0;               // helpers that joined it and have not stopped (under Lock)
bool Ending = false;           // the helpers must end (under Lock)
std::atomic<bool> HelpersStop = false;

// Seats: with more threads than processors, every thread runnable at once would leave the main
// thread a sliver of a processor (with 256 threads on two, its clock was read more than a
// second late), and the end of a search would wait for each helper to be given a turn. So
// only as many helpers search at a time as there are processors beside the main thread's;
// the others wait for a seat in turn, a seated helper giving its seat to the longest waiting
// one every few polls, and the end of the search sends the waiting ones away at once.
std::mutex SeatLock;
int FreeSeats = 0;                   // (under SeatLock)
int Queue[MaxSearchThreads] = {};    // the helpers waiting for a seat, the first at QueueFirst
int QueueFirst = 0, QueueCount = 0;  // (under SeatLock)
std::atomic<int> Waiting = 0;        // QueueCount, for the seated helpers' polls
enum class Call { None, Seated, SearchOver };
struct alignas(64) SeatCall {
  std::condition_variable Called;
  Call Answer = Call::None;  // (under SeatLock)
};
SeatCall Calls[MaxSearchThreads];
constexpr int PollsPerTurn = 64;  // a turn: about 65536 nodes, some hundredths of a second

thread_local constinit bool Seated = false;  // this helper holds a seat
thread_local constinit int PollsLeft = 0;    // of its turn
bool HelpersSearching = false;  // the main thread's own note: StartHelpers without StopHelpers
// Whether the helpers searched beside the main thread's last search (not when it ran alone:
// a level's search, or one thread); their counts are the last search's only then.
bool HelpersCounted = false;

thread_local constinit int HelperIndex = 0;  // this helper's slot (the main thread: 0)
int ThreadCount = 1;
int ThreadLimit = MaxSearchThreads;

void EndHelpers();

// The helper threads; the program's end ends them (a thread still running then would abort it).
struct HelperPool {
  std::vector<std::thread> Threads;
  ~HelperPool() { EndHelpers(); }
};
HelperPool Pool;
std::vector<std::thread>& Helpers = Pool.Threads;

// Tells this helper's node count; only the helper writes its slot, the main thread reads it
// for the node counts it shows and limits.
void PublishNodes() { HelperCounts[HelperIndex].Nodes.store(NodeCount, std::memory_order_relaxed); }

// Waits (hold on SeatLock) for a seat in the queue; whether one came before the search ended.
bool WaitForSeat(std::unique_lock<std::mutex>& hold) {
  SeatCall& call = Calls[HelperIndex];
  call.Answer = Call::None;
  Queue[(QueueFirst + QueueCount++) % MaxSearchThreads] = HelperIndex;
  Waiting.store(QueueCount, std::memory_order_relaxed);
  call.Called.wait(hold, [&] { return call.Answer != Call::None; });
  Seated = call.Answer == Call::Seated;
  PollsLeft = PollsPerTurn;
  return Seated;
}

// Gives the seat held (hold on SeatLock) to the longest waiting helper, or frees it.
void PassSeat() {
  Seated = false;
  if (QueueCount == 0) {
    FreeSeats++;
    return;
  }
  SeatCall& next = Calls[Queue[QueueFirst]];
  QueueFirst = (QueueFirst + 1) % MaxSearchThreads;
  Waiting.store(--QueueCount, std::memory_order_relaxed);
  next.Answer = Call::Seated;
  next.Called.notify_one();
}

// A seat for this helper's search: false when the search has ended first.
bool TakeSeat() {
  std::unique_lock<std::mutex> hold(SeatLock);
  if (HelpersStop.load(std::memory_order_relaxed)) return false;
  if (FreeSeats > 0 && QueueCount == 0) {
    FreeSeats--;
    Seated = true;
    PollsLeft = PollsPerTurn;
    return true;
  }
  return WaitForSeat(hold);
}

void LeaveSeat() {
  if (!Seated) return;
  const std::lock_guard<std::mutex> hold(SeatLock);
  PassSeat();
}

// At the end of a turn with helpers waiting: the seat goes to the first of them and this
// helper waits at the back of the queue. False when the search ends meanwhile.
bool TakeTurns() {
  if (--PollsLeft > 0 || Waiting.load(std::memory_order_relaxed) == 0) return true;
  std::unique_lock<std::mutex> hold(SeatLock);
  PollsLeft = PollsPerTurn;
  if (HelpersStop.load(std::memory_order_relaxed)) return false;
  if (QueueCount == 0) return true;
  PassSeat();
  return WaitForSeat(hold);
}

// A helper's search: the copied position, a fresh history, then iterative deepening; odd
// helpers start a depth deeper, so that the threads do not all search the same depth.
void HelperSearch() {
  std::memcpy(&Board(), &Copy.Men, sizeof Board());
  PlyStates()[1] = Copy.Root;
  HalfMoveClock()[1] = Copy.HalfMoves;
  HistoryBase() = Copy.HistoryBase;
  std::memcpy(KeyHistory(), Copy.Keys, sizeof KeyHistory());
  std::memcpy(QuietList()[1], Copy.RootList, sizeof Copy.RootList);
  if (PawnHashEntries != Copy.PawnEntries) AllocatePawnHash(Copy.PawnEntries);
  NodeCount = 0;
  TbHits = 0;
  StopFlag = false;
  PollInterval = NodeCountdown = 1024;
  ClearHistory();
  HelperThink(Copy.Side, HelperIndex % 2);
  PublishNodes();
}

// searched: the searches begun before this helper started, which are not its own.
void HelperMain(int index, uint64_t searched) {
  // The helper's own board, ply records, move lists and key history, for as long as it runs.
  const auto board = std::make_unique<ThreadBoard>();
  ThisThreadBoard = board.get();
  HelperThread = true;
  HelperIndex = index;
  uint32_t clears = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> hold(Lock);
      Wake.wait(hold, [&] { return Ending || SearchNumber != searched; });
      if (Ending) break;
      searched = SearchNumber;
      // A helper past the count (kept in the page's build, see SetSearchThreads) sits out, and
      // one that wakes after the search has ended has nothing to join.
      if (index >= ThreadCount || !SearchOpen) continue;
      Running++;
    }
    if (TakeSeat()) {
      // The pawn hash is emptied with the main thread's tables (a new game, Clear Hash).
      if (clears != Copy.TableClears) ClearPawnHash(), clears = Copy.TableClears;
      HelperSearch();
      LeaveSeat();
    }
    const std::lock_guard<std::mutex> hold(Lock);
    if (--Running == 0 && !SearchOpen) Idle.notify_all();
  }
  FreePawnHash();
}

void EndHelpers() {
  {
    const std::lock_guard<std::mutex> hold(Lock);
    Ending = true;
  }
  Wake.notify_all();
  for (std::thread& helper : Helpers) helper.join();
  Helpers.clear();
  Ending = false;
}

}  // namespace

void SetSearchThreads(int count) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  count = 1;  // the page's engine without threads searches on one
#endif
  count = std::clamp(count, 1, ThreadLimit);
  if (count == ThreadCount) return;
  StopHelpers();  // (none search between searches, where this is called)
  // Only this thread begins searches, and none runs now.
  const uint64_t searched = SearchNumber;
#ifdef __EMSCRIPTEN_PTHREADS__
  // In the page a thread's worker goes back to the pool only once the engine's worker has
  // returned to its event loop, so a thread ended now could not be started again at once:
  // helpers once started stay, those past the count sitting out the searches.
  ThreadCount = count;
  for (int index = int(Helpers.size()) + 1; index < count; index++)
    Helpers.emplace_back(HelperMain, index, searched);
#else
  EndHelpers();
  ThreadCount = count;
  for (int index = 1; index < count; index++) Helpers.emplace_back(HelperMain, index, searched);
#endif
}

int SearchThreadCount() { return ThreadCount; }

void LimitSearchThreads(int count) {
  ThreadLimit = std::clamp(count, 1, MaxSearchThreads);
  if (ThreadCount > ThreadLimit) SetSearchThreads(ThreadLimit);
}

bool HelpersHeld = false;

void StartHelpers(int side) {
  HelpersCounted = ThreadCount > 1 && !HelpersHeld;
  if (!HelpersCounted) return;
  std::memcpy(&Copy.Men, &Board(), sizeof Board());
  Copy.Root = PlyStates()[1];
  Copy.HalfMoves = HalfMoveClock()[1];
  Copy.HistoryBase = HistoryBase();
  std::memcpy(Copy.Keys, KeyHistory(), sizeof KeyHistory());
  std::memcpy(Copy.RootList, QuietList()[1], sizeof Copy.RootList);
  Copy.Side = side;
  Copy.PawnEntries = PawnHashEntries;
  Copy.TableClears = TableClears.load(std::memory_order_relaxed);
  for (NodeSlot& slot : HelperCounts) slot.Nodes.store(0, std::memory_order_relaxed);
  HelpersStop.store(false, std::memory_order_relaxed);
  {
    // No helper is seated or waiting now: the last search's all stopped.
    const std::lock_guard<std::mutex> hold(SeatLock);
    FreeSeats = std::max(1, platform::ProcessorsAvailable() - 1);
    QueueFirst = QueueCount = 0;
    Waiting.store(0, std::memory_order_relaxed);
  }
  {
    const std::lock_guard<std::mutex> hold(Lock);
    SearchOpen = true;
    SearchNumber++;
  }
  HelpersSearching = true;
  Wake.notify_all();
}

void StopHelpers() {
  if (!HelpersSearching) return;
  HelpersStop.store(true, std::memory_order_relaxed);
  {
    // The helpers waiting for a seat go at once; the seated ones see the stop at their next
    // poll, and none takes a seat from now on.
    const std::lock_guard<std::mutex> hold(SeatLock);
    for (; QueueCount > 0; QueueCount--) {
      SeatCall& call = Calls[Queue[QueueFirst]];
      QueueFirst = (QueueFirst + 1) % MaxSearchThreads;
      call.Answer = Call::SearchOver;
      call.Called.notify_one();
    }
    Waiting.store(0, std::memory_order_relaxed);
  }
  std::unique_lock<std::mutex> hold(Lock);
  SearchOpen = false;
  Idle.wait(hold, [] { return Running == 0; });
  HelpersSearching = false;
}

void ForgetHelperNodes() { HelpersCounted = false; }

uint64_t HelperNodes() {
  if (!HelpersCounted) return 0;
  uint64_t nodes = 0;
  for (int index = 1; index < ThreadCount; index++)
    nodes += HelperCounts[index].Nodes.load(std::memory_order_relaxed);
  return nodes;
}

bool HelperPoll() {
  NodeCountdown = PollInterval;
  PublishNodes();
  return HelpersStop.load(std::memory_order_relaxed) || !TakeTurns();
}

}  // namespace velmo
