// Work spread over all cores and the progress display. The engine keeps its board in
// globals, so each worker is a forked process with its own board; results go into memory
// mapped shared between the processes.
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tbgen.h"

namespace velmo::tbgen {

int WorkerCount = 0;  // set from the command line; 0: one per core

namespace {

bool OnTerminal() {
  static const int terminal = isatty(STDOUT_FILENO);
  return terminal != 0;
}

std::string CurrentLabel;
int LastPercent = -1;

}  // namespace

uint8_t* SharedBytes(size_t size) {
  void* bytes = mmap(nullptr, std::max<size_t>(size, 1), PROT_READ | PROT_WRITE,
                     MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (bytes == MAP_FAILED) {
    std::fprintf(stderr, "velmo-tbgen: cannot map %zu bytes of memory\n", size);
    std::exit(1);
  }
  return static_cast<uint8_t*>(bytes);
}

void FreeShared(uint8_t* bytes, size_t size) {
  if (bytes != nullptr) munmap(bytes, std::max<size_t>(size, 1));
}

void ParallelRanges(int64_t count, RangeBody body, void* context, const std::string& label) {
  int workers = WorkerCount > 0 ? WorkerCount : int(sysconf(_SC_NPROCESSORS_ONLN));
  workers = std::max(1, workers);
  // Blocks are handed out one at a time, so that slow regions of the index do not leave
  // workers idle.
  const int64_t block = std::max<int64_t>(1024, count / (int64_t(workers) * 256));
  auto* shared = reinterpret_cast<int64_t*>(SharedBytes(2 * sizeof(int64_t)));
  int64_t& nextBlock = shared[0];
  int64_t& done = shared[1];

  ProgressStart(label);
  std::fflush(nullptr);
  std::vector<pid_t> children;
  for (int w = 0; w < workers; w++) {
    const pid_t pid = fork();
    if (pid < 0) {
      std::perror("velmo-tbgen: fork");
      std::exit(1);
    }
    if (pid == 0) {
      for (;;) {
        const int64_t first = __atomic_fetch_add(&nextBlock, 1, __ATOMIC_RELAXED) * block;
        if (first >= count) break;
        const int64_t last = std::min(count, first + block);
        body(first, last, context);
        __atomic_fetch_add(&done, last - first, __ATOMIC_RELAXED);
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  size_t running = children.size();
  bool failed = false;
  while (running > 0) {
    int status = 0;
    const pid_t pid = waitpid(-1, &status, WNOHANG);
    if (pid > 0) {
      running--;
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failed = true;
      continue;
    }
    ProgressUpdate(double(__atomic_load_n(&done, __ATOMIC_RELAXED)) /
                   double(std::max<int64_t>(count, 1)));
    usleep(50000);
  }
  FreeShared(reinterpret_cast<uint8_t*>(shared), 2 * sizeof(int64_t));
  if (failed) {
    std::fprintf(stderr, "\nvelmo-tbgen: a worker process failed (%s)\n", label.c_str());
    std::exit(1);
  }
}

void ProgressStart(const std::string& label) {
  CurrentLabel = label;
  LastPercent = -1;
  ProgressUpdate(0);
}

void ProgressUpdate(double fraction) {
  if (!OnTerminal()) return;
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
  if (OnTerminal())
    std::printf("\r%-24s %-40s\n", CurrentLabel.c_str(), summary.c_str());
  else
    std::printf("%s: %s\n", CurrentLabel.c_str(), summary.c_str());
  std::fflush(stdout);
}

}  // namespace velmo::tbgen
