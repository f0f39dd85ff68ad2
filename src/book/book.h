// The opening book: book.bk read once at start-up (the working folder's own, or else the one
// installed with the engine), the moves its lines play next in the current game, and their
// weights.
#pragma once

#include <cstdint>
#include <string>

#include "core/params.h"

namespace velmo {

// One move the book offers: the from/to pair (from | to << 8, squares 0..63) and the number of
// lines that play it.
struct BookCandidate {
  int32_t pair;
  int32_t weight;
};

constexpr int BookCandidateCount = 256;
extern BookCandidate BookCandidates[BookCandidateCount];  // a pair of 0 ends the list

// The file's bytes followed by 50 zero bytes; BookLength is the file size plus 50.
extern uint8_t* BookBytes;
extern int64_t BookLength;

// Reads "book.bk" from the working folder or, where it cannot be opened there, the book
// installed with the engine (in the platform's data folder); false when neither opens.
bool LoadBook();

// The same with installedFolder (ending in the separator; empty for none) in place of the
// data folder.
bool LoadBook(const std::string& installedFolder);

// Releases the book.
void FreeBook();

// Fills BookCandidates with the moves that the lines matching the game so far (the first
// gameMoveCount - 1 moves of GameMoves) play next, valid in the game position, and returns
// their total weight.
int BookProbe(int gameMoveCount);

// The candidate that a draw r in 0..total-1 picks: each takes as many draws as its weight,
// in table order. 0 when r is beyond the total.
int32_t ChooseBookPair(int r);

// The full move word of a from/to pair on the current board; book promotions are queens.
Move BookMoveToMove(int32_t pair);

}  // namespace velmo
