// Fuzz target: the endgame-table loader and probes on table files of the expected and
// unexpected sizes. The input picks an ending (a table of the loader's list or a distance
// file pair of the root probe), the size of each of its files (exact, short, long or
// missing), the letter case of the names, the squares of the men and the side to move; the
// rest of the input is the byte pattern the files are filled with.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/bitboards.h"
#include "core/fen.h"
#include "egtb/egtb.h"
#include "harness.h"
#include "interface/x.h"
#include "search/search.h"
#include "search/think.h"

namespace {

using namespace velmo;

constexpr size_t ThreeManBytes = 29568;
constexpr size_t KingPawnBytes = 86688;
constexpr size_t PieceBitbaseBytes = 236544;
constexpr size_t PawnHalfBytes = 346752;
constexpr size_t PawnPawnBytes = 693504;
constexpr size_t FourManDistanceBytes = 1892352;
constexpr size_t FourManPawnDistanceBytes = 2 * size_t(PawnHalfSize);

// What the loader needs of one table: the two files it tests, the files it reads, and how
// many bytes it reads from each.
struct LoaderTable {
  const char* Name;
  std::vector<std::string> Tested;
  std::vector<std::string> Read;
  size_t Bytes;
};

// An ending the input can pick: its material (white's letters first when white is named
// first), the loader's tables for it and the files to write with their exact sizes.
struct Ending {
  std::string Material;
  std::vector<LoaderTable> Tables;
  std::vector<std::pair<std::string, size_t>> Files;
};

size_t DistanceBytes(const std::string& material) {
  const bool pawn = material.find('P') != std::string::npos;
  if (material.size() == 3) return pawn ? KingPawnBytes : ThreeManBytes;
  return pawn ? FourManPawnDistanceBytes : FourManDistanceBytes;
}

void AddFile(Ending& ending, const std::string& name, size_t bytes) {
  for (const auto& file : ending.Files)
    if (file.first == name) return;
  ending.Files.emplace_back(name, bytes);
}

LoaderTable Bitbase(const std::string& name, const std::string& reversed, size_t bytes,
                    bool testedByDistance) {
  LoaderTable table{nullptr, {}, {name + ".bbw", name + ".bbb"}, bytes};
  if (!reversed.empty()) {
    table.Read.push_back(reversed + ".bbw");
    table.Read.push_back(reversed + ".bbb");
  }
  table.Tested = testedByDistance ? std::vector<std::string>{name + ".ftw", name + ".ftb"}
                                  : std::vector<std::string>{name + ".bbw", name + ".bbb"};
  return table;
}

const char* LoaderName(const std::string& name) {
  for (const char* known : TableNames)
    if (name == known) return known;
  return nullptr;
}

std::vector<Ending> BuildEndings() {
  std::vector<Ending> endings;
  // Every three- and four-man material, each side's men after the king in table order.
  const std::string order = "QRBNP";
  std::vector<std::string> sides = {""};
  for (size_t a = 0; a < order.size(); a++) {
    sides.push_back(std::string(1, order[a]));
    for (size_t b = a; b < order.size(); b++) sides.push_back(std::string{order[a], order[b]});
  }
  for (const std::string& first : sides)
    for (const std::string& other : sides) {
      if (first.size() + other.size() == 0 || first.size() + other.size() > 2) continue;
      Ending ending;
      ending.Material = "K" + first + "K" + other;
      AddFile(ending, ending.Material + ".ftw", DistanceBytes(ending.Material));
      AddFile(ending, ending.Material + ".ftb", DistanceBytes(ending.Material));
      endings.push_back(ending);
    }
  // The loader's tables, with the material they serve.
  for (Ending& ending : endings) {
    const std::string& m = ending.Material;
    std::vector<LoaderTable> tables;
    if (m == "KQK" || m == "KRK" || m == "KPK") {
      const size_t bytes = m == "KPK" ? KingPawnBytes : ThreeManBytes;
      tables.push_back({nullptr, {m + ".ftw", m + ".ftb"}, {m + ".ftw", m + ".ftb"}, bytes});
    } else if (m == "KQKQ" || m == "KRKR" || m == "KRKN" || m == "KRKB" || m == "KQKN" ||
               m == "KQKB" || m == "KBNK" || m == "KBBK") {
      tables.push_back(Bitbase(m, "", PieceBitbaseBytes, true));
    } else if (m == "KQKR") {
      tables.push_back(Bitbase(m, "KRKQ", PieceBitbaseBytes, true));
    } else if (m == "KPKN" || m == "KPKB") {
      for (const char* half : {"AB", "CD"})
        tables.push_back(Bitbase(m + half, "", PawnHalfBytes, false));
    } else if (m == "KPKR" || m == "KPKQ") {
      const std::string reversed = "K" + m.substr(3, 1) + "KP";
      for (const char* half : {"AB", "CD"})
        tables.push_back(Bitbase(m + half, reversed + half, PawnHalfBytes, false));
    } else if (m == "KPKP") {
      tables.push_back(Bitbase(m, "", PawnPawnBytes, false));
    }
    for (LoaderTable& table : tables) {
      const std::string name = table.Read[0].substr(0, table.Read[0].find('.'));
      table.Name = LoaderName(name);
      fuzz::Require(table.Name != nullptr, "a table of the loader's list");
      for (const std::string& file : table.Tested)
        AddFile(ending, file,
                file.find(".ft") != std::string::npos ? DistanceBytes(m) : table.Bytes);
      for (const std::string& file : table.Read) AddFile(ending, file, table.Bytes);
    }
    ending.Tables = tables;
  }
  return endings;
}

const std::vector<Ending>& Endings() {
  static const std::vector<Ending> endings = BuildEndings();
  return endings;
}

// The input read from the front, zero past its end.
struct Reader {
  const uint8_t* Data;
  size_t Size;
  size_t At = 0;
  uint8_t Next() { return At < Size ? Data[At++] : 0; }
};

// The FEN of the material with the men on the squares the input picks (the next free square
// when one is taken); white's men are the first side's unless whiteSecond.
std::string PlaceMen(const std::string& material, bool whiteSecond, bool blackToMove, Reader& in) {
  char board[64];
  std::memset(board, 0, sizeof board);
  const size_t secondKing = material.find('K', 1);
  for (size_t i = 0; i < material.size(); i++) {
    const bool firstSide = i < secondKing;
    const bool white = firstSide != whiteSecond;
    int s = in.Next() % 64;
    while (board[s]) s = (s + 1) % 64;
    board[s] = white ? material[i] : char(std::tolower(material[i]));
  }
  return PlacementText(board) + (blackToMove ? " b - -" : " w - -");
}

// Offsets a probe of the position may read: the index with either side first, and its byte
// in a bitbase.
std::vector<int64_t> ProbedOffsets() {
  const MaterialRecord white = SideRecord(White), black = SideRecord(Black);
  std::vector<int64_t> offsets;
  for (const int32_t index :
       {PieceTableIndex(white, black), PieceTableIndex(black, white),
        PawnTableIndex(white, black, false), PawnTableIndex(black, white, true)}) {
    if (index == NoIndex) continue;
    offsets.push_back(index);
    offsets.push_back(index >> 3);
    offsets.push_back((index - PawnHalfSize) >> 3);
  }
  return offsets;
}

// Writes a table file of that size filled with the pattern. Files above a megabyte are left
// sparse but for their start and the bytes around the offsets the probes read.
void WriteTable(const std::string& name, size_t size, std::string_view pattern) {
  const int file = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  fuzz::Require(file >= 0, "creating a table file");
  const auto fill = [&](size_t from, size_t to) {
    std::string block;
    for (size_t at = from; at < to; at++) block += pattern[at % pattern.size()];
    fuzz::Require(pwrite(file, block.data(), block.size(), off_t(from)) == ssize_t(block.size()),
                  "writing a table file");
  };
  fuzz::Require(ftruncate(file, off_t(size)) == 0, "sizing a table file");
  if (size <= (1u << 20)) {
    fill(0, size);
  } else {
    fill(0, 4096);
    for (const int64_t offset : ProbedOffsets()) {
      const size_t from = size_t(std::max<int64_t>(0, offset - 64));
      fill(std::min(from, size), std::min(size, from + 128));
    }
  }
  close(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InputScope scope;
  Reader in{data, size};
  const Ending& ending = Endings()[in.Next() % Endings().size()];
  const uint8_t flags = in.Next();
  const uint32_t sizeModes = in.Next() | uint32_t(in.Next()) << 8 | uint32_t(in.Next()) << 16;
  const size_t delta = 1 + in.Next() * 37u;
  const std::string fen = PlaceMen(ending.Material, flags & 1, flags & 2, in);
  std::string_view pattern(reinterpret_cast<const char*>(data) + in.At, size - in.At);
  if (pattern.empty()) pattern = std::string_view("\0", 1);

  // 1. The position, and its files: exact, short (or empty), long, or missing.
  if (!SetupFromFen(fen)) return 0;
  fuzz::CheckGamePosition();
  std::vector<std::pair<std::string, size_t>> written;
  for (size_t i = 0; i < ending.Files.size(); i++) {
    const auto& [name, exact] = ending.Files[i];
    const int mode = (sizeModes >> (2 * i)) & 3;
    if (mode == 3) continue;
    const size_t bytes = mode == 0   ? exact
                         : mode == 1 ? exact - std::min(exact, delta)
                                     : exact + delta;
    std::string spelt = name;
    if (flags & 4)
      for (char& c : spelt) c = char(std::toupper(c));
    if (flags & 8) spelt[0] = char(std::tolower(spelt[0]));
    WriteTable(spelt, bytes, pattern);
    written.emplace_back(name, bytes);
  }
  const auto sizeOf = [&](const std::string& name) -> int64_t {
    for (const auto& file : written)
      if (file.first == name) return int64_t(file.second);
    return -1;
  };

  // 2. The loader takes a table only when every file is there and long enough, and then
  // holds all of its arrays; otherwise nothing of it.
  for (const LoaderTable& table : ending.Tables) {
    bool whole = true;
    for (const std::string& file : table.Tested) whole = whole && sizeOf(file) >= 0;
    for (const std::string& file : table.Read)
      whole = whole && sizeOf(file) >= int64_t(table.Bytes);
    const bool loaded = LoadTable(table.Name);
    fuzz::Require(loaded == whole, "a table loads exactly when its files are whole");
    int id = 0;
    while (TableNames[id] != table.Name) id++;
    fuzz::Require(TableLoaded[id] == loaded, "loaded flag");
    int arrays = 0;
    for (const uint8_t* array : TableData[id]) arrays += array != nullptr;
    fuzz::Require(arrays == (loaded ? int(table.Read.size()) : 0), "a table's arrays");
  }
  ReleaseTables();

  // 3. The probes: scores within the mate bounds, root answers of the kinds it gives.
  const int score = ProbeEndgameTables(SideToMove, 1);
  fuzz::Require(score == NoTableResult || (score >= -32701 && score <= 32701), "probe score");
  const int root = RootProbe(SideToMove);
  fuzz::Require(root == NoRootResult || root == -126 || (root >= -122 && root <= 122),
                "root probe answer");
  fuzz::CheckGamePosition();

  // 4. A tiny search that probes the tables at the root and in the tree.
  EgtbAvailable = TablesPresent();
  fuzz::ClampSearch(3);
  MaxDepth = 3;
  TimeForMove = 100;
  NodeInterval = 1000;
  Think();
  fuzz::CheckGamePosition();

  ReleaseTables();
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(".", error))
    std::filesystem::remove(entry.path(), error);
  return 0;
}
