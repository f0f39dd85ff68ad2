// The precomputed tables: square masks, rotated masks, the mailbox, attack and line tables,
// distances, the centre table, fixed evaluation masks, pawn-structure masks and the
// endgame-table index tables. Filled once at start-up by the three Init steps (the centre table
// is fixed at compile time), read-only afterwards.
#pragma once

#include <array>
#include <cstdint>

#include "core/params.h"

namespace velmo {

constexpr int32_t MissingIndex = 1000000000;

// Step 1: square masks and rotated masks.
extern Bitboard SquareMask[64];
extern Bitboard SquareClear[64];
extern Bitboard RotMaskFiles[64], RotClearFiles[64];
extern Bitboard RotMaskA1H8[64], RotClearA1H8[64];
extern Bitboard RotMaskA8H1[64], RotClearA8H1[64];

// Step 2: coordinates and the mailbox.
struct MailboxEntry {
  int32_t onBoard;
  int32_t square;
};
constexpr int MailboxLow = -10;
constexpr int MailboxHigh = 109;
extern MailboxEntry MailboxTable[MailboxHigh - MailboxLow + 1];
inline const MailboxEntry& Mailbox(int m) { return MailboxTable[m - MailboxLow]; }
extern int32_t MailboxIndex[64];
extern int32_t MailboxSquare[89];

extern int32_t FileOf[64], RankOf[64], FileNumber[64], RankNumber[64];
extern Bitboard FileMask[8], RankMask[8];
extern Bitboard NotFileA, NotFileH;

// Step 2: lines and attacks.
extern Bitboard RookLines[64], BishopLines[64];
extern Bitboard KingAttacks[64], KnightAttacks[64];
extern Bitboard PawnAttacksWhite[64], PawnAttacksBlack[64];
extern Bitboard RayN[64], RayS[64], RayE[64], RayW[64];
extern Bitboard RayNE[64], RayNW[64], RaySE[64], RaySW[64];

alignas(64) extern Bitboard RankAttacks[64][256];
alignas(64) extern Bitboard FileAttacks[64][256];
alignas(64) extern Bitboard DiagA1H8Attacks[64][256];
alignas(64) extern Bitboard DiagA8H1Attacks[64][256];
extern int32_t DiagShiftA1H8[64], DiagShiftA8H1[64];
extern int32_t DiagMaskA1H8[64], DiagMaskA8H1[64];

alignas(64) extern Bitboard Between[64][64];
extern int32_t Direction[64][64];
extern int32_t Distance[64][64];

// How central each square is: five for each step its file and its rank stand in from the
// edge, 0 in the corners, 30 on the four centre squares. Fixed, not built by a step: the
// evaluation and the endgame-table probe drive a losing king away from the centre with it.
inline constexpr std::array<int32_t, 64> CentreTable = [] {
  std::array<int32_t, 64> table{};
  for (int s = 0; s < 64; s++) {
    const int file = s & 7, rank = s >> 3;
    table[s] = 5 * ((file < 4 ? file : 7 - file) + (rank < 4 ? rank : 7 - rank));
  }
  return table;
}();

extern Bitboard LightSquares, DarkSquares;

// Step 2: fixed evaluation masks.
extern Bitboard WhiteHalf, PawnStartRanks, QueensideFiles, KingsideFiles;
extern Bitboard MaskA1B1, MaskG1H1, MaskA8B8, MaskG8H8;
extern Bitboard MaskA2B2A3, MaskG2H2H3, MaskA6A7B7, MaskH6G7H7;
extern Bitboard MaskA2C2B3, MaskF2H2G3, MaskB6A7C7, MaskG6F7H7;
extern Bitboard MaskA7H7B8G8, MaskB1G1A2H2;
extern Bitboard RookTrapWhite[8], RookTrapBlack[8];

// Step 2: endgame-table index tables.
extern Bitboard LowerTriangle;
extern int32_t TriangleIndex[64];
extern int32_t KingPairIndex[64][64];
extern int32_t KingPairIndexSym[10][64];

// Step 3: pawn-structure masks.
extern Bitboard FileAbove[64], FileBelow[64], AdjacentFiles[64];
extern Bitboard AdjacentAbove[64], AdjacentBelow[64];
extern Bitboard PassedMaskWhite[64], PassedMaskBlack[64];

// The three construction steps, run in this order at start-up.
void InitMasks();
void InitTables();
void InitPawnMasks();

// What every program of the engine runs before it touches a board: the three steps in their
// order, then the position keys from the random generator seeded with keySeed (the engine
// seeds from the clock, tests and tools with a fixed number so that runs repeat).
void InitEngineTables(uint64_t keySeed);

// The bit of square s in each rotated occupancy board.
int RotatedFilesIndex(int s);
int RotatedA1H8Index(int s);
int RotatedA8H1Index(int s);

}  // namespace velmo
