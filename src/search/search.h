// The main search below the root, the root search, the search's shared counters and flags,
// the principal variation, the clock poll and the draw tests.
#pragma once

#include <cstdint>

#include "core/bitboards.h"

namespace velmo {

// Shared search state.
extern thread_local constinit uint64_t
    NodeCount;  // nodes of the current search (main search and quiescence)
extern thread_local constinit uint64_t
    TbHits;  // endgame-table probes that answered, plus root probes
extern thread_local constinit int64_t NodeCountdown;  // nodes left until the next clock poll
extern int64_t NodeInterval;  // nodes between clock polls, chosen with the time allotment
extern thread_local constinit int64_t
    PollInterval;  // the countdown's reset value: fewer while input is listened to
extern thread_local constinit bool
    StopFlag;  // the search must end: time or nodes used up, or told to stop
extern thread_local constinit double SearchStart;  // when the current search began (days)
extern thread_local constinit double
    LimitStart;  // when its time limit began (a ponder hit moves it on)
extern thread_local constinit double
    LastPollTime;  // when the clock was last read by the search (days)
extern thread_local constinit int RootMoveNumber;  // the root move being searched, counting from 1

// This thread is a helper of the main search (it prints nothing and stops with the main one).
extern thread_local constinit bool HelperThread;

// The nodes of the current search on every thread.
uint64_t SearchNodes();

// Called at every clock poll while the front end may send lines during the search (null
// otherwise); it may answer at once, set StopFlag, or keep lines for after the search.
using Listener = void (*)();
extern thread_local constinit Listener SearchListener;

// Nodes between polls while a listener is set, so that a line is answered within a few
// milliseconds at any node rate.
constexpr int64_t ListeningPollNodes = 2048;
extern thread_local constinit int IterationDepth;  // depth of the current iteration
extern thread_local constinit int
    SelDepth;  // the deepest ply the current iteration has reached (1: the root)
extern thread_local constinit bool TbRootWin;  // a root move is a table win: no further iteration

// Row p holds the principal variation from ply p on; PvLast[p] is the last ply it covers.
extern thread_local constinit Move PvTable[PlyCount][PlyCount + 2];
extern thread_local constinit int PvLast[PlyCount];

// Iterations from this depth on report every new best root move, and the fail lows and
// highs, with a progress line.
constexpr int ReportedFromDepth = 5;

// Beyond this magnitude a score is a mate the search has found: the windows open fully and
// two such iterations in a row end the search.
constexpr int MateFoundBound = 32200;

// Alpha-beta search of the node at ply (2..50) with side to move; fail-soft.
int Search(int side, int alpha, int beta, bool nullAllowed, int depth, int ply);

// Searches the root list once at depth, from its first-th move on (the moves before it are
// the lines already found, when several are asked for); the best score (alpha when no move
// raised it), or -Infinity when the side to move has no legal move (the result line has been
// written).
int RootSearch(int side, int alpha, int beta, int depth, int first = 1);

// Asks the tables about the position after each root move of side (where they are present
// and the move leaves four men or fewer), once for the whole search: RootSearch, on every
// thread, scores those moves by the answers. Called by the main thread once the root list
// stands, before the helpers start.
void ProbeRootMoves(int side);

// The lines the current search finds at the root (MultiPV): above 1 the root search reports
// no new best move on its own; the lines of a depth are reported together.
extern thread_local constinit int RootLines;

// Reads the clock, resets the countdown, lets the listener hear the front end, and says
// whether the search must end: told to stop, the node limit reached, or (unless pondering)
// the time for the move used up.
bool CheckTime();

// The position at ply repeats an earlier one with the same side to move since the last
// capture or pawn move.
bool IsRepetition(int ply);

// The game position has occurred at least twice before.
bool IsGameRepetition();

// A pawn move to a square from which no enemy pawn can stop or take it on its way.
bool IsPassedPawnMove(int side, int type, int to);

// Row ply of the principal variation becomes move followed by row ply + 1.
void UpdatePV(int ply, Move move);

// Writes a key into the history ring.
void RecordKey(int index, uint64_t key);

}  // namespace velmo
