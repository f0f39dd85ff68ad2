// Iterative deepening with aspiration windows and time control, and the progress line.
#pragma once

#include "core/bitboards.h"

namespace velmo {

// The last completed iteration scored exactly a mate in one.
extern bool MateFlag;

// The most of the clock that one move's allotment may come to: the last move of a time
// control keeps 30 % of it.
constexpr double LastMoveShare = 0.7;

// The allotment after a fail low: a third more, but with a clock never past LastMoveShare of
// it (nor below the allotment as it is).
int RaisedAllotment();

// Searches the game position and returns the move to play, or 0 when there is no legal
// move (the root search has then written the result line).
Move Think();

// Writes one progress line; bound is "l" after a fail low, "h" after a fail high, "e" for
// an exact score.
void PrintInfo(int depth, int score, const char* bound);

}  // namespace velmo
