// Material figures read off the board: piece units, the material balance, and the test for
// material that cannot mate.
#pragma once

namespace velmo {

// The side's piece units (UnitValue: 3 a knight or bishop, 5 a rook, 9 a queen).
int PieceUnits(int side);

// The material (MaterialValue) of white minus that of black.
int MaterialBalance();

// No pawns on the board and at most three units a side in the record of ply.
bool InsufficientMaterial(int ply);

// Whether no sequence of legal moves can give mate on the board: kings alone, a king and one
// knight or bishop against a bare king, or kings and bishops that all stand on squares of one
// colour. Bishop against knight, two knights, or bishops on both colours can still mate.
bool MateImpossible();

}  // namespace velmo
