// The endgame-table probes: the search's probe, which scores three- and four-man positions
// from the tables in memory, and the root probe, which reads one byte of a distance file on
// disk for each root move.
#include <cassert>
#include <cstring>

#include "core/bitboards.h"
#include "core/init.h"
#include "core/platform.h"
#include "core/sides.h"
#include "egtb/egtb.h"

namespace velmo {

namespace {

// How a table's answer is read.
enum class ProbeKind {
  Distance,  // a distance byte per position: exact mate scores
  OneWay,    // a bitbase of the side named first, the only side that can win
  BothWays,  // a bitbase for each side: first the side to move's win, then the other's
};

// How a bitbase win is scored.
enum class WinTerms {
  Pieces,      // the winning king near the losing one, the losing king off the centre
  RookKnight,  // the same, and the losing king away from its knight
  PawnMinor,   // the winning king near its pawn and up the board
  PawnMajor,   // by the pawn's advance: for the pawn's side, or against it
  PawnPawn,    // each side's king near its pawn, each pawn's advance
  None,
};

struct ProbeRow {
  const char* Material;  // white's letters, then black's
  int Table;             // a split pawn table names its "AB" half
  int FirstSide;         // the colour of the side named first (distance and one-way tables)
  ProbeKind Kind;
  WinTerms Terms;
  bool Split;         // an "AB" / "CD" pawn table
  const char* Named;  // both-ways tables: the table's own name; the other name is slots 2-3
};

constexpr ProbeRow ProbeRows[] = {
    {"KQK", TableKQK, White, ProbeKind::Distance, WinTerms::None, false, nullptr},
    {"KKQ", TableKQK, Black, ProbeKind::Distance, WinTerms::None, false, nullptr},
    {"KRK", TableKRK, White, ProbeKind::Distance, WinTerms::None, false, nullptr},
    {"KKR", TableKRK, Black, ProbeKind::Distance, WinTerms::None, false, nullptr},
    {"KQKQ", TableKQKQ, White, ProbeKind::BothWays, WinTerms::Pieces, false, "KQKQ"},
    {"KQKR", TableKQKR, White, ProbeKind::BothWays, WinTerms::Pieces, false, "KQKR"},
    {"KRKQ", TableKQKR, White, ProbeKind::BothWays, WinTerms::Pieces, false, "KQKR"},
    {"KRKR", TableKRKR, White, ProbeKind::BothWays, WinTerms::Pieces, false, "KRKR"},
    {"KRKN", TableKRKN, White, ProbeKind::OneWay, WinTerms::RookKnight, false, nullptr},
    {"KNKR", TableKRKN, Black, ProbeKind::OneWay, WinTerms::RookKnight, false, nullptr},
    {"KRKB", TableKRKB, White, ProbeKind::OneWay, WinTerms::Pieces, false, nullptr},
    {"KBKR", TableKRKB, Black, ProbeKind::OneWay, WinTerms::Pieces, false, nullptr},
    {"KQKB", TableKQKB, White, ProbeKind::OneWay, WinTerms::Pieces, false, nullptr},
    {"KBKQ", TableKQKB, Black, ProbeKind::OneWay, WinTerms::Pieces, false, nullptr},
    {"KQKN", TableKQKN, White, ProbeKind::OneWay, WinTerms::Pieces, false, nullptr},
    {"KNKQ", TableKQKN, Black, ProbeKind::OneWay, WinTerms::Pieces, false, nullptr},
    {"KBNK", TableKBNK, White, ProbeKind::OneWay, WinTerms::Pieces, false, nullptr},
    {"KKBN", TableKBNK, Black, ProbeKind::OneWay, WinTerms::Pieces, false, nullptr},
    {"KBBK", TableKBBK, White, ProbeKind::OneWay, WinTerms::Pieces, false, nullptr},
    {"KKBB", TableKBBK, Black, ProbeKind::OneWay, WinTerms::Pieces, false, nullptr},
    {"KPK", TableKPK, White, ProbeKind::Distance, WinTerms::None, false, nullptr},
    {"KKP", TableKPK, Black, ProbeKind::Distance, WinTerms::None, false, nullptr},
    {"KPKN", TableKPKNAB, White, ProbeKind::OneWay, WinTerms::PawnMinor, true, nullptr},
    {"KNKP", TableKPKNAB, Black, ProbeKind::OneWay, WinTerms::PawnMinor, true, nullptr},
    {"KPKB", TableKPKBAB, White, ProbeKind::OneWay, WinTerms::PawnMinor, true, nullptr},
    {"KBKP", TableKPKBAB, Black, ProbeKind::OneWay, WinTerms::PawnMinor, true, nullptr},
    {"KPKR", TableKPKRAB, White, ProbeKind::BothWays, WinTerms::PawnMajor, true, "KPKR"},
    {"KRKP", TableKPKRAB, White, ProbeKind::BothWays, WinTerms::PawnMajor, true, "KPKR"},
    {"KPKQ", TableKPKQAB, White, ProbeKind::BothWays, WinTerms::PawnMajor, true, "KPKQ"},
    {"KQKP", TableKPKQAB, White, ProbeKind::BothWays, WinTerms::PawnMajor, true, "KPKQ"},
    {"KPKP", TableKPKP, White, ProbeKind::BothWays, WinTerms::PawnPawn, false, "KPKP"},
};

constexpr int WinBase = 1200;

// The root reads any byte up to here as a distance (it takes the draw marks out first).
constexpr int RootLongestLoss = 122;

bool HasPawnLetter(const char* name) { return std::strchr(name, 'P') != nullptr; }

// The index of the board with the side of colour first named first in the table.
int32_t IndexWithFirst(const MaterialRecord records[2], int first, bool pawnTable) {
  return pawnTable ? PawnTableIndex(records[first], records[1 - first], first == Black)
                   : PieceTableIndex(records[first], records[1 - first]);
}

bool BitAt(const uint8_t* bits, int32_t index) { return (bits[index >> 3] >> (index & 7)) & 1; }

int PawnOf(int colour) { return LowestSquare(Board().Men[colour][Pawn]); }

// The win score of winner from white's point of view: positive when white wins.
int WinScore(WinTerms terms, int winner) {
  const int loser = 1 - winner;
  const int whiteKing = LowestSquare(WhiteKing()), blackKing = LowestSquare(BlackKing());
  const int winnerKing = winner == White ? whiteKing : blackKing;
  const int loserKing = winner == White ? blackKing : whiteKing;
  int score = WinBase;
  switch (terms) {
    case WinTerms::Pieces:
      score += -2 * Distance[whiteKing][blackKing] - CentreTable[loserKing];
      break;
    case WinTerms::RookKnight:
      score += -2 * Distance[whiteKing][blackKing] - CentreTable[loserKing] +
               5 * Distance[loserKing][LowestSquare(Board().Men[loser][Knight])];
      break;
    case WinTerms::PawnMinor:
      score += 2 * Distance[winnerKing][PawnOf(winner)] + 10 * RankNumberOf(winner, winnerKing);
      break;
    case WinTerms::PawnMajor:
      if (Board().Men[winner][Pawn]) {
        const int pawn = PawnOf(winner);
        score += 2 * Distance[winnerKing][pawn] + 10 * RankNumberOf(winner, pawn);
      } else {
        const int pawn = PawnOf(loser);
        score += 2 * Distance[winnerKing][pawn] - 10 * RankNumberOf(loser, pawn);
      }
      break;
    case WinTerms::PawnPawn: {
      // Both sides' terms, from white's side: the same expression whoever wins.
      const int whitePawn = PawnOf(White), blackPawn = PawnOf(Black);
      score += 2 * Distance[whiteKing][whitePawn] + 10 * RankNumberOf(White, whitePawn) -
               2 * Distance[blackKing][blackPawn] - 10 * RankNumberOf(Black, blackPawn);
      break;
    }
    case WinTerms::None:
      break;
  }
  return winner == White ? score : -score;
}

// The score of a distance byte read with the side named first of colour first; firstToMove
// when that side is to move.
int DistanceScore(int b, int first, bool firstToMove, int ply) {
  const int sign = first == White ? 1 : -1;
  if (IsTableDraw(b)) return 0;
  if (b == TableMated) return sign * (MateScore - ply);
  if (b >= 1 && b <= TableLongestMate)
    return sign * (Infinity - ply - 2 * b + (firstToMove ? 1 : 0));
  return NoTableResult;  // no legal position; other values mean nothing
}

// The byte at offset of a table file on disk; TableNoPosition when it cannot be read there.
int ReadRootByte(const char* name, int32_t offset) {
  char path[4096];
  if (!FindTableFile(name, path, sizeof path)) return NoRootResult;
  uint8_t byte = 0;
  return platform::ReadByteAt(path, offset, byte) ? byte : NoRootResult;
}

// Whether both distance files of the name exist.
bool DistanceFilesExist(const char* name) {
  char file[16], path[4096];
  for (const char* extension : {".FTW", ".FTB"}) {
    std::strcpy(file, name);
    std::strcat(file, extension);
    if (!FindTableFile(file, path, sizeof path)) return false;
  }
  return true;
}

}  // namespace

int ProbeEndgameTables(int side, int ply) {
  // 1. The material, matched exactly against the rows.
  if (PopCount(AllPieces()) > 4 || !WhiteKing() || !BlackKing()) return NoTableResult;
  const MaterialRecord records[2] = {SideRecord(White), SideRecord(Black)};
  const TableNameText material = TableName(records[White], records[Black]);
  const ProbeRow* row = nullptr;
  for (const ProbeRow& candidate : ProbeRows)
    if (std::strcmp(candidate.Material, material.Text) == 0) {
      row = &candidate;
      break;
    }
  if (!row) return NoTableResult;

  // 2. The table, loaded on first use; a split table's half by the pawn's file.
  int table = row->Table;
  if (row->Split) {
    const int file = FileOfSquare(LowestSquare(WhitePawns() | BlackPawns()));
    if (file >= 2 && file <= 5) table++;  // c to f: the "CD" half
  }
  if (!TableLoaded[table] && !LoadTableForProbe(table)) return NoTableResult;
  const bool pawnTable = HasPawnLetter(row->Material);
  const int32_t halfStart = table == row->Table ? 0 : PawnHalfSize;
  uint8_t* const* data = TableData[table];

  // 3. The index of the position in the table, and the answer it holds.
  switch (row->Kind) {
    case ProbeKind::Distance: {
      const int32_t index = IndexWithFirst(records, row->FirstSide, pawnTable);
      if (index == NoIndex) return NoTableResult;
      const bool firstToMove = side == row->FirstSide;
      return DistanceScore(data[firstToMove ? 0 : 1][index], row->FirstSide, firstToMove, ply);
    }
    case ProbeKind::OneWay: {
      const int32_t index = IndexWithFirst(records, row->FirstSide, pawnTable);
      if (index == NoIndex) return NoTableResult;
      assert(index >= halfStart && (!row->Split || index - halfStart < PawnHalfSize));
      const bool set = BitAt(data[side == row->FirstSide ? 0 : 1], index - halfStart);
      return set ? WinScore(row->Terms, row->FirstSide) : 0;
    }
    case ProbeKind::BothWays: {
      const int mover = side, other = 1 - side;
      const int32_t moverIndex = IndexWithFirst(records, mover, pawnTable);
      const int32_t otherIndex = IndexWithFirst(records, other, pawnTable);
      if (moverIndex == NoIndex || otherIndex == NoIndex) return NoTableResult;
      assert(moverIndex >= halfStart && otherIndex >= halfStart);
      // The table named with a side first: the table's own name in slots 0-1, else 2-3.
      const TableNameText moverName = TableName(records[mover], records[other]);
      const TableNameText otherName = TableName(records[other], records[mover]);
      const int moverSlot = std::strcmp(moverName.Text, row->Named) == 0 ? 0 : 2;
      const int otherSlot = std::strcmp(otherName.Text, row->Named) == 0 ? 0 : 2;
      if (BitAt(data[moverSlot], moverIndex - halfStart)) return WinScore(row->Terms, mover);
      if (BitAt(data[otherSlot + 1], otherIndex - halfStart)) return WinScore(row->Terms, other);
      return 0;
    }
  }
  return NoTableResult;
}

int RootProbe(int side) {
  if (PopCount(AllPieces()) > 4 || !WhiteKing() || !BlackKing()) return NoRootResult;
  const MaterialRecord records[2] = {SideRecord(White), SideRecord(Black)};
  const MaterialRecord& own = records[side];
  const MaterialRecord& opponent = records[1 - side];
  char file[16];

  // 1. The table named with the side to move first: its ".FTW" file tells a win.
  int c = NoRootResult;
  const TableNameText first = TableName(own, opponent);
  if (DistanceFilesExist(first.Text)) {
    const int32_t index = IndexWithFirst(records, side, HasPawnLetter(first.Text));
    if (index != NoIndex) {
      std::strcpy(file, first.Text);
      std::strcat(file, ".FTW");
      c = ReadRootByte(file, index);
      // Draws (and a first side that does not win) go on to the other table; values that
      // are no distance mean nothing.
      if (IsTableDraw(c)) c = 0;
      if (c > RootLongestLoss) c = NoRootResult;
      if (c != 0) return c;
    }
  }

  // 2. The table named with the other side first: its ".FTB" file tells a loss.
  const TableNameText second = TableName(opponent, own);
  if (DistanceFilesExist(second.Text)) {
    const int32_t index = IndexWithFirst(records, 1 - side, HasPawnLetter(second.Text));
    if (index != NoIndex) {
      std::strcpy(file, second.Text);
      std::strcat(file, ".FTB");
      const int b = ReadRootByte(file, index);
      if (IsTableDraw(b)) return 0;
      if ((b >= 1 && b <= RootLongestLoss) || b == TableMated) return -b;
    }
  }
  return c;
}

}  // namespace velmo
