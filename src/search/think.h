// Iterative deepening with aspiration windows and time control, and the progress line.
#pragma once

#include "core/bitboards.h"

namespace velmo {

// The last completed iteration scored exactly a mate in one.
extern thread_local constinit bool MateFlag;

// The search proved the mate UCI "go mate" asked for (and ended on it).
extern thread_local constinit bool MateProved;

// The deepest iteration the search under way (or the last one) has completed, 0 before its
// first.
extern thread_local constinit int DepthDone;

// The most of the clock that one move's allotment may come to: the last move of a time
// control keeps 30 % of it.
constexpr double LastMoveShare = 0.7;

// The allotment after a fail low: a third more, but with a clock never past LastMoveShare of
// it (nor below the allotment as it is).
int RaisedAllotment();

// A search carried on over several calls of Think, for a caller that must return between
// them (a page's worker that hears its lines only then): each call, a slice, goes on with the
// iterative deepening where the last one left it, from the iteration after the deepest one
// done, in the window of its score and with the history credits kept; what the slices before
// left unfinished is found in the transposition table. The clock and the node count go on
// from the first slice.
struct SearchSlices {
  bool On = false;
  double Start = 0;    // when the first slice began (days)
  uint64_t Nodes = 0;  // the nodes of the slices so far
  int Depth = 0;       // the deepest iteration done (0: none yet)
  Move Best = 0;       // its move, score, and the mate scores in a row up to it
  int Score = 0;
  int MateCount = 0;
};
extern thread_local constinit SearchSlices Slices;

// Searches the game position and returns the move to play, or 0 when there is no legal
// move (the root search has then written the result line).
Move Think();

// A line of a MultiPV search: its score and its principal variation.
struct RootLine {
  int Score = 0;
  int Length = 0;
  Move Pv[PlyCount] = {};
};

// The lines the last MultiPV search of this thread ended with (none after a one-line search,
// or when it stopped before its first depth was done): their count, and the lines from
// lines[1] on. A search stopped within a depth leaves the lines that depth finished and the
// depth before's for the rest.
int LastRootLines(const RootLine*& lines);

// A helper thread's search of the root list from QuietList[1] for side, until it is told to
// stop: iterative deepening from deeper depths as the helper's offset (0 or 1) says, no line
// printed and no time kept.
void HelperThink(int side, int offset);

// Writes one progress line of the principal variation; bound is "l" after a fail low, "h"
// after a fail high, "e" for an exact score.
void PrintInfo(int depth, int score, const char* bound);

// The UCI line that says how a long search goes, about once a second: its nodes, their rate,
// how full the table is and the time.
void PrintProgress();

// The same for a line of length moves; multipv above 0 numbers it among the lines of a
// MultiPV search.
void PrintLine(int depth, int score, const char* bound, const Move* pv, int length, int multipv);

}  // namespace velmo
