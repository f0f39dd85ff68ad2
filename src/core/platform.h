// The calls the engine makes to the system it runs on: console output and input, the table
// files and their folder, the folder of the installed data, and the signals a front end sends. One
// source file implements them for each kind of system; nothing else in the engine calls the system
// directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velmo::platform {

// ---- The console ----

// Writes the text and a line feed to standard output at once (in one system call where it
// can, so that a reader never sees half a line), going on after a short write; a failing
// output loses them silently, but one that has no reader any more ends the program (below).
void WriteOutputLine(const char* text, size_t size);

// Ends the program at once (exit status 0, without tidying up: helper threads may be
// searching) when standard output has no reader any more: a pipe or a socket whose other end
// has closed, the front end having died. Output to a file, a terminal or a null device never
// counts as gone. Cheap enough for every clock poll of the search; a wait for input ends so
// too.
void EndIfOutputGone();

// Reads the next line of standard input into line, without its line feed (or CR LF); false
// at the end of input. Input is buffered here, so that the search can ask whether a line is
// waiting without taking it.
bool ReadInputLine(std::string& line);

// Whether ReadInputLine would return at once: a whole line is waiting or the input has
// ended. Never waits.
bool InputLineWaiting();

// Front ends send SIGINT to their engines, which must not end the program; a closed output
// pipe must not kill it with a signal either (the engine ends on its own, above).
void IgnoreFrontEndSignals();

// ---- Processors ----

// The processors this program may run on now (those its affinity allows, where the system
// tells), at least 1.
int ProcessorsAvailable();

// ---- Files and folders ----

// The separator the settings file and the table option write between folder and file.
#ifdef _WIN32
constexpr char PathSeparator = '\\';
#else
constexpr char PathSeparator = '/';
#endif

bool IsRegularFile(const char* path);  // links followed
bool IsFolder(const char* path);

// Reads up to size bytes from the start of the file; the count read, or -1 when the file
// cannot be opened.
int64_t ReadFileStart(const char* path, uint8_t* data, size_t size);

// The byte at offset of the file; false when it cannot be read there.
bool ReadByteAt(const char* path, int64_t offset, uint8_t& byte);

// A folder's identity and the time of its last change, by which a cached listing of it is
// known to be current.
struct FolderStamp {
  int64_t Seconds = 0, Nanoseconds = 0;  // the last change
  uint64_t Identity = 0, Device = 0;     // the folder itself
  bool operator==(const FolderStamp& other) const {
    return Seconds == other.Seconds && Nanoseconds == other.Nanoseconds &&
           Identity == other.Identity && Device == other.Device;
  }
};

// The stamp of the folder; false when it is no folder.
bool StampFolder(const char* path, FolderStamp& stamp);

// The names of the regular files in the folder (links followed), in no particular order.
void ListRegularFiles(const char* folder, std::vector<std::string>& names);

// The wall clock in whole seconds, on the clock of the folder stamps.
int64_t WallClockSeconds();

// The folder of the data installed with the engine (its opening book and endgame tables),
// ending in the separator: on Windows the running program's own folder, elsewhere the one the
// build was made to install into; empty where there is none (the web page's engine, or a
// Windows folder name the system's code page cannot spell). The book and the table look-ups
// turn to it when the working folder has no book and the configured folder no tables.
const std::string& DataFolder();

// ---- Memory ----

// Puts the size of count entries of entrySize bytes each into bytes; false when count is
// negative or the size exceeds limit (by default the largest size_t). Every size that comes
// from a setting or a file passes here before it is allocated: where size_t has 32 bits, a
// plain product of a large count would wrap round to a small block.
constexpr bool ArrayBytes(int64_t count, size_t entrySize, size_t& bytes,
                          uint64_t limit = SIZE_MAX) {
  if (limit > SIZE_MAX) limit = SIZE_MAX;
  if (count < 0 || (entrySize != 0 && uint64_t(count) > limit / entrySize)) return false;
  bytes = size_t(uint64_t(count) * entrySize);
  return true;
}

// A zeroed block for one of the hash tables, or nullptr when the system cannot give it. Where
// the system gives memory zeroed (fresh pages), the block is not written here: its pages are
// taken as the search first touches them, so a large table is had at once. The tables are read
// at random all through the search, so where the system offers them the block is backed by
// large pages: with small ones nearly every probe also misses the address translation cache.
void* AllocateTable(size_t bytes);
// Gives back a block of AllocateTable's, with the size it was asked for (nullptr is ignored).
void FreeTable(void* table, size_t bytes);

}  // namespace velmo::platform
