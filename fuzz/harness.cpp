// The shared fuzz set-up: the private working folder, output to /dev/null, the engine's
// start-up sequence, the per-input reset and the board checks.
#include "harness.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/bitboards.h"
#include "core/fen.h"
#include "core/hash.h"
#include "core/init.h"
#include "core/params.h"
#include "core/verify.h"
#include "egtb/egtb.h"
#include "eval/pawnev.h"
#include "interface/x.h"
#include "search/search.h"

// A failed huge allocation is the engine's business (it keeps its previous table), and any
// request above 32 MB fails at once: that bounds the hash tables an input can ask for, and
// sizes past it take the engine's keep-the-previous-table path.
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1:max_allocation_size_mb=32:abort_on_error=1";
}
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

namespace velmo::fuzz {

namespace {

// 4096 entries per transposition array (128 KB) and 4096 pawn entries (64 KB).
constexpr int64_t SmallTTEntries = 4096;
constexpr int64_t SmallPawnEntries = 4096;
constexpr uint64_t FixedSeed = 20261222;

std::string Folder;
int FuzzerFolder = -1;  // the folder the fuzzer was started in, open for fchdir

void Enter() { Require(chdir(Folder.c_str()) == 0, "entering the working folder"); }
void Leave() { Require(fchdir(FuzzerFolder) == 0, "back to the fuzzer's folder"); }

// Adds "-artifact_prefix=<starting folder>/" to the fuzzer's arguments unless they set it.
void DefaultArtifactPrefix(int* argc, char*** argv) {
  if (!argc || !argv) return;
  for (int i = 1; i < *argc; i++)
    if (std::strncmp((*argv)[i], "-artifact_prefix=", 17) == 0) return;
  std::error_code error;
  const std::string here = std::filesystem::current_path(error).string();
  if (error) return;
  static std::string prefix = "-artifact_prefix=" + here + "/";
  static std::vector<char*> args;
  args.assign(*argv, *argv + *argc);
  args.push_back(prefix.data());
  args.push_back(nullptr);
  *argc = int(args.size()) - 1;
  *argv = args.data();
}

void RemoveFolder() {
  if (Folder.empty()) return;
  std::error_code error;
  std::filesystem::current_path("/", error);
  std::filesystem::remove_all(Folder, error);
}

}  // namespace

const std::string& WorkFolder() { return Folder; }

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::fflush(stderr);
  __builtin_trap();
}

InputScope::InputScope() {
  Enter();
  ResetEngine();
}

InputScope::~InputScope() { Leave(); }

void InitEngine(int* argc, char*** argv) {
  DefaultArtifactPrefix(argc, argv);
  FuzzerFolder = open(".", O_RDONLY | O_DIRECTORY);
  Require(FuzzerFolder >= 0, "the fuzzer's folder");
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/velmo-fuzz-XXXXXX";
  Require(mkdtemp(pattern.data()) != nullptr, "a temporary working folder");
  Folder = pattern;
  Enter();
  std::atexit(RemoveFolder);

  std::fflush(stdout);
  const int null = open("/dev/null", O_WRONLY);
  Require(null >= 0 && dup2(null, STDOUT_FILENO) >= 0, "standard output to /dev/null");
  close(null);

  InitEngineTables(FixedSeed);
  ReadConfig();
  std::filesystem::remove("velmo.cfg");
  ResetEngine();
  Leave();
}

void ResetEngine() {
  ResetInterfaceState();
  EgtbPath = "\\";
  EgtbAvailable = false;
  ReleaseTables();
  SeedRandom(FixedSeed);
  ResizeHashTables(SmallTTEntries, SmallPawnEntries);
  NewGame();
  CheckGamePosition();
}

void ClampSearch(int maxDepth) {
  FixedDepth = 1;
  if (MaxDepth > maxDepth) MaxDepth = maxDepth;
  if (TimePerMove > 100) TimePerMove = 100;
  if (RemainingTime > 100) RemainingTime = 100;
}

void CheckBoard(int ply, int side) {
  Require(BoardInvariantsHold(), "board invariants");
  Require(PlyStateMatchesBoard(ply, side), "ply record matches the board");
}

void CheckGamePosition() { CheckBoard(1, SideToMove); }

void WriteFile(const std::string& name, std::string_view bytes) {
  std::ofstream file(name, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), std::streamsize(bytes.size()));
  Require(file.good(), "writing a file in the working folder");
}

}  // namespace velmo::fuzz

// libFuzzer's start-up hook, the same for every target: the engine's tables and the working
// folder, once.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  velmo::fuzz::InitEngine(argc, argv);
  return 0;
}
