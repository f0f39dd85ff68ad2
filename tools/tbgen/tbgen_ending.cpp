// The generator's endings: names and material, the solver's layout of each ending, the
// endings a capture or promotion leads to, and placing an ending on the engine's board.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "core/attacks.h"
#include "core/bitboards.h"
#include "core/fen.h"
#include "core/init.h"
#include "tbgen.h"

namespace velmo::tbgen {

namespace {

// Table order of the men after the king, strongest first.
constexpr int TableOrder[5] = {Queen, Rook, Bishop, Knight, Pawn};

std::map<uint64_t, std::unique_ptr<Ending>> Endings;

int TypeOfLetter(char c) {
  for (int type = Pawn; type <= King; type++)
    if (PieceLetters[type] == c) return type;
  return 0;
}

// The letters of one side's men after its king, in table order.
std::string SideLetters(const int counts[7]) {
  std::string letters = "K";
  for (int type : TableOrder) letters.append(counts[type], PieceLetters[type]);
  return letters;
}

// Whether the engine's index can place an ending with these men: at most four in all, and a
// pawn only as the one man of its side (king and pawn against king, or against king and one
// man).
bool Indexable(const int counts[2][7]) {
  int men[2] = {0, 0}, pawns = 0;
  for (int side = White; side <= Black; side++)
    for (int type = Pawn; type < King; type++) men[side] += counts[side][type];
  for (int side = White; side <= Black; side++) pawns += counts[side][Pawn];
  if (men[White] + men[Black] < 1 || men[White] + men[Black] > 2) return false;
  for (int side = White; side <= Black; side++)
    if (counts[side][Pawn] > 0 && men[side] > 1) return false;
  return pawns <= 2;
}

// Which side the solver puts as white: the side with more men, then the stronger men.
bool WhiteFirst(const int counts[2][7]) {
  int men[2] = {0, 0};
  for (int side = White; side <= Black; side++)
    for (int type = Pawn; type < King; type++) men[side] += counts[side][type];
  if (men[White] != men[Black]) return men[White] > men[Black];
  for (int type : TableOrder)
    if (counts[White][type] != counts[Black][type])
      return counts[White][type] > counts[Black][type];
  return true;
}

Ending* MakeEnding(const int counts[2][7]) {
  const uint64_t key = MaterialKeyOf(counts);
  auto found = Endings.find(key);
  if (found != Endings.end()) return found->second.get();

  auto ending = std::make_unique<Ending>();
  ending->Name = SideLetters(counts[White]) + SideLetters(counts[Black]);
  ending->MaterialKey = key;
  ending->Men[0] = {White, King};
  ending->Men[1] = {Black, King};
  int n = 2;
  for (int side = White; side <= Black; side++)
    for (int type : TableOrder)
      for (int i = 0; i < counts[side][type]; i++) ending->Men[n++] = {side, type};
  ending->ManCount = n;
  ending->HasPawn = counts[White][Pawn] + counts[Black][Pawn] > 0;
  int64_t size = ending->HasPawn ? 32 : 16;
  for (int i = 1; i < n; i++) size *= 64;
  ending->Size = size;
  Ending* result = ending.get();
  Endings[key] = std::move(ending);
  return result;
}

void SwapColours(int counts[2][7]) {
  for (int type = 0; type < 7; type++) std::swap(counts[White][type], counts[Black][type]);
}

}  // namespace

uint64_t MaterialKeyOf(const int counts[2][7]) {
  uint64_t key = 0;
  for (int side = White; side <= Black; side++)
    for (int type = Pawn; type < King; type++)
      key |= uint64_t(counts[side][type]) << (4 * (side * 6 + type));
  return key;
}

Ending* EndingByName(const std::string& name) {
  if (name.size() < 3 || name.size() > 4 || name[0] != 'K') return nullptr;
  const size_t second = name.find('K', 1);
  if (second == std::string::npos || name.find('K', second + 1) != std::string::npos)
    return nullptr;
  int counts[2][7] = {};
  for (size_t i = 1; i < name.size(); i++) {
    if (i == second) continue;
    const int type = TypeOfLetter(name[i]);
    if (type == 0 || type == King) return nullptr;
    counts[i < second ? White : Black][type]++;
  }
  // Each side's letters must come in table order, as the engine spells table names.
  if (SideLetters(counts[White]) + SideLetters(counts[Black]) != name) return nullptr;
  if (!Indexable(counts) || second == 1) return nullptr;  // the side named first has men
  if (!WhiteFirst(counts)) SwapColours(counts);
  return MakeEnding(counts);
}

Ending* EndingByMaterial(uint64_t materialKey, bool& swapped) {
  // The last two answers are kept: a position's exits lead to few endings.
  static uint64_t lastKey[2] = {~uint64_t(0), ~uint64_t(0)};
  static Ending* lastEnding[2] = {nullptr, nullptr};
  static bool lastSwapped[2] = {false, false};
  for (int i = 0; i < 2; i++)
    if (lastKey[i] == materialKey) {
      swapped = lastSwapped[i];
      return lastEnding[i];
    }

  int counts[2][7] = {};
  for (int side = White; side <= Black; side++)
    for (int type = Pawn; type < King; type++)
      counts[side][type] = int(materialKey >> (4 * (side * 6 + type))) & 15;
  Ending* ending = nullptr;
  swapped = false;
  if (Indexable(counts)) {
    swapped = !WhiteFirst(counts);
    if (swapped) SwapColours(counts);
    ending = MakeEnding(counts);
  }
  lastKey[1] = lastKey[0], lastEnding[1] = lastEnding[0], lastSwapped[1] = lastSwapped[0];
  lastKey[0] = materialKey, lastEnding[0] = ending, lastSwapped[0] = swapped;
  return ending;
}

std::vector<Ending*> Successors(const Ending& ending) {
  int counts[2][7] = {};
  for (int i = 2; i < ending.ManCount; i++) counts[ending.Men[i].Side][ending.Men[i].Type]++;
  std::vector<Ending*> result;
  auto add = [&](int after[2][7]) {
    int men = 0;
    for (int side = White; side <= Black; side++)
      for (int type = Pawn; type < King; type++) men += after[side][type];
    if (men == 0) return;  // two bare kings: a draw without a table
    bool swapped;
    Ending* next = EndingByMaterial(MaterialKeyOf(after), swapped);
    if (next == nullptr) {
      std::fprintf(stderr, "velmo-tbgen: %s leads to an ending the tables cannot hold\n",
                   ending.Name.c_str());
      std::exit(1);
    }
    if (std::find(result.begin(), result.end(), next) == result.end()) result.push_back(next);
  };
  for (int side = White; side <= Black; side++)
    for (int type = Pawn; type < King; type++) {
      if (counts[side][type] == 0) continue;
      // A capture of this man.
      int after[2][7];
      std::copy(&counts[0][0], &counts[0][0] + 14, &after[0][0]);
      after[side][type]--;
      add(after);
      if (type != Pawn) continue;
      // Promotions of this pawn, with or without a capture.
      for (int promoted : {Queen, Rook, Bishop, Knight}) {
        std::copy(&counts[0][0], &counts[0][0] + 14, &after[0][0]);
        after[side][Pawn]--;
        after[side][promoted]++;
        add(after);
        for (int victim = Pawn; victim < King; victim++) {
          if (after[1 - side][victim] == 0) continue;
          after[1 - side][victim]--;
          add(after);
          after[1 - side][victim]++;
        }
      }
    }
  return result;
}

std::vector<std::string> AllTableNames() {
  // The endings the engine reads, and those their captures and promotions lead to (a pawn
  // promoted to a minor piece against a minor piece).
  return {"KQK",  "KRK",  "KBK",  "KNK",  "KPK",  "KQKQ", "KQKR", "KQKB", "KQKN", "KRKR", "KRKB",
          "KRKN", "KBKB", "KBKN", "KNKN", "KBNK", "KBBK", "KQKP", "KRKP", "KBKP", "KNKP", "KPKP"};
}

int64_t CanonicalIndex(const Ending& ending, int* squares) {
  const int n = ending.ManCount;
  if ((squares[0] & 7) > 3)
    for (int i = 0; i < n; i++) squares[i] ^= 7;
  if (!ending.HasPawn && (squares[0] >> 3) > 3)
    for (int i = 0; i < n; i++) squares[i] ^= 56;
  int64_t index = (squares[0] >> 3) * 4 + (squares[0] & 3);
  for (int i = 1; i < n; i++) index = index * 64 + squares[i];
  return index;
}

void DecodeIndex(const Ending& ending, int64_t index, int* squares) {
  for (int i = ending.ManCount - 1; i >= 1; i--) {
    squares[i] = int(index & 63);
    index >>= 6;
  }
  squares[0] = int(index >> 2) * 8 + int(index & 3);
}

bool PlacementPossible(const Ending& ending, const int* squares) {
  Bitboard seen = 0;
  for (int i = 0; i < ending.ManCount; i++) {
    const Bitboard bit = Bitboard(1) << squares[i];
    if (seen & bit) return false;
    seen |= bit;
    if (ending.Men[i].Type == Pawn && (squares[i] < 8 || squares[i] >= 56)) return false;
  }
  return true;
}

void PlaceOnBoard(const Ending& ending, const int* squares, int side) {
  Board() = Position{};
  for (int i = 0; i < ending.ManCount; i++)
    Board().Men[ending.Men[i].Side][ending.Men[i].Type] |= Bitboard(1) << squares[i];
  PlyStates()[1] = PlyState{};
  DerivePosition(side);
}

uint8_t LevelOfBoard(int side) {
  int counts[2][7] = {};
  int men = 0;
  for (int colour = White; colour <= Black; colour++)
    for (int type = Pawn; type < King; type++) {
      counts[colour][type] = PopCount(Board().Men[colour][type]);
      men += counts[colour][type];
    }
  if (men == 0) return Draw;
  bool swapped;
  Ending* ending = EndingByMaterial(MaterialKeyOf(counts), swapped);
  if (ending == nullptr || !ending->Solved) {
    std::fprintf(stderr, "velmo-tbgen: a successor ending is not solved\n");
    std::_Exit(1);
  }
  // The squares in the ending's man order, colours exchanged when the ending's white is the
  // board's black.
  Bitboard left[2][7];
  for (int colour = White; colour <= Black; colour++)
    for (int type = Pawn; type <= King; type++) left[colour][type] = Board().Men[colour][type];
  int squares[4];
  for (int i = 0; i < ending->ManCount; i++) {
    const int colour = swapped ? 1 - ending->Men[i].Side : ending->Men[i].Side;
    Bitboard& b = left[colour][ending->Men[i].Type];
    squares[i] = LowestSquare(b) ^ (swapped ? 56 : 0);
    b = PopLowest(b);
  }
  const int toMove = swapped ? 1 - side : side;
  return ending->Level[toMove][CanonicalIndex(*ending, squares)];
}

bool EnPassantThreat(int moverSide, int to) {
  Bitboard beside = 0;
  if ((to & 7) > 0) beside |= SquareMask[to - 1];
  if ((to & 7) < 7) beside |= SquareMask[to + 1];
  return (Board().Men[1 - moverSide][Pawn] & beside) != 0;
}

}  // namespace velmo::tbgen
