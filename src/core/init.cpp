// Builds the precomputed tables in three steps; see init.h for what each table holds.
#include "core/init.h"

#include <cstdlib>

#include "core/bitboards.h"
#include "core/hash.h"

namespace velmo {

// Computes the geometry of the board once, so that later code looks up attacks, lines, distances
// and masks by square. Rays and single steps are found on a bordered mailbox, while sliding
// attacks are listed for each square and each occupancy of its line, in the bit order of the
// rotated boards. The steps build on each other: the pawn masks read the file masks, rank masks
// and pawn attacks of the step before. InitEngineTables runs them in order and then draws the
// position keys.
Bitboard SquareMask[64], SquareClear[64];
Bitboard RotMaskFiles[64], RotClearFiles[64];
Bitboard RotMaskA1H8[64], RotClearA1H8[64];
Bitboard RotMaskA8H1[64], RotClearA8H1[64];

// The bounds are the furthest a knight step reaches: a1 has index 11 and 11 - 21 = -10, h8 has 88
// and 88 + 21 = 109. A longer single step would need a larger table.
MailboxEntry MailboxTable[MailboxHigh - MailboxLow + 1];
int32_t MailboxIndex[64];
int32_t MailboxSquare[89];

int32_t FileOf[64], RankOf[64], FileNumber[64], RankNumber[64];
Bitboard FileMask[8], RankMask[8];
Bitboard NotFileA, NotFileH;

Bitboard RookLines[64], BishopLines[64];
Bitboard KingAttacks[64], KnightAttacks[64];
Bitboard PawnAttacksWhite[64], PawnAttacksBlack[64];
Bitboard RayN[64], RayS[64], RayE[64], RayW[64];
Bitboard RayNE[64], RayNW[64], RaySE[64], RaySW[64];

alignas(64) Bitboard RankAttacks[64][256];
alignas(64) Bitboard FileAttacks[64][256];
alignas(64) Bitboard DiagA1H8Attacks[64][256];
alignas(64) Bitboard DiagA8H1Attacks[64][256];
int32_t DiagShiftA1H8[64], DiagShiftA8H1[64];
int32_t DiagMaskA1H8[64], DiagMaskA8H1[64];

alignas(64) Bitboard Between[64][64];
int32_t Direction[64][64];
int32_t Distance[64][64];

Bitboard LightSquares, DarkSquares;

Bitboard WhiteHalf, PawnStartRanks, QueensideFiles, KingsideFiles;
Bitboard MaskA1B1, MaskG1H1, MaskA8B8, MaskG8H8;
Bitboard MaskA2B2A3, MaskG2H2H3, MaskA6A7B7, MaskH6G7H7;
Bitboard MaskA2C2B3, MaskF2H2G3, MaskB6A7C7, MaskG6F7H7;
Bitboard MaskA7H7B8G8, MaskB1G1A2H2;
Bitboard RookTrapWhite[8], RookTrapBlack[8];

Bitboard LowerTriangle;
int32_t TriangleIndex[64];
int32_t KingPairIndex[64][64];
int32_t KingPairIndexSym[10][64];

Bitboard FileAbove[64], FileBelow[64], AdjacentFiles[64];
Bitboard AdjacentAbove[64], AdjacentBelow[64];
Bitboard PassedMaskWhite[64], PassedMaskBlack[64];

namespace {

Bitboard Bit(int s) { return Bitboard(1) << s; }

// A board from a list of square names such as "a1 b1 a2".
Bitboard Squares(const char* names) {
  Bitboard b = 0;
  // A recognised name uses up two characters, one here and one at the end of the body; other
  // characters, such as the blanks, are skipped singly.
  for (const char* p = names; p[0] && p[1]; p++) {
    if (p[0] < 'a' || p[0] > 'h' || p[1] < '1' || p[1] > '8') continue;
    b |= Bit((p[1] - '1') * 8 + (p[0] - 'a'));
    p++;
  }
  return b;
}

// Diagonals are numbered for the rotated layouts: a1-h8 parallels by rank - file (7 .. -7,
// the a8 corner first), a8-h1 parallels by rank + file (14 .. 0, the h8 corner first).
// Within a diagonal the squares follow in increasing file order.
int DiagonalA1H8Start(int s) {  // first bit of the diagonal of s
  // Adds up the lengths of the diagonals numbered before this one. For a1, d = 0 and the lengths 1
  // to 7 sum to 28, so the long diagonal fills bits 28 to 35.
  const int d = RankOfSquare(s) - FileOfSquare(s);
  int start = 0;
  for (int k = 7; k > d; k--) start += 8 - std::abs(k);
  return start;
}
int DiagonalA8H1Start(int s) {
  const int d = RankOfSquare(s) + FileOfSquare(s);
  int start = 0;
  for (int k = 14; k > d; k--) start += 8 - std::abs(k - 7);
  return start;
}
int DiagonalLowestFile(int rankMinusFileOrSum, bool a1h8) {
  // A diagonal below the long one starts on the first rank: b1-h7 has rank - file = -1 and lowest
  // file 1. An a8-h1 parallel with sum 9 starts on the last rank at file 2, c8.
  if (a1h8) return rankMinusFileOrSum > 0 ? 0 : -rankMinusFileOrSum;
  return rankMinusFileOrSum > 7 ? rankMinusFileOrSum - 7 : 0;
}

// Walks one line (its squares in bit order) from position i both ways for occupancy p.
Bitboard LineAttacks(const int* line, int length, int i, int p) {
  // The first occupied square each way is included, whichever side stands there, so callers must
  // remove their own men. Bit i of p is never tested. With length 8, i = 3 and bits 1, 3 and 6
  // set, the result is entries 1, 2, 4, 5 and 6 of the line.
  Bitboard attacks = 0;
  for (int k = i + 1; k < length; k++) {
    attacks |= Bit(line[k]);
    if (p & (1 << k)) break;
  }
  for (int k = i - 1; k >= 0; k--) {
    attacks |= Bit(line[k]);
    if (p & (1 << k)) break;
  }
  return attacks;
}

Bitboard Walk(int m, int step) {
  Bitboard b = 0;
  // The start square is left out, and the empty border ends the loop, so the mailbox must be
  // filled before the first walk.
  for (int t = m + step; Mailbox(t).onBoard; t += step) b |= Bit(Mailbox(t).square);
  return b;
}

}  // namespace

// Turns each file into one byte with the first rank lowest: e4, file 4 and rank 3, becomes bit 35.
int RotatedFilesIndex(int s) { return FileOfSquare(s) * 8 + RankOfSquare(s); }
int RotatedA1H8Index(int s) {
  const int d = RankOfSquare(s) - FileOfSquare(s);
  return DiagonalA1H8Start(s) + FileOfSquare(s) - DiagonalLowestFile(d, true);
}
int RotatedA8H1Index(int s) {
  const int d = RankOfSquare(s) + FileOfSquare(s);
  return DiagonalA8H1Start(s) + FileOfSquare(s) - DiagonalLowestFile(d, false);
}

// Works from FileOfSquare and RankOfSquare through the index functions, because FileOf and RankOf
// are not filled until InitTables.
void InitMasks() {
  for (int s = 0; s < 64; s++) {
    SquareMask[s] = Bit(s);
    SquareClear[s] = ~Bit(s);
    RotMaskFiles[s] = Bit(RotatedFilesIndex(s));
    RotClearFiles[s] = ~RotMaskFiles[s];
    RotMaskA1H8[s] = Bit(RotatedA1H8Index(s));
    RotClearA1H8[s] = ~RotMaskA1H8[s];
    RotMaskA8H1[s] = Bit(RotatedA8H1Index(s));
    RotClearA8H1[s] = ~RotMaskA8H1[s];
  }
}

// The order of the parts matters: the walks need the mailbox, Between needs the rays, and the king
// pairs need Distance, TriangleIndex and LowerTriangle.
void InitTables() {
  // 1. The mailbox and coordinates.
  for (auto& entry : MailboxTable) entry = {0, 0};
  for (int f = 0; f < 8; f++) {
    for (int r = 0; r < 8; r++) {
      // One rank up is +1 and one file to the right is +10; e4 gets m = 54 and s = 28. Last digits
      // 0 and 9 are border, so even a two-rank knight step that runs over into the neighbouring
      // file's numbers lands off the board.
      const int m = 10 * (f + 1) + r + 1, s = 8 * r + f;
      MailboxTable[m - MailboxLow] = {1, s};
      MailboxSquare[m] = s;
      MailboxIndex[s] = m;
    }
  }
  for (int s = 0; s < 64; s++) {
    FileOf[s] = FileOfSquare(s);
    RankOf[s] = RankOfSquare(s);
    FileNumber[s] = FileOf[s] + 1;
    RankNumber[s] = RankOf[s] + 1;
  }

  // 2. Files, ranks and rook lines.
  for (int i = 0; i < 8; i++) {
    FileMask[i] = RankMask[i] = 0;
    for (int j = 0; j < 8; j++) {
      FileMask[i] |= Bit(8 * j + i);
      RankMask[i] |= Bit(8 * i + j);
    }
  }
  NotFileA = ~FileMask[0];
  NotFileH = ~FileMask[7];
  // Contains s itself, unlike BishopLines, whose walks leave the start square out.
  for (int s = 0; s < 64; s++) RookLines[s] = FileMask[FileOf[s]] | RankMask[RankOf[s]];

  // 3. Bishop lines.
  for (int s = 0; s < 64; s++) {
    const int m = MailboxIndex[s];
    BishopLines[s] = Walk(m, 9) | Walk(m, -9) | Walk(m, 11) | Walk(m, -11);
  }

  // 4. Sliding attacks: each line's squares listed in the order of its rotated bits.
  for (int s = 0; s < 64; s++) {
    int line[8], length, at = 0;
    const int f = FileOf[s], r = RankOf[s];

    for (int k = 0; k < 8; k++) line[k] = 8 * r + k;
    for (int p = 0; p < 256; p++) RankAttacks[s][p] = LineAttacks(line, 8, f, p);

    for (int k = 0; k < 8; k++) line[k] = 8 * k + f;
    for (int p = 0; p < 256; p++) FileAttacks[s][p] = LineAttacks(line, 8, r, p);

    length = 0;
    for (int ff = 0; ff < 8; ff++) {
      const int rr = ff + (r - f);
      if (rr < 0 || rr > 7) continue;
      if (ff == f) at = length;
      line[length++] = 8 * rr + ff;
    }
    // Shifting the rotated board right by this and masking gives the occupancy p that indexes the
    // attack table. For b1 the line is b1 to h7: shift 36, length 7, mask 127.
    DiagShiftA1H8[s] = RotatedA1H8Index(line[0]);
    DiagMaskA1H8[s] = (1 << length) - 1;
    // Entries are filled for all 256 values of p, though a short diagonal's mask yields fewer;
    // bits beyond the length have no effect.
    for (int p = 0; p < 256; p++) DiagA1H8Attacks[s][p] = LineAttacks(line, length, at, p);

    length = 0;
    for (int ff = 0; ff < 8; ff++) {
      const int rr = (r + f) - ff;
      if (rr < 0 || rr > 7) continue;
      if (ff == f) at = length;
      line[length++] = 8 * rr + ff;
    }
    DiagShiftA8H1[s] = RotatedA8H1Index(line[0]);
    DiagMaskA8H1[s] = (1 << length) - 1;
    for (int p = 0; p < 256; p++) DiagA8H1Attacks[s][p] = LineAttacks(line, length, at, p);
  }

  // 5. King, knight and pawn attacks; rays.
  static const int kingSteps[8] = {1, -1, 10, -10, 9, -9, 11, -11};
  static const int knightSteps[8] = {21, -19, 12, -8, 8, -21, -12, 19};
  for (int s = 0; s < 64; s++) {
    const int m = MailboxIndex[s];
    KingAttacks[s] = KnightAttacks[s] = PawnAttacksWhite[s] = PawnAttacksBlack[s] = 0;
    for (int k = 0; k < 8; k++) {
      if (Mailbox(m + kingSteps[k]).onBoard)
        KingAttacks[s] |= Bit(Mailbox(m + kingSteps[k]).square);
      if (Mailbox(m + knightSteps[k]).onBoard)
        KnightAttacks[s] |= Bit(Mailbox(m + knightSteps[k]).square);
    }
    // White pawns attack one rank up: -9 is a file left, 11 a file right. Black's steps below are
    // the negatives.
    for (int step : {-9, 11})
      if (Mailbox(m + step).onBoard) PawnAttacksWhite[s] |= Bit(Mailbox(m + step).square);
    for (int step : {9, -11})
      if (Mailbox(m + step).onBoard) PawnAttacksBlack[s] |= Bit(Mailbox(m + step).square);
    RayW[s] = Walk(m, -10);
    RayE[s] = Walk(m, 10);
    RayN[s] = Walk(m, 1);
    RayS[s] = Walk(m, -1);
    RayNW[s] = Walk(m, -9);
    RayNE[s] = Walk(m, 11);
    RaySW[s] = Walk(m, -11);
    RaySE[s] = Walk(m, 9);
  }

  // 6. Between and Direction: the first ray of a that holds b, against b's opposite ray.
  for (int a = 0; a < 64; a++) {
    // The three lists must stay in the same order, since k picks the ray, its reverse and its
    // mailbox step together.
    const Bitboard* rays[8] = {RayW, RayE, RayN, RayS, RayNW, RayNE, RaySW, RaySE};
    const Bitboard* opposite[8] = {RayE, RayW, RayS, RayN, RaySE, RaySW, RayNE, RayNW};
    static const int steps[8] = {-10, 10, 1, -1, -9, 11, -11, 9};
    for (int b = 0; b < 64; b++) {
      Between[a][b] = 0;
      Direction[a][b] = 0;
      for (int k = 0; k < 8; k++) {
        if (rays[k][a] & Bit(b)) {
          // Both ends are left out, as no ray holds its own start: a1 and a4 give a2 and a3, with
          // direction 1. Neighbouring squares have an empty Between but a nonzero Direction; only
          // a zero Direction means that no line joins the two.
          Between[a][b] = rays[k][a] & opposite[k][b];
          Direction[a][b] = steps[k];
          break;
        }
      }
    }
  }

  // 7. Fixed evaluation masks.
  WhiteHalf = 0x00000000FFFFFFFFull;
  PawnStartRanks = RankMask[1] | RankMask[6];
  QueensideFiles = FileMask[0] | FileMask[1] | FileMask[2];
  KingsideFiles = FileMask[5] | FileMask[6] | FileMask[7];
  MaskA1B1 = Squares("a1 b1");
  MaskG1H1 = Squares("g1 h1");
  MaskA8B8 = Squares("a8 b8");
  MaskG8H8 = Squares("g8 h8");
  MaskA2B2A3 = Squares("a2 b2 a3");
  MaskG2H2H3 = Squares("g2 h2 h3");
  MaskA6A7B7 = Squares("a6 a7 b7");
  MaskH6G7H7 = Squares("h6 g7 h7");
  MaskA2C2B3 = Squares("a2 c2 b3");
  MaskF2H2G3 = Squares("f2 h2 g3");
  MaskB6A7C7 = Squares("b6 a7 c7");
  MaskG6F7H7 = Squares("g6 f7 h7");
  MaskA7H7B8G8 = Squares("a7 h7 b8 g8");
  MaskB1G1A2H2 = Squares("b1 g1 a2 h2");
  static const char* trapWhite[8] = {
      "",      "a1 a2 b2", "a1 b1 a2 b2", "a1 b1 c1 a2 b2", "f1 g1 h1 f2 g2 h2", "g1 h1 g2 h2",
      "h1 h2", ""};
  static const char* trapBlack[8] = {
      "",      "a7 b7 a8", "a7 b7 a8 b8", "a7 b7 a8 b8 c8", "f7 g7 h7 f8 g8 h8", "g7 h7 g8 h8",
      "h7 h8", ""};
  for (int f = 0; f < 8; f++) {
    RookTrapWhite[f] = Squares(trapWhite[f]);
    RookTrapBlack[f] = Squares(trapBlack[f]);
  }

  // 8. King distance.
  for (int a = 0; a < 64; a++)
    for (int b = 0; b < 64; b++) {
      const int files = std::abs(FileOf[a] - FileOf[b]), ranks = std::abs(RankOf[a] - RankOf[b]);
      // The larger difference counts because a king's diagonal step covers a file and a rank at
      // once: a1 to c6 is 5.
      Distance[a][b] = files > ranks ? files : ranks;
    }

  // 9. Square colours.
  LightSquares = DarkSquares = 0;
  // a1 has an even sum and is dark.
  for (int s = 0; s < 64; s++) ((FileOf[s] + RankOf[s]) & 1 ? LightSquares : DarkSquares) |= Bit(s);

  // 10. Endgame-table index tables.
  LowerTriangle = 0;
  for (int s = 0; s < 64; s++)
    if (FileOf[s] >= RankOf[s]) LowerTriangle |= Bit(s);
  static const char* triangle[10] = {"a1", "b1", "c1", "d1", "b2", "c2", "d2", "c3", "d3", "d4"};
  // Only the ten squares of the a1-d1-d4 triangle get an index; the rest keep MissingIndex, which
  // the pair loop below tests.
  for (int s = 0; s < 64; s++) TriangleIndex[s] = MissingIndex;
  for (int i = 0; i < 10; i++) TriangleIndex[SquareFromName(triangle[i])] = i;
  for (auto& row : KingPairIndexSym)
    for (auto& entry : row) entry = MissingIndex;
  int pairs = 0, symmetricPairs = 0;
  for (int a = 0; a < 64; a++) {
    for (int b = 0; b < 64; b++) {
      KingPairIndex[a][b] = MissingIndex;
      if (a == b || Distance[a][b] <= 1) continue;
      // Counted before storing, so indices start at 1. Equal and adjacent king squares get none,
      // which leaves 3612 pairs. The numbers follow the loop order, so swapping the loops would
      // renumber them.
      KingPairIndex[a][b] = ++pairs;
      if (TriangleIndex[a] == MissingIndex) continue;
      // With the first king on the long diagonal, mirroring across it leaves that king in place,
      // so only one of two mirrored squares for the other king is numbered: with a1, c1 gets an
      // index and a3 does not. This gives 462 pairs.
      if (FileOf[a] != RankOf[a] || (LowerTriangle & Bit(b)))
        KingPairIndexSym[TriangleIndex[a]][b] = ++symmetricPairs;
    }
  }
}

void InitPawnMasks() {
  for (int s = 0; s < 64; s++) {
    const int f = FileOf[s], r = RankOf[s];
    Bitboard above = 0, below = 0;
    for (int rr = r + 1; rr < 8; rr++) above |= RankMask[rr];
    for (int rr = r - 1; rr >= 0; rr--) below |= RankMask[rr];
    Bitboard adjacent = 0;
    if (f > 0) adjacent |= FileMask[f - 1];
    if (f < 7) adjacent |= FileMask[f + 1];
    FileAbove[s] = FileMask[f] & above;
    FileBelow[s] = FileMask[f] & below;
    AdjacentFiles[s] = adjacent;
    // On the first rank the whole adjacent files are taken, that rank included; AdjacentBelow does
    // the same on the last rank.
    AdjacentAbove[s] = r == 0 ? adjacent : adjacent & above;
    AdjacentBelow[s] = r == 7 ? adjacent : adjacent & below;
    // Uses adjacent & above directly to stay clear of that first-rank case. The squares the pawn
    // attacks are taken out: for e4 the mask is e5 to e8, d6 to d8 and f6 to f8, without d5 and
    // f5.
    PassedMaskWhite[s] = (FileAbove[s] | (adjacent & above)) & ~PawnAttacksWhite[s];
    PassedMaskBlack[s] = (FileBelow[s] | (adjacent & below)) & ~PawnAttacksBlack[s];
  }
}

void InitEngineTables(uint64_t keySeed) {
  InitMasks();
  InitTables();
  InitPawnMasks();
  // Must come before InitKeys, whose draws depend on the generator's state.
  SeedRandom(keySeed);
  InitKeys();
}

}  // namespace velmo
