// King safety: the choice between middlegame and endgame weights, the king terms of that
// phase, and the zones around the kings on which attackers are counted.
#pragma once

namespace velmo {

// Sets EndgamePhase and both king zones and adds the king terms to EvalScore: the pawn
// shelter of each king in the middlegame, the king tables in the endgame, and in both phases
// the rook shut in by its own king and the king boxed in by its own pawns.
void EvaluateKingSafety(int ply);

// The middlegame shelter penalty of the king of colour (0 or more), read from the board and
// the castling rights of ply; it is also taken off EvalScore for white and added for black.
int KingShelter(int colour, int ply);

// The penalty 0..71 for file (1..8) in front of the king of colour: its own pawn missing or
// advanced, and an enemy pawn storming towards it.
int FileShelter(int colour, int file);

// Middlegame only: the score of the pieces counted against each king zone.
void EvaluateKingAttack();

}  // namespace velmo
