// The static evaluation: the driver and its working state, the pawnless endgames, the piece
// terms and the recognition of endgames a side cannot win.
#pragma once

#include <cstdint>

#include "core/params.h"

namespace velmo {

// Working state of one evaluation, scores white minus black. Every call sets each field
// before it is read; the pawn, king-safety and piece routines share it. The per-side fields
// are indexed by side, with a named reference for each colour.
extern thread_local constinit int EvalScore;
extern thread_local constinit int EvalKingSq[2];
inline int& EvalWhiteKingSq = EvalKingSq[White];
inline int& EvalBlackKingSq = EvalKingSq[Black];
extern thread_local constinit Bitboard AllPawns;
extern thread_local constinit bool CanWin[2];  // cleared when a side has no way to win
inline bool& WhiteCanWin = CanWin[White];
inline bool& BlackCanWin = CanWin[Black];
extern thread_local constinit bool EndgamePhase;       // endgame weights instead of middlegame ones
extern thread_local constinit uint8_t PassedFiles[2];  // bit f for a passed pawn on file f (a = 0)
inline uint8_t& WhitePassedFiles = PassedFiles[White];
inline uint8_t& BlackPassedFiles = PassedFiles[Black];
extern thread_local constinit int CentreType;        // 0 open, 1 mixed, 2 closed centre
extern thread_local constinit Bitboard KingZone[2];  // squares on which attackers are counted
inline Bitboard& WhiteKingZone = KingZone[White];
inline Bitboard& BlackKingZone = KingZone[Black];

// Pieces of each side that hit the enemy king zone, and their summed weights; the piece
// loops count them and the king-attack term turns them into a score.
extern thread_local constinit int Attackers[2], AttackWeight[2];
inline int& WhiteAttackers = Attackers[White];
inline int& WhiteAttackWeight = AttackWeight[White];
inline int& BlackAttackers = Attackers[Black];
inline int& BlackAttackWeight = AttackWeight[Black];

// Mating corners for king, bishop and knight against king, indexed by square (rank 1 first):
// high in the two corners of the bishop's colour.
inline constexpr int32_t LightCornerTable[64] = {
    20,  30, 40, 50, 60, 70, 80, 100,  // rank 1
    30,  20, 30, 40, 50, 60, 70, 80,   // rank 2
    40,  30, 20, 30, 40, 50, 60, 70,   // rank 3
    50,  40, 30, 20, 30, 40, 50, 60,   // rank 4
    60,  50, 40, 30, 20, 30, 40, 50,   // rank 5
    70,  60, 50, 40, 30, 20, 30, 40,   // rank 6
    80,  70, 60, 50, 40, 30, 20, 30,   // rank 7
    100, 80, 70, 60, 50, 40, 30, 20,   // rank 8
};
inline constexpr int32_t DarkCornerTable[64] = {
    100, 80, 70, 60, 50, 40, 30, 20,   // rank 1
    80,  70, 60, 50, 40, 30, 20, 30,   // rank 2
    70,  60, 50, 40, 30, 20, 30, 40,   // rank 3
    60,  50, 40, 30, 20, 30, 40, 50,   // rank 4
    50,  40, 30, 20, 30, 40, 50, 60,   // rank 5
    40,  30, 20, 30, 40, 50, 60, 70,   // rank 6
    30,  20, 30, 40, 50, 60, 70, 80,   // rank 7
    20,  30, 40, 50, 60, 70, 80, 100,  // rank 8
};

// The score of the board with the record of ply, in centipawns from side's point of view,
// side also getting the side-to-move bonus. When the material and pawn terms alone already
// lie 200 outside the window (alpha, beta) that partial score is returned at once.
int Evaluate(int side, int ply, int alpha, int beta);

// Adjusts EvalScore for a board without pawns: the winning side is pushed to drive the bare
// king to the edge (or the right corner), or the endgame tables answer outright.
void EvaluatePawnless(int side, int ply);

// Clears WhiteCanWin / BlackCanWin for endgames the side cannot win (and may set EvalScore
// to 0 for a certain draw); side is the side to move.
void SetWinFlags(int side, int ply);

// Whether the only pawn of colour, escorted by its king, outruns the lone enemy rook and the
// enemy king to its queening square; side is the side to move.
bool PawnHoldsRook(int colour, int side);

// A material edge of a side that cannot win counts a fifth (truncated toward zero).
void ScaleUnwinnable();

// The piece terms, steps of Evaluate in this order; each adds white's terms and subtracts
// black's. The trapped bishops come before the lazy exit, the rest after it.
void EvaluateTrappedBishops();
void EvaluateBlockedCentrePawns();
void EvaluateWhiteKnights();
void EvaluateBlackKnights();
void EvaluateWhiteBishops();
void EvaluateBlackBishops();
void EvaluateBishopPairAndLoneBishops(int ply);
void EvaluateWhiteRooks();
void EvaluateBlackRooks();
void EvaluateWhiteQueens(int ply);
void EvaluateBlackQueens(int ply);

// One bishop each on squares of different colour and nothing else: with the pawn counts
// close (or both small) the game is drawish, so EvalScore is halved.
void HalveOppositeBishops(int ply);

}  // namespace velmo
