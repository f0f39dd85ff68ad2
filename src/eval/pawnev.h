// Pawn structure: the scores of the pawn skeleton with the passed-pawn files and the centre
// type, and the passed pawns scored afresh on every call.
#pragma once

#include <cstdint>

namespace velmo {

// The skeleton's score, white minus black, with middlegame and with endgame weights.
struct PawnScores {
  int32_t Middlegame;
  int32_t Endgame;
};

// Scores the pawns of the board with the record of ply, and sets WhitePassedFiles,
// BlackPassedFiles and CentreType.
PawnScores EvaluatePawns(int ply);

// Adds the terms of the passed pawns to EvalScore; side is the side to move.
void EvaluatePassedPawns(int side, int ply);

}  // namespace velmo
