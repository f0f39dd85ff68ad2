// What every fuzz target shares: the engine built once in a private working folder with its
// output thrown away, the state put back before each input, the board checks, and small
// helpers to write the files the engine reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmo::fuzz {

// Once per process, from LLVMFuzzerInitialize: a private temporary working folder (removed
// at exit), standard output sent to /dev/null, and the engine's tables built as start-up
// builds them, with a fixed random seed and small hash tables. Crash and timeout files go to
// the folder the fuzzer was started in unless the command line names another place.
// Called once by libFuzzer's start-up hook, which harness.cpp defines for every target.
void InitEngine(int* argc, char*** argv);

// One input's stay in the working folder: entered and the engine reset on construction, the
// fuzzer's own folder restored on destruction (the fuzzer reads and writes its corpus with
// paths relative to it).
class InputScope {
 public:
  InputScope();
  ~InputScope();
  InputScope(const InputScope&) = delete;
  InputScope& operator=(const InputScope&) = delete;
};

// Puts the interface back as start-up leaves it (console mode, start position, default
// clock, no book, no tables, fresh small hash tables), so each input starts the same way.
void ResetEngine();

// Keeps searches tiny: a fixed depth of at most maxDepth and at most a second a move.
void ClampSearch(int maxDepth);

// Traps unless the board's derived parts and the ply record agree with the piece boards.
void CheckBoard(int ply, int side);
void CheckGamePosition();

// Traps with a message on standard error when the condition is false.
void Require(bool condition, const char* what);

// Writes the bytes as a file of the working folder.
void WriteFile(const std::string& name, std::string_view bytes);

// The working folder's path.
const std::string& WorkFolder();

}  // namespace velmo::fuzz
