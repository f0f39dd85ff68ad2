// The system calls of the engine on Windows: the standard handles for the console, whatever a
// front end gives as input (a pipe, a console, a file), the table files and their folder, the
// program's own folder, where its data is unpacked, and the console's interrupt keys.
#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>

#include "core/platform.h"
#include "core/platform_input.h"

namespace velmo::platform {

namespace {

// ---- Standard input ----

// What standard input is decides how to ask, without waiting, whether it holds more: a pipe
// (what GUIs give their engines) says how many bytes it holds, a console has its pending key
// presses, and a file or any other device is always ready. A pipe that cannot say (wine gives
// a program started from Linux the Linux pipe itself) is read by a thread of its own.
enum class InputKind { Pipe, Console, Ready, Reader };

HANDLE InputHandle() {
  static const HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
  return handle;
}

void StartReader();

InputKind KindOfInput() {
  static const InputKind kind = [] {
    const HANDLE input = InputHandle();
    DWORD mode = 0, available = 0;
    switch (GetFileType(input)) {
      case FILE_TYPE_PIPE:
        if (!PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr) &&
            GetLastError() == ERROR_NOT_SUPPORTED) {
          StartReader();
          return InputKind::Reader;
        }
        return InputKind::Pipe;
      case FILE_TYPE_CHAR:
        return GetConsoleMode(input, &mode) ? InputKind::Console : InputKind::Ready;
      default:
        return InputKind::Ready;
    }
  }();
  return kind;
}

// The console hands out a long line in pieces: the rest of the last one is still to come.
bool ConsoleLineUnfinished = false;

// Whether the console has an Enter key press waiting: only then does a read return at once.
bool ConsoleEnterWaiting() {
  static std::vector<INPUT_RECORD> records;
  DWORD pending = 0;
  if (!GetNumberOfConsoleInputEvents(InputHandle(), &pending) || pending == 0) return false;
  records.resize(pending);
  DWORD seen = 0;
  if (!PeekConsoleInputA(InputHandle(), records.data(), pending, &seen)) return false;
  for (DWORD i = 0; i < seen; i++) {
    const INPUT_RECORD& record = records[i];
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
        record.Event.KeyEvent.uChar.AsciiChar == '\r')
      return true;
  }
  return false;
}

// Whether a read of standard input would return without waiting.
bool InputReady() {
  switch (KindOfInput()) {
    case InputKind::Pipe: {
      DWORD available = 0;
      if (PeekNamedPipe(InputHandle(), nullptr, 0, nullptr, &available, nullptr))
        return available > 0;
      // A pipe whose writer has gone fails so once it is empty, and the read then ends the
      // input; on any other failure a read might wait.
      return GetLastError() == ERROR_BROKEN_PIPE;
    }
    case InputKind::Console:
      return ConsoleLineUnfinished || ConsoleEnterWaiting();
    default:
      return true;
  }
}

// ---- Input read by a thread of its own ----

// What the reader thread has read and the engine has not yet taken, and whether the input has
// ended. Never freed: the thread may still be waiting in a read when the program ends.
struct ReaderState {
  SRWLOCK Lock = SRWLOCK_INIT;
  CONDITION_VARIABLE Arrived = CONDITION_VARIABLE_INIT;
  std::string Bytes;
  bool Ended = false;
};
ReaderState& Reader = *new ReaderState;

DWORD WINAPI ReadInputThread(void*) {
  char chunk[4096];
  for (bool more = true; more;) {
    DWORD got = 0;
    more = ReadFile(InputHandle(), chunk, sizeof chunk, &got, nullptr) && got > 0;
    AcquireSRWLockExclusive(&Reader.Lock);
    if (more)
      Reader.Bytes.append(chunk, got);
    else
      Reader.Ended = true;
    ReleaseSRWLockExclusive(&Reader.Lock);
    WakeAllConditionVariable(&Reader.Arrived);
  }
  return 0;
}

void StartReader() {
  const HANDLE thread = CreateThread(nullptr, 0, ReadInputThread, nullptr, 0, nullptr);
  if (thread == nullptr) {
    Reader.Ended = true;
    return;
  }
  CloseHandle(thread);
}

// FillInput for the reader thread's input.
bool TakeReaderInput(bool wait) {
  AcquireSRWLockExclusive(&Reader.Lock);
  while (wait && Reader.Bytes.empty() && !Reader.Ended)
    SleepConditionVariableSRW(&Reader.Arrived, &Reader.Lock, INFINITE, 0);
  const bool taken = !Reader.Bytes.empty();
  if (taken) {
    input::Append(Reader.Bytes.data(), Reader.Bytes.size());
    Reader.Bytes.clear();
  } else if (Reader.Ended) {
    input::End();
  }
  ReleaseSRWLockExclusive(&Reader.Lock);
  return !input::Ended();
}

}  // namespace

// Reads what standard input holds now into the line buffer (waiting for it when wait is set);
// false when nothing more will come.
bool input::FillInput(bool wait) {
  if (input::Ended()) return false;
  if (KindOfInput() == InputKind::Reader) return TakeReaderInput(wait);
  if (!wait && !InputReady()) return true;
  char chunk[4096];
  for (;;) {
    DWORD got = 0;
    SetLastError(ERROR_SUCCESS);
    const BOOL done = ReadFile(InputHandle(), chunk, sizeof chunk, &got, nullptr);
    if (done && got > 0) {
      input::Append(chunk, got);
      if (KindOfInput() == InputKind::Console) ConsoleLineUnfinished = chunk[got - 1] != '\n';
      return true;
    }
    // Reading nothing from a pipe is its end only once it has closed (Windows fails the read
    // then, wine reads nothing), which the pipe's peek tells; a console read broken off by the
    // ignored interrupt keys is no end either.
    DWORD available = 0;
    const bool nothingYet =
        (done && KindOfInput() == InputKind::Pipe &&
         PeekNamedPipe(InputHandle(), nullptr, 0, nullptr, &available, nullptr)) ||
        (KindOfInput() == InputKind::Console && GetLastError() == ERROR_OPERATION_ABORTED);
    if (nothingYet) {
      if (!wait) return true;
      continue;
    }
    input::End();
    return false;
  }
}

namespace {

BOOL WINAPI IgnoreInterrupt(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

// ---- Files ----

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// What the system knows of the file or folder the path names, links followed (a folder opens
// only with backup semantics); false when it cannot be opened.
bool InformationOf(const char* path, BY_HANDLE_FILE_INFORMATION& info) {
  const HANDLE file = CreateFileA(path, FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  return known;
}

// The attributes of what the path names, links followed (a plain look at a link tells only of
// the link itself); false when there is nothing there.
bool AttributesOf(const char* path, DWORD& attributes) {
  attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
  BY_HANDLE_FILE_INFORMATION info;
  if (!InformationOf(path, info)) return false;
  attributes = info.dwFileAttributes;
  return true;
}

bool IsFileAttributes(DWORD attributes) {
  return !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

HANDLE OpenForReading(const char* path) {
  return CreateFileA(path, GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

// File times count 100-nanosecond ticks from 1601; the stamps and the clock count seconds
// from 1970, as on other systems.
constexpr int64_t TicksPerSecond = 10000000;
constexpr int64_t SecondsFrom1601To1970 = 11644473600;

int64_t TicksOf(const FILETIME& time) {
  return int64_t(uint64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime);
}

}  // namespace

// ---- The console ----

namespace {

// Whether a write to standard output failed because its pipe has no reader any more: the
// front end has died (ERROR_PIPE_NOT_CONNECTED is wine's word for a Linux pipe so closed).
bool ReaderGone(DWORD error) {
  return error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED;
}

}  // namespace

void WriteOutputLine(const char* text, size_t size) {
  // The line and its line feed go out in one write; the console shows a line feed alone as
  // a new line, and a pipe passes it on as it is.
  char small[512];
  std::string large;
  char* line = small;
  if (size + 1 > sizeof small) {
    large.resize(size + 1);
    line = large.data();
  }
  std::copy(text, text + size, line);
  line[size] = '\n';
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  size_t left = size + 1;
  while (left > 0) {
    // A short write (a full pipe) goes on where it stopped.
    DWORD written = 0;
    const DWORD part = DWORD(std::min<size_t>(left, 1u << 30));
    if (!WriteFile(output, line, part, &written, nullptr) || written == 0) {
      if (ReaderGone(GetLastError())) std::_Exit(0);
      return;
    }
    line += written;
    left -= written;
  }
}

void EndIfOutputGone() {
  // A byte pipe's other end: a write of no bytes fails once it has closed and passes nothing
  // on while it is open (a message pipe would pass an empty message: it is not asked; under
  // wine, a Linux pipe tells only on a real write). A file, the console or a null device is
  // never gone.
  static const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  static const bool canGo = [] {
    DWORD flags = 0;
    if (GetFileType(output) != FILE_TYPE_PIPE) return false;
    return !GetNamedPipeInfo(output, &flags, nullptr, nullptr, nullptr) ||
           !(flags & PIPE_TYPE_MESSAGE);
  }();
  if (!canGo) return;
  DWORD written = 0;
  if (!WriteFile(output, "", 0, &written, nullptr) && ReaderGone(GetLastError())) std::_Exit(0);
}

void IgnoreFrontEndSignals() {
  // Ctrl-C and Ctrl-Break at the console; a closed output pipe only makes writes fail.
  SetConsoleCtrlHandler(IgnoreInterrupt, TRUE);
}

// ---- Processors ----

int ProcessorsAvailable() {
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
    return std::popcount(uint64_t(process));
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return std::max(1, int(info.dwNumberOfProcessors));
}

// ---- Files and folders ----

bool IsRegularFile(const char* path) {
  DWORD attributes;
  return AttributesOf(path, attributes) && IsFileAttributes(attributes);
}

bool IsFolder(const char* path) {
  DWORD attributes;
  return AttributesOf(path, attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int64_t ReadFileStart(const char* path, uint8_t* data, size_t size) {
  const HANDLE file = OpenForReading(path);
  if (file == INVALID_HANDLE_VALUE) return -1;
  size_t done = 0;
  while (done < size) {
    DWORD got = 0;
    const DWORD part = DWORD(std::min<size_t>(size - done, 1u << 30));
    if (!ReadFile(file, data + done, part, &got, nullptr) || got == 0) break;
    done += got;
  }
  CloseHandle(file);
  return int64_t(done);
}

bool ReadByteAt(const char* path, int64_t offset, uint8_t& byte) {
  const HANDLE file = OpenForReading(path);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER position;
  position.QuadPart = offset;
  DWORD got = 0;
  const bool read = SetFilePointerEx(file, position, nullptr, FILE_BEGIN) &&
                    ReadFile(file, &byte, 1, &got, nullptr) && got == 1;
  CloseHandle(file);
  return read;
}

bool StampFolder(const char* path, FolderStamp& stamp) {
  // Its file index and volume name the folder.
  BY_HANDLE_FILE_INFORMATION info;
  if (!InformationOf(path, info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return false;
  const int64_t ticks = TicksOf(info.ftLastWriteTime);
  stamp.Seconds = ticks / TicksPerSecond - SecondsFrom1601To1970;
  stamp.Nanoseconds = ticks % TicksPerSecond * 100;
  stamp.Identity = uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  stamp.Device = info.dwVolumeSerialNumber;
  return true;
}

void ListRegularFiles(const char* folder, std::vector<std::string>& names) {
  names.clear();
  std::string prefix(folder);
  if (!prefix.empty() && prefix.back() != '\\' && prefix.back() != '/' && prefix.back() != ':')
    prefix += '\\';
  WIN32_FIND_DATAA entry;
  const HANDLE find = FindFirstFileA((prefix + '*').c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  std::string path;
  do {
    const DWORD attributes = entry.dwFileAttributes;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      // A link is followed to what it names.
      path.assign(prefix).append(entry.cFileName);
      if (IsRegularFile(path.c_str())) names.emplace_back(entry.cFileName);
    } else if (IsFileAttributes(attributes)) {
      names.emplace_back(entry.cFileName);
    }
  } while (FindNextFileA(find, &entry));
  FindClose(find);
}

int64_t WallClockSeconds() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return TicksOf(now) / TicksPerSecond - SecondsFrom1601To1970;
}

const std::string& DataFolder() {
  // The data is unpacked beside the program. The other calls take paths in the system's code
  // page, so the folder is given in it; one that the code page cannot spell is none.
  static const std::string folder = []() -> std::string {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
      const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
      if (length == 0) return {};
      if (length < path.size()) {
        path.resize(length);
        break;
      }
      if (path.size() >= 32768) return {};  // the longest path there is, cut short
      path.resize(path.size() * 2);
    }
    const size_t separator = path.find_last_of(L"\\/");
    if (separator == std::wstring::npos) return {};
    path.resize(separator + 1);
    // A code page of UTF-8 spells every name, and takes no question about default characters.
    const bool utf8 = GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL lossy = FALSE;
    const int bytes = WideCharToMultiByte(CP_ACP, flags, path.data(), int(path.size()), nullptr, 0,
                                          nullptr, utf8 ? nullptr : &lossy);
    if (bytes <= 0 || lossy) return {};
    std::string name(size_t(bytes), '\0');
    WideCharToMultiByte(CP_ACP, flags, path.data(), int(path.size()), name.data(), bytes, nullptr,
                        utf8 ? nullptr : &lossy);
    return lossy ? std::string() : name;
  }();
  return folder;
}

// Committed pages are zero until first written and are taken as the search reaches them, so a
// large table is had at once; a size beyond what the system can commit is refused.
void* AllocateTable(size_t bytes) {
  return bytes ? VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE) : nullptr;
}

void FreeTable(void* table, size_t) {
  if (table) VirtualFree(table, 0, MEM_RELEASE);
}

}  // namespace velmo::platform

#endif  // _WIN32
