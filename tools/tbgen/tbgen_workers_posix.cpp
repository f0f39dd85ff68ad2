// The table generator's workers on POSIX systems: forked processes, each with its own copy of
// the engine's board, writing into anonymous memory mapped shared between them.
#ifndef _WIN32

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tbgen.h"
#include "tbgen_workers.h"

namespace velmo::tbgen {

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

int ProcessorCount() { return std::max(1, int(sysconf(_SC_NPROCESSORS_ONLN))); }

bool OutputIsTerminal() {
  static const bool terminal = isatty(STDOUT_FILENO) != 0;
  return terminal;
}

bool RunWorkers(int workers, WorkerBody body, void (*watch)(void*), void* context) {
  std::fflush(nullptr);  // or the children would write the parent's pending output again
  std::vector<pid_t> children;
  for (int w = 0; w < workers; w++) {
    const pid_t pid = fork();
    if (pid < 0) {
      std::perror("velmo-tbgen: fork");
      std::exit(1);
    }
    if (pid == 0) {
      body(context, false);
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
    watch(context);
    usleep(50000);
  }
  return !failed;
}

}  // namespace velmo::tbgen

#endif  // _WIN32
