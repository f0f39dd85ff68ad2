// The system calls of the engine on POSIX systems (Linux, the BSDs, macOS; emscripten's
// virtual file system too), and the folder of the installed data the build was told of.
#ifndef _WIN32

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "core/platform.h"
#include "core/platform_input.h"

namespace velmo::platform {

namespace {

// Whether standard output is a pipe or a socket, the kinds whose reader can go.
bool OutputCanGo() {
#ifdef __EMSCRIPTEN__
  return false;  // the page's worker writes to the page
#else
  static const bool canGo = [] {
    struct stat info;
    return fstat(STDOUT_FILENO, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
  }();
  return canGo;
#endif
}

// A poll of standard output that asks for no event: only its error or hang-up comes back,
// which a pipe reports once its reader has closed.
constexpr short OutputGoneEvents = POLLERR | POLLHUP | POLLNVAL;

[[noreturn]] void EndProgram() { std::_Exit(0); }

}  // namespace

void EndIfOutputGone() {
  if (!OutputCanGo()) return;
  pollfd output = {STDOUT_FILENO, 0, 0};
  if (poll(&output, 1, 0) > 0 && (output.revents & OutputGoneEvents)) EndProgram();
}

// Reads what standard input holds now into the line buffer (waiting for it when wait is set);
// false when nothing more will come. A wait also ends the program when the output goes.
bool input::FillInput(bool wait) {
  if (input::Ended()) return false;
  pollfd ready[2] = {{STDIN_FILENO, POLLIN, 0}, {STDOUT_FILENO, 0, 0}};
  const nfds_t watched = OutputCanGo() ? 2 : 1;
  for (;;) {
    const int got = poll(ready, watched, wait ? -1 : 0);
    if (got < 0 && errno == EINTR) continue;
    if (watched == 2 && (ready[1].revents & OutputGoneEvents)) EndProgram();
    if (!wait && got <= 0) return true;
    break;
  }
  char chunk[4096];
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
    if (n > 0) {
      input::Append(chunk, size_t(n));
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    input::End();
    return false;
  }
}

namespace {

bool StatOf(const char* path, struct stat& info) { return stat(path, &info) == 0; }

}  // namespace

void WriteOutputLine(const char* text, size_t size) {
  char newline = '\n';
  iovec parts[2] = {{const_cast<char*>(text), size}, {&newline, 1}};
  int count = 2;
  iovec* part = parts;
  while (count > 0) {
    ssize_t n = ::writev(STDOUT_FILENO, part, count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EPIPE) EndProgram();
    if (n <= 0) return;
    // A short write (a full pipe) goes on where it stopped.
    while (count > 0 && static_cast<size_t>(n) >= part->iov_len) {
      n -= static_cast<ssize_t>(part->iov_len);
      part++;
      count--;
    }
    if (count > 0) {
      part->iov_base = static_cast<char*>(part->iov_base) + n;
      part->iov_len -= static_cast<size_t>(n);
    }
  }
}

void IgnoreFrontEndSignals() {
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
}

int ProcessorsAvailable() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return std::max(1, CPU_COUNT(&allowed));
#endif
  return int(std::max(1u, std::thread::hardware_concurrency()));
}

bool IsRegularFile(const char* path) {
  struct stat info;
  return StatOf(path, info) && S_ISREG(info.st_mode);
}

bool IsFolder(const char* path) {
  struct stat info;
  return StatOf(path, info) && S_ISDIR(info.st_mode);
}

int64_t ReadFileStart(const char* path, uint8_t* data, size_t size) {
  const int file = open(path, O_RDONLY);
  if (file < 0) return -1;
  size_t done = 0;
  while (done < size) {
    const ssize_t got = read(file, data + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += size_t(got);
  }
  close(file);
  return int64_t(done);
}

bool ReadByteAt(const char* path, int64_t offset, uint8_t& byte) {
  const int file = open(path, O_RDONLY);
  if (file < 0) return false;
  const ssize_t got = pread(file, &byte, 1, off_t(offset));
  close(file);
  return got == 1;
}

bool StampFolder(const char* path, FolderStamp& stamp) {
  struct stat info;
  if (!StatOf(path, info) || !S_ISDIR(info.st_mode)) return false;
#ifdef __APPLE__
  stamp.Seconds = info.st_mtimespec.tv_sec, stamp.Nanoseconds = info.st_mtimespec.tv_nsec;
#else
  stamp.Seconds = info.st_mtim.tv_sec, stamp.Nanoseconds = info.st_mtim.tv_nsec;
#endif
  stamp.Identity = uint64_t(info.st_ino);
  stamp.Device = uint64_t(info.st_dev);
  return true;
}

void ListRegularFiles(const char* folder, std::vector<std::string>& names) {
  names.clear();
  DIR* dir = opendir(folder);
  if (!dir) return;
  std::string path;
  while (const dirent* entry = readdir(dir)) {
    // The entry's kind is asked of the file itself: readdir may not tell it, and a link is
    // followed.
    path.assign(folder);
    if (!path.empty() && path.back() != '/') path += '/';
    path += entry->d_name;
    if (IsRegularFile(path.c_str())) names.emplace_back(entry->d_name);
  }
  closedir(dir);
}

int64_t WallClockSeconds() { return int64_t(std::time(nullptr)); }

const std::string& DataFolder() {
  // The build names the folder (VELMO_DATA_DIR, from the install prefix and data folder).
  static const std::string folder = [] {
#ifdef VELMO_DATA_DIR
    std::string name = VELMO_DATA_DIR;
    if (!name.empty() && name.back() != '/') name += '/';
    return name;
#else
    return std::string();
#endif
  }();
  return folder;
}

namespace {

// Aligned to the large page, so that the block starts on one and the system can back it with
// them when asked.
constexpr size_t LargePage = size_t(2) << 20;

#ifndef __EMSCRIPTEN__
// A table's block in whole pages of the system.
size_t MappedBytes(size_t bytes) {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}
#endif

}  // namespace

#ifdef __EMSCRIPTEN__
// The page's memory only grows and a freed block is handed out again as it was: the block is
// cleared here.
void* AllocateTable(size_t bytes) {
  void* table = nullptr;
  if (bytes == 0 || posix_memalign(&table, LargePage, bytes) != 0) return nullptr;
  std::memset(table, 0, bytes);
  return table;
}

void FreeTable(void* table, size_t) { std::free(table); }
#else
// Pages mapped afresh are the system's zero pages until first written, so the block needs no
// clearing and costs nothing until the search reaches its entries: a table of gigabytes is
// given at once. A size the system cannot give is refused by the mapping itself.
void* AllocateTable(size_t bytes) {
  if (bytes == 0 || bytes > SIZE_MAX - 2 * LargePage) return nullptr;
  const size_t mapped = MappedBytes(bytes);
  if (mapped < LargePage) {
    void* table = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return table == MAP_FAILED ? nullptr : table;
  }
  // A large page's more than needed, then what lies outside the aligned block given back.
  const size_t reserved = mapped + LargePage;
  void* area = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) return nullptr;
  char* const start = static_cast<char*>(area);
  const uintptr_t address = reinterpret_cast<uintptr_t>(start);
  char* const table = start + ((LargePage - address % LargePage) % LargePage);
  if (table > start) munmap(start, size_t(table - start));
  if (table + mapped < start + reserved)
    munmap(table + mapped, size_t(start + reserved - (table + mapped)));
#ifdef MADV_HUGEPAGE
  madvise(table, mapped, MADV_HUGEPAGE);
#endif
  return table;
}

void FreeTable(void* table, size_t bytes) {
  if (table) munmap(table, MappedBytes(bytes));
}
#endif

}  // namespace velmo::platform

#endif  // _WIN32
