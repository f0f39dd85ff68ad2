// Endgame tables: presence test, loading on demand, probing and release.
#pragma once

namespace velmo {

// Whether the tables are present in the configured folder.
extern bool EgtbAvailable;

// The probe's answer when no table knows the position.
constexpr int NoTableResult = 1000000000;

// The score of the board with the record of ply from white's point of view, side to move,
// or NoTableResult.
int ProbeEndgameTables(int side, int ply);

// The root probe's answer when no table knows the position.
constexpr int NoRootResult = 127;

// For the game position after a root move, with side to move: 127 when no table knows it,
// 0 a draw, d > 0 side mates in d moves, -126 side is checkmated, -d side is mated in d.
int RootProbe(int side);

// Frees every loaded table; the next probe loads what it needs afresh.
void ReleaseTables();

}  // namespace velmo
