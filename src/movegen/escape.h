// Check evasions, and the line test for pieces that shield a king.
#pragma once

namespace velmo {

// Writes the moves that may get side's king out of check into the ply's CaptureList row and
// returns the number of capturing entries (a capture-promotion and en passant count once).
int GenerateEvasions(int side, int ply);

// True when the piece on s is the only piece between the king of kingSide on kingSquare and
// an enemy slider that moves along that line.
bool ShieldsKing(int kingSide, int kingSquare, int s);

}  // namespace velmo
