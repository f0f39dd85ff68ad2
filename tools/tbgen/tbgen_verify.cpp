// Checking written tables: the files of an ending and of the endings it leads to are read
// back, and every position's stored value is compared with the best of the stored values of
// the positions its legal moves lead to, found with the engine's generators and read through
// the engine's own index. The bitbases must agree with the distance files entry by entry.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/attacks.h"
#include "core/bitboards.h"
#include "core/make.h"
#include "movegen/captures.h"
#include "movegen/genmoves.h"
#include "movegen/legal.h"
#include "tbgen.h"

namespace velmo::tbgen {

namespace {

// A naming's two distance files, read whole.
struct LoadedNaming {
  uint64_t key;  // the name's letters
  std::vector<uint8_t> ftw, ftb;
};

std::vector<LoadedNaming> Loaded;

uint64_t NameKey(const char* text) {
  uint64_t key = 0;
  std::memcpy(&key, text, std::min<size_t>(std::strlen(text), 8));
  return key;
}

bool ReadWhole(const std::string& path, std::vector<uint8_t>& bytes, int64_t size) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  bytes.assign(size_t(size) + 1, 0);
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  bytes.resize(size_t(size));
  return int64_t(got) == size;  // neither short nor long
}

const LoadedNaming* FindLoaded(const char* name) {
  const uint64_t key = NameKey(name);
  for (const LoadedNaming& loaded : Loaded)
    if (loaded.key == key) return &loaded;
  return nullptr;
}

bool LoadNamings(const Ending& ending, const std::string& folder) {
  const int64_t size = DistanceFileSize(ending);
  for (const TableNaming& naming : NamingsOf(ending)) {
    if (FindLoaded(naming.Name.c_str())) continue;
    LoadedNaming loaded{NameKey(naming.Name.c_str()), {}, {}};
    for (auto [extension, bytes] : {std::pair{".ftw", &loaded.ftw}, {".ftb", &loaded.ftb}}) {
      const std::string path = folder + "/" + naming.Name + extension;
      if (!ReadWhole(path, *bytes, size)) {
        std::fprintf(stderr, "velmo-tbgen: %s is missing or not %lld bytes long\n", path.c_str(),
                     (long long)size);
        return false;
      }
    }
    Loaded.push_back(std::move(loaded));
  }
  return true;
}

const LoadedNaming* FindNaming(const MaterialRecord& first, const MaterialRecord& other) {
  return FindLoaded(TableName(first, other).Text);
}

bool HasPawn(const MaterialRecord& record) {
  for (int i = 1; i < record.Count; i++)
    if (record.Type[i] == Pawn) return true;
  return false;
}

// The value of the engine's board with side to move as the files store it, in the solver's
// plies: the side to move's own naming tells its wins, the other side's naming its losses.
uint8_t StoredLevel(int side) {
  const MaterialRecord mover = SideRecord(side), other = SideRecord(1 - side);
  if (mover.Count == 1 && other.Count == 1) return Draw;
  const bool pawns = HasPawn(mover) || HasPawn(other);
  bool known = false;
  if (const LoadedNaming* own = FindNaming(mover, other)) {
    known = true;
    const int32_t index =
        pawns ? PawnTableIndex(mover, other, side == Black) : PieceTableIndex(mover, other);
    if (index == NoIndex) return Invalid;
    const uint8_t b = own->ftw[index];
    if (b == TableNoPosition) return Invalid;
    if (b >= 1 && b <= TableLongestMate) return uint8_t(2 * b - 1);
    if (b != TableNoWin) return Invalid;
  }
  if (const LoadedNaming* theirs = FindNaming(other, mover)) {
    known = true;
    const int32_t index =
        pawns ? PawnTableIndex(other, mover, side == White) : PieceTableIndex(other, mover);
    if (index == NoIndex) return Invalid;
    const uint8_t b = theirs->ftb[index];
    if (b == TableNoPosition) return Invalid;
    if (b == TableMated) return 0;
    if (b >= 1 && b <= TableLongestMate) return uint8_t(2 * b);
    if (b != TableNoWin) return Invalid;
  }
  return known ? Draw : Invalid;
}

// Ordering of values for the side to move: quick wins first, then draws, then long losses.
int Goodness(uint8_t level) {
  if (level == Draw) return 0;
  return (level & 1) ? 1000 - level : -1000 + level;
}

// The value, for the side to move before it, of a move to a position with this value.
uint8_t Backed(uint8_t child) { return child == Draw ? Draw : uint8_t(child + 1); }

struct VerifyWork {
  const Ending* ending;
  int64_t* faults;
};

std::string Describe(uint8_t level) {
  if (level == Draw) return "a draw";
  if (level == Invalid) return "no value";
  if (level == 0) return "checkmated";
  return ((level & 1) ? "mates in " : "is mated in ") + std::to_string((level + 1) / 2);
}

void Report(const Ending& ending, const int* squares, int side, uint8_t stored, uint8_t expected,
            int64_t* faults) {
  const int64_t seen = __atomic_fetch_add(faults, 1, __ATOMIC_RELAXED);
  if (seen >= 10) return;
  std::string where;
  for (int i = 0; i < ending.ManCount; i++) {
    where += " ";
    where += ending.Men[i].Side == White ? "w" : "b";
    where += PieceLetters[ending.Men[i].Type];
    where += SquareName[squares[i]];
  }
  std::fprintf(stderr, "\n%s:%s, %s to move: stored: %s, its moves give: %s\n", ending.Name.c_str(),
               where.c_str(), side == White ? "white" : "black", Describe(stored).c_str(),
               Describe(expected).c_str());
}

void VerifyRange(int64_t first, int64_t last, void* context) {
  VerifyWork& work = *static_cast<VerifyWork*>(context);
  const Ending& ending = *work.ending;
  int squares[4];
  for (int64_t index = first; index < last; index++) {
    DecodeIndex(ending, index, squares);
    if (!PlacementPossible(ending, squares)) continue;
    for (int side = White; side <= Black; side++) {
      PlaceOnBoard(ending, squares, side);
      if (IsAttackedBy(side, side == White ? squares[1] : squares[0])) continue;
      const uint8_t stored = StoredLevel(side);
      bool any = false;
      uint8_t best = Draw;
      ForEachLegalMove(side, 1, [&](Move move) {
        uint8_t child = StoredLevel(1 - side);
        // After a double step the other side may also capture en passant, and takes
        // whichever is better for it.
        if (MovingType(move) == Pawn && child != Invalid &&
            (MoveTo(move) - MoveFrom(move) == 16 || MoveFrom(move) - MoveTo(move) == 16)) {
          GenerateCaptures(1 - side, 2);
          for (int j = 1; j <= CaptureList()[2][0]; j++) {
            const Move capture = Move(CaptureList()[2][j]);
            if (!(capture & MoveEnPassant)) continue;
            if (MakeMove(1 - side, capture, 2)) {
              const uint8_t after = Backed(StoredLevel(side));
              if (Goodness(after) > Goodness(child)) child = after;
            }
            UnmakeMove(1 - side, capture);
          }
        }
        const uint8_t value = child == Invalid ? Invalid : Backed(child);
        if (value == Invalid) {
          Report(ending, squares, side, stored, Invalid, work.faults);
        } else if (!any || Goodness(value) > Goodness(best)) {
          best = value;
        }
        any = true;
      });
      const uint8_t expected = any ? best : PlyStates()[1].InCheck ? 0 : Draw;
      if (stored != expected) Report(ending, squares, side, stored, expected, work.faults);
    }
  }
}

// Every bitbase bit against the distance byte of the same entry.
int64_t CheckBitbases(const Ending& ending, const std::string& folder) {
  int64_t faults = 0;
  const int64_t size = DistanceFileSize(ending);
  for (const TableNaming& naming : NamingsOf(ending)) {
    if (ending.ManCount != 4 || !IsBitbaseName(naming.Name)) continue;
    const LoadedNaming* distances = FindLoaded(naming.Name.c_str());
    const bool split = ending.HasPawn && naming.Name != "KPKP";
    for (const char* extension : {".bbw", ".bbb"}) {
      std::vector<uint8_t> bits, part;
      const std::vector<std::string> parts =
          split ? std::vector<std::string>{naming.Name + "AB" + extension,
                                           naming.Name + "CD" + extension}
                : std::vector<std::string>{naming.Name + extension};
      const int64_t partSize = size / 8 / int64_t(parts.size());
      for (const std::string& name : parts) {
        if (!ReadWhole(folder + "/" + name, part, partSize)) {
          std::fprintf(stderr, "velmo-tbgen: %s/%s is missing or not %lld bytes long\n",
                       folder.c_str(), name.c_str(), (long long)partSize);
          return faults + 1;
        }
        bits.insert(bits.end(), part.begin(), part.end());
      }
      const bool toMove = extension[3] == 'w';
      const std::vector<uint8_t>& bytes = toMove ? distances->ftw : distances->ftb;
      for (int64_t i = 0; i < size; i++) {
        const uint8_t b = bytes[size_t(i)];
        const bool wins = (b >= 1 && b <= TableLongestMate) || (!toMove && b == TableMated);
        const bool bit = (bits[size_t(i >> 3)] >> (i & 7)) & 1;
        if (bit != wins) faults++;
      }
    }
  }
  if (faults > 0)
    std::fprintf(stderr, "\nvelmo-tbgen: %s: %lld bitbase entries disagree with the distances\n",
                 ending.Name.c_str(), (long long)faults);
  return faults;
}

}  // namespace

int64_t VerifyEndingFiles(const Ending& ending, const std::string& folder) {
  if (!LoadNamings(ending, folder)) return 1;
  for (Ending* next : Successors(ending))
    if (!LoadNamings(*next, folder)) return 1;
  VerifyWork work{&ending, reinterpret_cast<int64_t*>(SharedBytes(sizeof(int64_t)))};
  ParallelRanges(ending.Size, VerifyRange, &work, ending.Name + " verify");
  int64_t faults = *work.faults;
  FreeShared(reinterpret_cast<uint8_t*>(work.faults), sizeof(int64_t));
  faults += CheckBitbases(ending, folder);
  ProgressDone(faults == 0 ? "every stored value agrees with its successors"
                           : std::to_string(faults) + " inconsistencies");
  return faults;
}

}  // namespace velmo::tbgen
