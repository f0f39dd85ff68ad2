// Squares and their names, the sizes of the per-ply arrays, and the one routine that writes
// a line of output.
#pragma once

#include <cstdint>
#include <string_view>

namespace velmo {

using Bitboard = uint64_t;
using Move = uint32_t;

// Sides and piece types.
constexpr int White = 0;
constexpr int Black = 1;
constexpr int Pawn = 1, Knight = 2, Bishop = 3, Rook = 4, Queen = 5, King = 6;

constexpr int NoSquare = 64;

// Squares by name, for those the rules single out (castling, corners, fixed patterns).
// clang-format off
enum SquareIndex : int {
  A1, B1, C1, D1, E1, F1, G1, H1, A2, B2, C2, D2, E2, F2, G2, H2,
  A3, B3, C3, D3, E3, F3, G3, H3, A4, B4, C4, D4, E4, F4, G4, H4,
  A5, B5, C5, D5, E5, F5, G5, H5, A6, B6, C6, D6, E6, F6, G6, H6,
  A7, B7, C7, D7, E7, F7, G7, H7, A8, B8, C8, D8, E8, F8, G8, H8,
};
// clang-format on

// Scores, in centipawns from the side to move's point of view.
constexpr int MateScore = 32701;  // the side to move mated at ply p scores p - MateScore
constexpr int Infinity = 32700;   // the widest window a search is given
constexpr int MateBound = 32600;  // magnitudes above it are mate scores

// The search stack holds plies 0..MaxPly; ply 1 is the game position.
constexpr int MaxPly = 50;
constexpr int PlyCount = MaxPly + 1;

// One move-list row: element 0 is the count, then the moves. A position with one king and
// at most 16 men per side has far fewer pseudo-legal moves than this (15 queens and a king
// make at most 15 * 27 + 8 + 2 = 415), so no generator can run past a row.
constexpr int MoveRowSize = 512;
constexpr int MaxMovesInRow = MoveRowSize - 1;

// Square names in square order: "a1", "b1", .. "h8".
extern const char SquareName[64][3];

// Index of the name, compared exactly and case-sensitively; NoSquare when none matches.
int SquareFromName(std::string_view text);

inline int FileOfSquare(int s) { return s & 7; }
inline int RankOfSquare(int s) { return s >> 3; }

// The engine's pseudo-random generator: seeded once from the clock at start-up (or with a
// fixed seed by tests), uniform draws in 0..n-1.
void SeedRandom(uint64_t seed);
uint64_t ClockSeed();  // a seed from the wall clock
uint32_t RandomBelow(uint32_t n);

// The wall clock as a fractional count of days (elapsed centiseconds = difference times
// CentisecondsPerDay), read from a monotonic clock so that a change of the system time cannot
// disturb a search.
double ClockDays();
constexpr double SecondsPerDay = 86400;
constexpr double CentisecondsPerDay = SecondsPerDay * 100;
constexpr double MillisecondsPerDay = SecondsPerDay * 1000;

// Writes the text and a line feed to standard output in one write; unbuffered.
void WriteLine(std::string_view text);

}  // namespace velmo
