// The endgame-table generator: endings of three and four men solved by retrograde analysis
// on the engine's own board, written as the engine's distance files and win bitbases.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "egtb/egtb.h"

namespace velmo::tbgen {

// ---- Solved values ----
//
// Every position of an ending holds one byte per side to move: its distance to mate in plies
// (0: the side to move is checkmated; odd: the side to move mates, even: it is mated), Draw
// for positions neither side can force, or Invalid for placements no game can reach (two men
// on a square, a pawn on its first or last rank, the side not to move in check).
constexpr uint8_t Draw = 255;
constexpr uint8_t Invalid = 254;
constexpr int MaxLevel = 253;

// ---- Endings ----

// A man of an ending: its colour and type (the engine's codes).
struct Man {
  int Side;
  int Type;
};

// An ending as the solver holds it. Men[0] is the white king, Men[1] the black king, then
// white's other men and black's, each in table order (queen, rook, bishop, knight, pawn).
// The solver's layout keeps one of each set of mirror images: without pawns the white king
// stays on a1-d4 (files and ranks can both be reversed), with a pawn on files a-d.
struct Ending {
  std::string Name;  // white's letters, then black's: "KQKR"
  int ManCount = 0;
  Man Men[4] = {};
  bool HasPawn = false;
  uint64_t MaterialKey = 0;  // men counted by colour and type
  int64_t Size = 0;          // positions per side to move
  uint8_t* Level[2] = {};    // by side to move; shared with worker processes
  bool Solved = false;
  int LongestWin = 0;  // in moves, over both sides to move
};

// The ending of a table name such as "KQKR" (white named first); null when the name is not
// one the tables can index. Endings are made once and kept.
Ending* EndingByName(const std::string& name);

// The ending of the given men, with colours exchanged when white's and black's men must swap
// to match the solved layout (swapped is set then); null when no ending is known.
Ending* EndingByMaterial(uint64_t materialKey, bool& swapped);

uint64_t MaterialKeyOf(const int counts[2][7]);

// The endings one capture or promotion leads to; they are solved first.
std::vector<Ending*> Successors(const Ending& ending);

// Every ending the engine's table files hold, smallest first.
std::vector<std::string> AllTableNames();

// The solver's index of a placement (squares in the ending's man order, any symmetry); the
// squares are brought into the layout's canonical form on the way.
int64_t CanonicalIndex(const Ending& ending, int* squares);

// The squares of index in the ending's man order.
void DecodeIndex(const Ending& ending, int64_t index, int* squares);

// Whether the placement can stand on a board at all: distinct squares, pawns on ranks 2-7.
bool PlacementPossible(const Ending& ending, const int* squares);

// ---- The engine's board ----

// Puts the ending's men on the engine's board, with record 1 derived from them for side to
// move (keys, material, units, check); castling and en passant rights are never set.
void PlaceOnBoard(const Ending& ending, const int* squares, int side);

// The solved value of the engine's board at ply with side to move, read from the ending that
// holds its men (a bare pair of kings is a draw). The board may hold any three or four men.
uint8_t LevelOfBoard(int side);

// Whether, after a pawn of moverSide stepped two squares to `to`, a pawn of the other colour
// stands beside it on the board. In three- and four-man endings only the kings stand beside
// the two pawns then, so the en passant capture is always legal.
bool EnPassantThreat(int moverSide, int to);

// ---- Work over many workers ----

// Workers to start; 0: one per core.
extern int WorkerCount;

// Bytes shared with the workers, zero-filled.
uint8_t* SharedBytes(size_t size);
void FreeShared(uint8_t* bytes, size_t size);

// Runs body(first, last) over [0, count) in blocks on all cores (the workers of
// tbgen_workers.h), showing progress under the label. Workers write results only into shared
// bytes.
using RangeBody = void (*)(int64_t first, int64_t last, void* context);
void ParallelRanges(int64_t count, RangeBody body, void* context, const std::string& label);

// ---- Progress display ----
void ProgressStart(const std::string& label);
void ProgressUpdate(double fraction);
void ProgressDone(const std::string& summary);

// ---- The steps ----

// Solves the ending (its successors must be solved).
void SolveEnding(Ending& ending);

// The men of one colour of a placement as the engine's index takes them: the king, then the
// other men in table order, like men in increasing square order.
MaterialRecord RecordOfPlacement(const Ending& ending, const int* squares, int colour);

// The namings of an ending whose first side has men to win with ("KQKR" and "KRKQ"; "KQK"
// alone; "KRKR" once), with the ending's colour named first.
struct TableNaming {
  int First;
  std::string Name;
};
std::vector<TableNaming> NamingsOf(const Ending& ending);

// Bytes of each distance file of the ending.
int64_t DistanceFileSize(const Ending& ending);

// Whether the engine loads the naming as a bitbase.
bool IsBitbaseName(const std::string& name);

// Writes the ending's distance files and bitbases into the folder; returns false on an I/O
// failure (reported).
bool WriteEndingFiles(const Ending& ending, const std::string& folder);

// Reads the ending's files back from the folder and checks every stored value against the
// values of its successors; returns the number of inconsistencies (reported).
int64_t VerifyEndingFiles(const Ending& ending, const std::string& folder);

}  // namespace velmo::tbgen
