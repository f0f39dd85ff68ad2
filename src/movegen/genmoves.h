// Generation of quiet moves: everything the capture generator leaves out.
#pragma once

namespace velmo {

// Writes every pseudo-legal non-capture of side, the under-promotions (also by capture) and
// castling into the ply's QuietList row (element 0 the count).
void GenerateQuiets(int side, int ply);

}  // namespace velmo
