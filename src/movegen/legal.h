// The legal moves of a position, one at a time: the capture generator's row, then the quiet
// moves', each made on the board (MakeMove tells legality) and taken back.
#pragma once

#include "core/bitboards.h"
#include "core/make.h"
#include "movegen/captures.h"
#include "movegen/genmoves.h"

namespace velmo {

// Calls visit(move) for every legal move of side at ply while the move is made, so the board
// and record ply + 1 show the position after it (visit may generate and make moves deeper).
// Uses the ply's capture and quiet rows.
template <class Visit>
void ForEachLegalMove(int side, int ply, Visit&& visit) {
  GenerateCaptures(side, ply);
  GenerateQuiets(side, ply);
  for (const int32_t* row : {CaptureList()[ply], QuietList()[ply]}) {
    for (int i = 1; i <= row[0]; i++) {
      const Move move = Move(row[i]);
      if (MakeMove(side, move, ply)) visit(move);
      UnmakeMove(side, move);
    }
  }
}

}  // namespace velmo
