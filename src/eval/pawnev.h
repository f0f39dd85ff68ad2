// Pawn structure: the scores of the pawn skeleton with the passed-pawn files and the centre
// type, cached in the pawn hash, and the passed pawns scored afresh on every call.
#pragma once

#include <cstdint>

namespace velmo {

// The skeleton's score, white minus black, with middlegame and with endgame weights.
struct PawnScores {
  int32_t Middlegame;
  int32_t Endgame;
};

// One pawn-hash record: the full pawn key, the two skeleton scores, and an info word holding
// WhitePassedFiles (bits 0-7), BlackPassedFiles (bits 8-15) and CentreType (bits 16-23).
struct PawnEntry {
  uint32_t Key;
  int32_t Middlegame;
  uint32_t Info;
  int32_t Endgame;
};
static_assert(sizeof(PawnEntry) == 16, "a pawn-hash record is four 32-bit words");

// The pawn hash: PawnHashEntries + 1 records (null before the first allocation), indexed by
// PawnKey & PawnHashMask.
extern thread_local constinit PawnEntry* PawnHash;
extern thread_local constinit int64_t PawnHashEntries;
extern thread_local constinit uint32_t PawnHashMask;

// Gives the pawn hash entries (at least 1) usable records, all zero. Nothing happens when the
// size stays the same. When the memory cannot be had, the previous table stays and the result
// is false.
bool AllocatePawnHash(int64_t entries);

// Gives the pawn hash entries (at least 1) records, all zero: the same block emptied when the
// size stays, else a new one. When the memory cannot be had, the previous table stays as it
// was and the result is false.
bool ReallocatePawnHash(int64_t entries);

// Forgets every stored structure: the key and the info word of each record become 0.
void ClearPawnHash();

// Releases the pawn hash; the skeleton is then computed on every call and never stored.
void FreePawnHash();

// Scores the pawns of the board with the record of ply, and sets WhitePassedFiles,
// BlackPassedFiles and CentreType, from the pawn hash when it holds the structure.
PawnScores EvaluatePawns(int ply);

// Adds the terms of the passed pawns to EvalScore; side is the side to move.
void EvaluatePassedPawns(int side, int ply);

// The rule of the square: whether the king on kingSq reaches the queening square of the pawn
// of colour on pawnSq in time; side is the side to move.
bool KingCatchesPawn(int colour, int side, int pawnSq, int kingSq);

// Whether the pawn of colour on s cannot step forward without loss: the square in front is
// occupied, or the exchange on it goes against the pawn.
bool PawnPushUnsafe(int s, int colour);

}  // namespace velmo
