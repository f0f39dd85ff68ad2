// Work spread over all cores and the progress display. The range is cut into blocks that the
// workers take one at a time from a counter in shared memory.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tbgen.h"
#include "tbgen_workers.h"

namespace velmo::tbgen {

int WorkerCount = 0;  // set from the command line; 0: one per core

namespace {

std::string CurrentLabel;
int LastPercent = -1;

struct RangeWork {
  int64_t Count;
  int64_t Block;
  RangeBody Body;
  void* Context;
  int64_t* Shared;  // the next block to take, and the positions done
};

void ShowRangeProgress(void* context) {
  const RangeWork& work = *static_cast<RangeWork*>(context);
  ProgressUpdate(double(__atomic_load_n(&work.Shared[1], __ATOMIC_RELAXED)) /
                 double(std::max<int64_t>(work.Count, 1)));
}

void TakeBlocks(void* context, bool alone) {
  RangeWork& work = *static_cast<RangeWork*>(context);
  for (;;) {
    const int64_t first = __atomic_fetch_add(&work.Shared[0], 1, __ATOMIC_RELAXED) * work.Block;
    if (first >= work.Count) break;
    const int64_t last = std::min(work.Count, first + work.Block);
    work.Body(first, last, work.Context);
    __atomic_fetch_add(&work.Shared[1], last - first, __ATOMIC_RELAXED);
    if (alone) ShowRangeProgress(context);
  }
}

}  // namespace

void ParallelRanges(int64_t count, RangeBody body, void* context, const std::string& label) {
  const int workers = WorkerCount > 0 ? WorkerCount : ProcessorCount();
  // Blocks are handed out one at a time, so that slow regions of the index do not leave
  // workers idle.
  const int64_t block = std::max<int64_t>(1024, count / (int64_t(workers) * 256));
  auto* shared = reinterpret_cast<int64_t*>(SharedBytes(2 * sizeof(int64_t)));
  RangeWork work{count, block, body, context, shared};

  ProgressStart(label);
  const bool ok = RunWorkers(workers, TakeBlocks, ShowRangeProgress, &work);
  FreeShared(reinterpret_cast<uint8_t*>(shared), 2 * sizeof(int64_t));
  if (!ok) {
    std::fprintf(stderr, "\nvelmo-tbgen: a worker failed (%s)\n", label.c_str());
    std::exit(1);
  }
}

void ProgressStart(const std::string& label) {
  CurrentLabel = label;
  LastPercent = -1;
  ProgressUpdate(0);
}

void ProgressUpdate(double fraction) {
  if (!OutputIsTerminal()) return;
  const int percent = int(std::clamp(fraction, 0.0, 1.0) * 100);
  if (percent == LastPercent) return;
  LastPercent = percent;
  constexpr int Width = 30;
  const int filled = percent * Width / 100;
  std::printf("\r%-24s [%s%s] %3d%%", CurrentLabel.c_str(), std::string(filled, '#').c_str(),
              std::string(Width - filled, '.').c_str(), percent);
  std::fflush(stdout);
}

void ProgressDone(const std::string& summary) {
  if (OutputIsTerminal())
    std::printf("\r%-24s %-40s\n", CurrentLabel.c_str(), summary.c_str());
  else
    std::printf("%s: %s\n", CurrentLabel.c_str(), summary.c_str());
  std::fflush(stdout);
}

}  // namespace velmo::tbgen
