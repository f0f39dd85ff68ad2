// History and killer tables, and the test that a move from a table is pseudo-legal here.
#pragma once

#include <cstdint>

#include "core/bitboards.h"

namespace velmo {

// [side][move & 0x3fff]: credit of quiet moves that caused cut-offs in this search.
extern thread_local constinit int32_t HistoryTable[2][16384];
// Changes whenever HistoryTable does, so that an order taken from the credits is known to
// be current while it stays the same.
extern thread_local constinit uint32_t HistoryStamp;
// [ply][0] the most recent killer, [ply][1] the one before; the two always differ.
extern thread_local constinit Move KillerTable[PlyCount][2];

// Credits a quiet move that cut off at ply with depth * depth and makes it killer 1. A credit
// grown past 2^30 halves them all.
void UpdateHistory(int side, Move move, int ply, int depth);

// Empties the history, the killers and every ply's hash move.
void ClearHistory();

// Whether move is pseudo-legal for side in the current position (the king may be left in
// check: MakeMove decides that). Guards every move taken from a table or the book.
bool IsMoveValid(int side, Move move, int ply);

}  // namespace velmo
