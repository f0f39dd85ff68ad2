// velmo-tbgen: builds the engine's endgame tables. Each named ending is solved after the
// smaller endings its captures and promotions lead to, and every ending solved is written.
//
//   velmo-tbgen [--out DIR] [--verify | --check] [--jobs N] (--all | NAME...)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/hash.h"
#include "core/init.h"
#include "core/params.h"
#include "tbgen.h"

namespace {

using namespace velmo::tbgen;

void Usage() {
  std::fprintf(stderr,
               "usage: velmo-tbgen [--out DIR] [--verify | --check] [--jobs N] (--all | NAME...)\n"
               "  NAME   an ending of three or four men as the tables spell it: KQK, KQKR, KPKR,\n"
               "         KBNK, ... (white's men first; both namings of an ending are written)\n"
               "  --all  every table the engine reads\n"
               "  --out  the folder to write into (default: the working folder)\n"
               "  --verify  check every stored value against its successors afterwards\n"
               "  --check   only check the files already in the folder (and those they lead to)\n"
               "  --jobs    worker processes (default: one per core)\n");
}

// Solves the ending after everything it leads to, each once.
void Build(Ending& ending, std::vector<Ending*>& order) {
  // SolveEnding sets this flag, so an ending reached through several larger ones, or named twice,
  // is neither solved again nor put in the list again.
  if (ending.Solved) return;
  // The recursion has to come before SolveEnding, whose first look reads the finished levels of
  // the smaller endings for each capture and promotion. It comes to an end because a capture
  // removes a man and a promotion uses up a pawn.
  for (Ending* next : Successors(ending)) Build(*next, order);
  const auto start = std::chrono::steady_clock::now();
  SolveEnding(ending);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Levels count plies while LongestWin counts moves: a win at level 5 gives (5 + 1) / 2 = 3
  // moves.
  std::printf("%s: %lld positions a side, longest mate %d moves, solved in %.1f s\n",
              ending.Name.c_str(), (long long)ending.Size, ending.LongestWin, seconds);
  std::fflush(stdout);
  // Appending after the recursion leaves each ending behind all those it leads to.
  order.push_back(&ending);
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = ".";
  bool verify = false, check = false, all = false;
  std::vector<std::string> names;
  for (int i = 1; i < argc; i++) {
    const std::string arg = argv[i];
    // With no value after it, --out fails this test and falls through to the unknown option
    // branch; --jobs does the same.
    if (arg == "--out" && i + 1 < argc) {
      folder = argv[++i];
    } else if (arg == "--verify") {
      verify = true;
    } else if (arg == "--check") {
      check = true;
    } else if (arg == "--all") {
      all = true;
    } else if (arg == "--jobs" && i + 1 < argc) {
      // Text that is not a number gives 0 here and is refused below. Inside the program 0 means
      // one worker per core, which is what leaving the option out selects.
      WorkerCount = std::atoi(argv[++i]);
      if (WorkerCount < 1) {
        std::fprintf(stderr, "velmo-tbgen: --jobs needs a number of at least 1\n");
        return 2;
      }
    } else if (arg == "-h" || arg == "--help") {
      Usage();
      return 0;
    } else if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "velmo-tbgen: unknown option %s\n", arg.c_str());
      Usage();
      return 2;
    } else {
      names.push_back(arg);
    }
  }
  // The full list replaces any names given beside --all.
  if (all) names = AllTableNames();
  if (names.empty()) {
    Usage();
    return 2;
  }

  // Solving and checking both use the engine's board and move generators, so its tables are set up
  // before either starts.
  velmo::InitEngineTables(1);

  std::vector<Ending*> endings;
  for (const std::string& name : names) {
    Ending* ending = EndingByName(name);
    if (ending == nullptr) {
      std::fprintf(stderr,
                   "velmo-tbgen: %s is not an ending the tables hold (three or four men, at "
                   "most one pawn a side and no piece beside it)\n",
                   name.c_str());
      return 2;
    }
    endings.push_back(ending);
  }
  std::error_code error;
  // The error code form does not throw, and its outcome is left to the test below, so a folder
  // that already exists is accepted.
  std::filesystem::create_directories(folder, error);
  if (!std::filesystem::is_directory(folder, error)) {
    std::fprintf(stderr, "velmo-tbgen: cannot make the folder %s\n", folder.c_str());
    return 1;
  }

  const auto start = std::chrono::steady_clock::now();
  if (check) {
    // The files on disk alone: each named ending and everything it leads to, smallest first.
    std::vector<Ending*> order;
    std::vector<Ending*> pending = endings;
    while (!pending.empty()) {
      Ending* ending = pending.back();
      pending.pop_back();
      // An ending can be pushed by several others before its turn comes, so duplicates are dropped
      // when popped.
      if (std::find(order.begin(), order.end(), ending) != order.end()) continue;
      order.push_back(ending);
      for (Ending* next : Successors(*ending)) pending.push_back(next);
    }
    int64_t faults = 0;
    // VerifyEndingFiles loads the successors' files itself, so no check relies on an earlier one.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
      faults += VerifyEndingFiles(**it, folder);
    std::printf("%zu endings checked in %s: %s\n", order.size(), folder.c_str(),
                faults == 0 ? "all consistent" : "INCONSISTENT");
    return faults == 0 ? 0 : 1;
  }
  std::vector<Ending*> order;
  for (Ending* ending : endings) Build(*ending, order);
  bool ok = true;
  // The &= form still calls WriteEndingFiles after a failure, so one bad write does not hold back
  // the remaining endings.
  for (Ending* ending : order) ok &= WriteEndingFiles(*ending, folder);
  if (!ok) return 1;
  int64_t faults = 0;
  // Checking waits until every file is written, because it also reads the successors' files and
  // keeps what it has read in memory for later endings.
  if (verify)
    for (Ending* ending : order) faults += VerifyEndingFiles(*ending, folder);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%zu endings written to %s in %.1f s%s\n", order.size(), folder.c_str(), seconds,
              verify ? (faults == 0 ? ", all verified" : ", VERIFY FAILED") : "");
  // Without --verify the count stays 0, so a completed write exits with 0.
  return faults == 0 ? 0 : 1;
}
