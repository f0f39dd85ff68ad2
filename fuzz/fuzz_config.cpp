// Fuzz target: the settings file reader on arbitrary velmo.cfg contents. The settings must
// come out usable (both hash tables allocated with at least one entry, a table path ending in
// its separator, the file left as it was written), and a game move is then played with them.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "core/bitboards.h"
#include "core/fen.h"
#include "core/tt.h"
#include "egtb/egtb.h"
#include "eval/pawnev.h"
#include "harness.h"
#include "interface/x.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmo;
  const fuzz::InputScope scope;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::WriteFile("velmo.cfg", bytes);
  const TTEntry* oldTable = TTables[White];
  const int64_t oldEntries = TTEntries;
  ReadConfig();

  fuzz::Require(TTEntries >= 1 && TTables[White] && TTables[Black], "transposition table");
  fuzz::Require(PawnHashEntries >= 1 && PawnHash, "pawn hash");
  fuzz::Require(TTables[White] != oldTable || TTEntries == oldEntries,
                "a table kept with its own size");
  // The whole of each table is usable (the last entry is the spare one past the mask).
  for (TTEntry* table : TTables) table[TTEntries].Data ^= 0;
  fuzz::Require(!EgtbPath.empty() && EgtbPath.back() == '\\', "table path with its separator");
  fuzz::Require(TablePath("KQK.ftw").size() >= 7, "table path");
  {
    std::ifstream file("velmo.cfg", std::ios::binary);
    const std::string kept((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    fuzz::Require(kept == bytes, "the settings file left as it was");
  }

  // Moves with these settings: a search that uses the tables of that size, then two
  // instant ones, for the resign test's three moves in a row.
  SetupFromFen("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -");
  fuzz::ClampSearch(3);
  for (const int depth : {3, 1, 1}) {
    MaxDepth = depth;
    ChooseAndReportMove();
  }
  fuzz::CheckGamePosition();
  std::filesystem::remove("velmo.cfg");
  return 0;
}
