// Perft: counts the leaves of the legal move tree, the check of the move machinery.
#pragma once

#include <cstdint>

namespace velmo {

extern uint64_t PerftNodes;

// Counts the leaves below the current ply into PerftNodes; each leaf is made, not counted
// in bulk.
void Perft(int side, int depth, int ply);

// Runs perft from the game position and prints the "Depth-" line with the time and speed.
void RunPerft(int side, int depth);

// The perft line as RunPerft prints it, for a count and an elapsed time in days.
void FormatPerftLine(char* out, int size, int depth, uint64_t nodes, double elapsedDays);

}  // namespace velmo
