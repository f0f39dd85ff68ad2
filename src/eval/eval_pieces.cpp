// The piece terms of the evaluation: square tables, mobility, outposts, the bishop pair,
// rook files, the early queen and two fixed bishop patterns. None is scored yet.
#include "eval/eval.h"

namespace velmo {

void EvaluateTrappedBishops() {}
void EvaluateBlockedCentrePawns() {}
void EvaluateWhiteKnights() {}
void EvaluateBlackKnights() {}
void EvaluateWhiteBishops() {}
void EvaluateBlackBishops() {}
void EvaluateBishopPairAndLoneBishops(int) {}
void EvaluateWhiteRooks() {}
void EvaluateBlackRooks() {}
void EvaluateWhiteQueens(int) {}
void EvaluateBlackQueens(int) {}

}  // namespace velmo
