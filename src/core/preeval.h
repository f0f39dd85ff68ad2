// Material figures read off the board: piece units, the material balance, and the test for
// material that cannot mate.
#pragma once

namespace velmo {

// 3 per knight and bishop, 5 per rook, 9 per queen of the side.
int PieceUnits(int side);

// White minus black: pawn 100, knight and bishop 400, rook 600, queen 1200.
int MaterialBalance();

// No pawns on the board and at most three units a side in the record of ply.
bool InsufficientMaterial(int ply);

// Whether no sequence of legal moves can give mate on the board: kings alone, a king and one
// knight or bishop against a bare king, or kings and bishops that all stand on squares of one
// colour. Bishop against knight, two knights, or bishops on both colours can still mate.
bool MateImpossible();

}  // namespace velmo
