// The board checker: recomputes occupancy, the rotated boards, material, units and both keys
// from the piece boards and compares them with what the incremental updates left. Asserted
// after every make and unmake in debug builds; the tests call it directly.
#pragma once

namespace velmo {

// Invariants of the board alone: disjoint piece boards, colour and slider unions, the
// all-pieces board and the three rotated boards.
bool BoardInvariantsHold();

// The record of ply agrees with the board: material, units, king squares, Key (with side to
// move side) and PawnKey.
bool PlyStateMatchesBoard(int ply, int side);

}  // namespace velmo
