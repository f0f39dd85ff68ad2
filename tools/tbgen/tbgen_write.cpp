// Writing a solved ending as the engine's files: the distance files of each naming whose
// first side has men to win with, and the win bitbases the engine loads. Every placement of
// the men on the board is run through the engine's own index, so every entry any legal
// position reaches is filled; entries no legal position fills keep TableNoPosition.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/bitboards.h"
#include "egtb/egtb.h"
#include "tbgen.h"

namespace velmo::tbgen {

namespace {

// The tables the engine loads as bitbases, by the name of their first side.
constexpr const char* BitbaseNames[] = {"KQKQ", "KRKR", "KRKN", "KRKB", "KQKN", "KQKB",
                                        "KQKR", "KRKQ", "KBNK", "KBBK", "KPKN", "KPKB",
                                        "KPKR", "KRKP", "KPKQ", "KQKP", "KPKP"};

// One table of the ending, seen from the side named first. ftw and bbw hold positions with that
// side to move, ftb and bbb those with the other side to move, whichever colour that is. bbw and
// bbb stay null unless bitbase is set.
struct Naming {
  int first = White;  // the ending's colour named first
  std::string name;
  bool bitbase = false;
  uint8_t* ftw = nullptr;
  uint8_t* ftb = nullptr;
  uint8_t* bbw = nullptr;
  uint8_t* bbb = nullptr;
};

// What the workers share. conflicts points into shared memory, so that a count made in a forked
// worker reaches the process that reports it.
struct WriteWork {
  const Ending* ending;
  std::vector<Naming> namings;
  int64_t* conflicts;
};

// Different placements can reach the same entry, and they must agree on its value. TableNoPosition
// marks an entry as not yet written, so the file has to be filled with it beforehand. On a
// disagreement the later value stays and the shared counter goes up, atomically because workers
// run side by side.
inline void SetByte(uint8_t* file, int32_t index, uint8_t value, int64_t* conflicts) {
  const uint8_t old = file[index];
  if (old != TableNoPosition && old != value) __atomic_fetch_add(conflicts, 1, __ATOMIC_RELAXED);
  file[index] = value;
}

// Eight entries share a byte: index 13 is bit 5 of byte 1. The OR is atomic because two workers
// may set different bits of one byte, and a plain read and write could lose one of them.
inline void SetBit(uint8_t* bits, int32_t index) {
  __atomic_fetch_or(&bits[index >> 3], uint8_t(1u << (index & 7)), __ATOMIC_RELAXED);
}

// Handles placements first up to but not including last. Each possible placement is looked up in
// the solved levels once for each side to move, and the result goes into the tables of every
// naming.
void WriteRange(int64_t first, int64_t last, void* context) {
  WriteWork& work = *static_cast<WriteWork*>(context);
  const Ending& ending = *work.ending;
  const int n = ending.ManCount;
  int squares[4], canonical[4];
  for (int64_t placement = first; placement < last; placement++) {
    int64_t rest = placement;
    // A placement number holds six bits for each man, the last man lowest. With three men, 4227 =
    // 1*4096 + 2*64 + 3 gives squares 1, 2 and 3.
    for (int i = n - 1; i >= 0; i--) {
      squares[i] = int(rest & 63);
      rest >>= 6;
    }
    if (!PlacementPossible(ending, squares)) continue;
    MaterialRecord records[2];
    for (int colour = White; colour <= Black; colour++)
      records[colour] = RecordOfPlacement(ending, squares, colour);
    for (int toMove = White; toMove <= Black; toMove++) {
      // CanonicalIndex gets a fresh copy for each side to move, so nothing it does to the array
      // can affect the next lookup.
      std::memcpy(canonical, squares, sizeof squares);
      const uint8_t level = ending.Level[toMove][CanonicalIndex(ending, canonical)];
      if (level == Invalid) continue;
      const bool decided = level != Draw;
      // Among decided levels, an odd one is a win for the side to move and an even one a loss,
      // with 0 for a side already mated.
      const bool moverWins = decided && (level & 1);
      for (const Naming& naming : work.namings) {
        const MaterialRecord& firstRecord = records[naming.first];
        const MaterialRecord& otherRecord = records[1 - naming.first];
        const int32_t index = ending.HasPawn
                                  ? PawnTableIndex(firstRecord, otherRecord, naming.first == Black)
                                  : PieceTableIndex(firstRecord, otherRecord);
        if (index == NoIndex) continue;
        if (toMove == naming.first) {
          // Halves the level, rounding up: level 1 is stored as 1 and level 5 as 3.
          SetByte(naming.ftw, index, moverWins ? uint8_t((level + 1) / 2) : TableNoWin,
                  work.conflicts);
          if (naming.bitbase && moverWins) SetBit(naming.bbw, index);
        } else {
          // The other side is to move here, so the first side wins exactly when the mover loses.
          // Draws and losses of the first side are both stored as TableNoWin. Level 4 is stored as
          // 2, while level 0 needs its own value, TableMated.
          const bool firstWins = decided && !moverWins;
          const uint8_t value = !firstWins   ? TableNoWin
                                : level == 0 ? TableMated
                                             : uint8_t(level / 2);
          SetByte(naming.ftb, index, value, work.conflicts);
          if (naming.bitbase && firstWins) SetBit(naming.bbb, index);
        }
      }
    }
  }
}

// Writes under a temporary name and renames only after a complete write, so a failure midway
// leaves an earlier file of that name as it was.
bool WriteFile(const std::string& folder, const std::string& name, const uint8_t* bytes,
               size_t size) {
  const std::string path = folder + "/" + name;
  const std::string temporary = path + ".part";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  bool ok = file != nullptr && std::fwrite(bytes, 1, size, file) == size;
  // Buffered bytes may reach the disk only at the close, so its result counts too, and it must
  // come before the rename.
  if (file != nullptr && std::fclose(file) != 0) ok = false;
  // std::filesystem::rename replaces an existing file on every system (std::rename does
  // not on Windows).
  std::error_code error;
  if (ok) std::filesystem::rename(temporary, path, error);
  if (error) ok = false;
  if (!ok) {
    std::fprintf(stderr, "velmo-tbgen: cannot write %s\n", path.c_str());
    std::remove(temporary.c_str());
  }
  return ok;
}

}  // namespace

// Men 0 and 1 are the white and the black king; the rest carry their colour in Side. The king
// always takes slot 0, and the others follow in the ending's order.
MaterialRecord RecordOfPlacement(const Ending& ending, const int* squares, int colour) {
  MaterialRecord record;
  record.Type[0] = King;
  record.Square[0] = squares[colour == White ? 0 : 1];
  record.Count = 1;
  for (int i = 2; i < ending.ManCount; i++) {
    if (ending.Men[i].Side != colour) continue;
    int at = record.Count++;
    record.Type[at] = ending.Men[i].Type;
    record.Square[at] = squares[i];
    // Like men in increasing square order.
    while (at > 1 && record.Type[at - 1] == record.Type[at] &&
           record.Square[at - 1] > record.Square[at]) {
      // Only the squares change places, since the types are equal: two like men on 20 and 9 are
      // recorded as 9 and 20.
      std::swap(record.Square[at - 1], record.Square[at]);
      at--;
    }
  }
  return record;
}

// Entries in one file, at a byte each. A fourth man multiplies the size by 64, and every size
// divides by 8, so a bitbase fills whole bytes.
int64_t DistanceFileSize(const Ending& ending) {
  if (ending.ManCount == 3) return ending.HasPawn ? 86688 : 29568;
  return ending.HasPawn ? 5548032 : 1892352;
}

// An ending with men on both sides gets two namings, one from each side, unless both give the same
// name, as with equal material. Then only White's is kept.
std::vector<TableNaming> NamingsOf(const Ending& ending) {
  std::vector<TableNaming> namings;
  for (int first = White; first <= Black; first++) {
    int men = 0;
    for (int i = 2; i < ending.ManCount; i++) men += ending.Men[i].Side == first;
    if (men == 0) continue;  // a bare king never wins
    const int squares[4] = {0, 1, 2, 3};
    const std::string name = TableName(RecordOfPlacement(ending, squares, first),
                                       RecordOfPlacement(ending, squares, 1 - first))
                                 .Text;
    if (namings.empty() || namings[0].Name != name) namings.push_back({first, name});
  }
  return namings;
}

bool IsBitbaseName(const std::string& name) {
  for (const char* bitbase : BitbaseNames)
    if (name == bitbase) return true;
  return false;
}

// Allocates and prepares every table before the workers start, because they work from the namings
// as they stand then, and writes the files once all ranges are done.
bool WriteEndingFiles(const Ending& ending, const std::string& folder) {
  const int64_t size = DistanceFileSize(ending);
  const int64_t bitBytes = size / 8;
  WriteWork work{&ending, {}, reinterpret_cast<int64_t*>(SharedBytes(sizeof(int64_t)))};
  for (const TableNaming& table : NamingsOf(ending)) {
    Naming naming;
    naming.first = table.First;
    naming.name = table.Name;
    naming.bitbase = ending.ManCount == 4 && IsBitbaseName(naming.name);
    naming.ftw = SharedBytes(size);
    naming.ftb = SharedBytes(size);
    // Only the distance files need filling. The bitbases and the conflict counter rely on shared
    // memory starting out as zeros.
    std::memset(naming.ftw, TableNoPosition, size);
    std::memset(naming.ftb, TableNoPosition, size);
    if (naming.bitbase) {
      naming.bbw = SharedBytes(bitBytes);
      naming.bbb = SharedBytes(bitBytes);
    }
    work.namings.push_back(naming);
  }
  int64_t placements = 1;
  for (int i = 0; i < ending.ManCount; i++) placements *= 64;
  ParallelRanges(placements, WriteRange, &work, ending.Name + " write");

  // A conflict makes the result false, but the files are still written.
  bool ok = *work.conflicts == 0;
  if (!ok)
    std::fprintf(stderr, "\nvelmo-tbgen: %s: %lld entries reached with two values\n",
                 ending.Name.c_str(), (long long)*work.conflicts);
  int files = 0;
  for (const Naming& naming : work.namings) {
    // With &= rather than &&, the remaining files are still attempted after one fails.
    ok &= WriteFile(folder, naming.name + ".ftw", naming.ftw, size);
    ok &= WriteFile(folder, naming.name + ".ftb", naming.ftb, size);
    files += 2;
    if (naming.bitbase) {
      // Pawn tables with a piece on the other side are split by the pawn's file.
      const bool split = ending.HasPawn && naming.name != "KPKP";
      if (split) {
        // PawnHalfSize counts entries, so an eighth of it is the byte where the second part
        // begins.
        const int64_t half = PawnHalfSize / 8;
        ok &= WriteFile(folder, naming.name + "AB.bbw", naming.bbw, half);
        ok &= WriteFile(folder, naming.name + "CD.bbw", naming.bbw + half, bitBytes - half);
        ok &= WriteFile(folder, naming.name + "AB.bbb", naming.bbb, half);
        ok &= WriteFile(folder, naming.name + "CD.bbb", naming.bbb + half, bitBytes - half);
        files += 4;
      } else {
        ok &= WriteFile(folder, naming.name + ".bbw", naming.bbw, bitBytes);
        ok &= WriteFile(folder, naming.name + ".bbb", naming.bbb, bitBytes);
        files += 2;
      }
    }
    FreeShared(naming.ftw, size);
    FreeShared(naming.ftb, size);
    // These are null for a naming without a bitbase, which FreeShared accepts.
    FreeShared(naming.bbw, bitBytes);
    FreeShared(naming.bbb, bitBytes);
  }
  FreeShared(reinterpret_cast<uint8_t*>(work.conflicts), sizeof(int64_t));
  ProgressDone(std::to_string(files) + " files written");
  return ok;
}

}  // namespace velmo::tbgen
