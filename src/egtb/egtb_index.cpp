// The position index of the endgame tables: material records and table names, the eight
// board symmetries, and the index of positions with and without a pawn.
#include "core/bitboards.h"
#include "core/init.h"
#include "egtb/egtb.h"

namespace velmo {

namespace {

// Table order of the men after the king.
constexpr int RecordOrder[5] = {Queen, Rook, Bishop, Knight, Pawn};

// Rank 1 first, as squares are numbered.
constexpr int32_t TrianglePairs = 462;
constexpr int32_t KingPairs = 3612;
constexpr int32_t PawnSlotStride = KingPairs * 64;  // 231168

void Transform(MaterialRecord& record, int t) {
  for (int i = 0; i < record.Count && i < 3; i++)
    record.Square[i] = TransformSquare(record.Square[i], t);
}

bool HasPawn(const MaterialRecord& record) {
  for (int i = 1; i < record.Count && i < 3; i++)
    if (record.Type[i] == Pawn) return true;
  return false;
}

}  // namespace

const int8_t KingTransform[64] = {
    0, 0, 0, 0, 7, 7, 7, 6,  // rank 1
    1, 0, 0, 0, 7, 7, 6, 6,  // rank 2
    1, 1, 0, 0, 7, 6, 6, 6,  // rank 3
    1, 1, 1, 0, 6, 6, 6, 6,  // rank 4
    2, 2, 2, 2, 4, 5, 5, 5,  // rank 5
    2, 2, 2, 3, 4, 4, 5, 5,  // rank 6
    2, 2, 3, 3, 4, 4, 4, 5,  // rank 7
    2, 3, 3, 3, 4, 4, 4, 4,  // rank 8
};

MaterialRecord SideRecord(int side) {
  MaterialRecord record;
  record.Type[0] = King;
  record.Square[0] = LowestSquare(Board().Men[side][King]);
  record.Count = 1;
  for (int type : RecordOrder)
    for (Bitboard b = Board().Men[side][type]; b; b = PopLowest(b)) {
      if (record.Count < 3) {
        record.Type[record.Count] = type;
        record.Square[record.Count] = LowestSquare(b);
      }
      record.Count++;  // counts past three so that the index functions refuse such material
    }
  return record;
}

TableNameText TableName(const MaterialRecord& first, const MaterialRecord& other) {
  TableNameText name;
  int n = 0;
  for (const MaterialRecord* record : {&first, &other})
    for (int i = 0; i < record->Count && i < 3; i++) name.Text[n++] = PieceLetters[record->Type[i]];
  return name;
}

int TransformSquare(int s, int t) {
  const int f = s & 7, r = s >> 3;
  int toFile = f, toRank = r;
  switch (t) {
    case 1:
      toFile = r, toRank = f;
      break;
    case 2:
      toFile = 7 - r, toRank = f;
      break;
    case 3:
      toRank = 7 - r;
      break;
    case 4:
      toFile = 7 - f, toRank = 7 - r;
      break;
    case 5:
      toFile = 7 - r, toRank = 7 - f;
      break;
    case 6:
      toFile = r, toRank = 7 - f;
      break;
    case 7:
      toFile = 7 - f;
      break;
    default:
      break;
  }
  return 8 * toRank + toFile;
}

int PawnSlot(int s) {
  const int f = s & 7, r = s >> 3;
  if (r == 0 || r == 7) return -1;
  if (f > 3) return -2;
  return 6 * f + r - 1;
}

int32_t PieceTableIndex(MaterialRecord first, MaterialRecord other) {
  const int men = first.Count + other.Count;
  if (first.Count < 2 || first.Count > 3 || other.Count > 2 || men < 3 || men > 4) return NoIndex;
  if (HasPawn(first) || HasPawn(other)) return NoIndex;

  // 1. Bring the first king into the triangle; on the diagonal, keep the other king on or
  // below it.
  const int t = KingTransform[first.Square[0]];
  Transform(first, t);
  Transform(other, t);
  const int king = first.Square[0], otherKing = other.Square[0];
  if (FileOf[king] == RankOf[king] && RankOf[otherKing] > FileOf[otherKing]) {
    Transform(first, 1);
    Transform(other, 1);
  }

  // 2. The king pair.
  const int32_t pair = KingPairIndexSym[TriangleIndex[first.Square[0]]][other.Square[0]];
  if (pair == MissingIndex) return NoIndex;
  const int32_t p = pair - 1;

  // 3. The other men.
  if (men == 3) return other.Count == 1 ? 64 * p + first.Square[1] : NoIndex;
  if (first.Count == 2) return 4096 * p + 64 * first.Square[1] + other.Square[1];
  return other.Count == 1 ? 4096 * p + 64 * first.Square[1] + first.Square[2] : NoIndex;
}

int32_t PawnTableIndex(MaterialRecord first, MaterialRecord other, bool flip) {
  const int men = first.Count + other.Count;
  if (first.Count < 1 || first.Count > 2 || other.Count < 1 || other.Count > 2 || men < 3)
    return NoIndex;

  // 1. The side named first plays up the board.
  if (flip) {
    Transform(first, 3);
    Transform(other, 3);
  }

  // 2. The pawn that orders the table: the first side's when it has king and pawn.
  const bool firstHasPawn = first.Count == 2 && first.Type[1] == Pawn;
  const bool otherHasPawn = other.Count == 2 && other.Type[1] == Pawn;
  int pawn;
  if (firstHasPawn)
    pawn = first.Square[1];
  else if (otherHasPawn)
    pawn = other.Square[1];
  else
    return NoIndex;
  int q = PawnSlot(pawn);
  if (q == -1) return NoIndex;
  if (q == -2) {
    Transform(first, 7);
    Transform(other, 7);
    q = PawnSlot(firstHasPawn ? first.Square[1] : other.Square[1]);
    if (q < 0) return NoIndex;
  }

  // 3. The king pair, without symmetry.
  const int32_t pair = KingPairIndex[first.Square[0]][other.Square[0]];
  if (pair == MissingIndex) return NoIndex;
  const int32_t k = pair - 1;

  // 4. The layout by material.
  if (firstHasPawn && other.Count == 1) return k + KingPairs * q;
  if (firstHasPawn) return 64 * k + other.Square[1] + PawnSlotStride * q;
  if (first.Count == 2) return 64 * k + first.Square[1] + PawnSlotStride * q;
  return NoIndex;
}

static_assert(TrianglePairs * 4096 == 1892352 && PawnSlotStride * 24 == 5548032);

}  // namespace velmo
