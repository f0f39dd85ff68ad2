// The quiescence search and its quiet-check generator.
#pragma once

namespace velmo {

// Searches captures and queen promotions that do not lose material (all evasions in check,
// and quiet checks up to checkPly) below the horizon; fail-soft, from side's point of view.
int Quiesce(int side, int alpha, int beta, int checkPly, int ply);

// Writes the quiet moves of side that give check into the ply's CaptureList row from
// position start + 1 on; keeps a move when it discovers a check or survives the exchange.
void GenerateQuietChecks(int side, int ply, int start);

}  // namespace velmo
