// The table generator's workers on Windows. The engine's board is a global that the search
// reads directly, and Windows has no fork to give each worker a copy of it, so the one process
// runs the work itself, one block after another: the same tables, in longer time.
#ifdef _WIN32

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "tbgen.h"
#include "tbgen_workers.h"

namespace velmo::tbgen {

uint8_t* SharedBytes(size_t size) {
  // Fresh pages come zero-filled.
  void* bytes =
      VirtualAlloc(nullptr, size > 0 ? size : 1, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (bytes == nullptr) {
    std::fprintf(stderr, "velmo-tbgen: cannot get %zu bytes of memory\n", size);
    std::exit(1);
  }
  return static_cast<uint8_t*>(bytes);
}

void FreeShared(uint8_t* bytes, size_t) {
  if (bytes != nullptr) VirtualFree(bytes, 0, MEM_RELEASE);
}

int ProcessorCount() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? int(info.dwNumberOfProcessors) : 1;
}

bool OutputIsTerminal() {
  static const bool terminal = [] {
    DWORD mode;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
  }();
  return terminal;
}

bool RunWorkers(int, WorkerBody body, void (*)(void*), void* context) {
  // One worker takes every block; a failure ends the process.
  body(context, true);
  return true;
}

}  // namespace velmo::tbgen

#endif  // _WIN32
