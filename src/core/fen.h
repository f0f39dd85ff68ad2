// Position setup from a FEN text, and the start of a new game.
#pragma once

#include <string>
#include <string_view>

namespace velmo {

// Replaces the game position by the one the text describes, read leniently: the placement,
// the side letter, then in their order the castling letters, the en passant square, the
// half-move clock and the move number (a missing or unreadable counter reads as 0 and 1);
// the rest is ignored. A
// placement that would break the board (not one king a side, a pawn on the first or last
// rank, more than 16 men a side, two men on a square or off the board, the side not to move
// in check) is refused with one line "Error (illegal position): " and the text, and the
// previous position stays. Castling rights and en passant squares the board cannot have are
// dropped. Returns whether the position was taken.
bool SetupFromFen(std::string_view text);

// Everything the piece boards determine, made from them afresh: the colour, slider and
// occupancy boards, the rotated boards, and in record 1 the king squares, piece units,
// material, both keys (side to move and the record's en passant square) and the check flag.
// The position setup and the table generator place men and then call it.
void DerivePosition(int side);

// The start position, and the per-game state reset with the transposition table cleared.
void NewGame();

// The same with the table kept: a game that goes on from the same start keeps what its
// searches learnt.
void NewGameKeepingTable();

extern const char StartFen[];

// Whether the castling field of the last text read named a rook by its file (as Shredder-FEN
// writes every castling) rather than by K, Q, k or q.
extern bool FenNamedRookFiles;

// The game position as a FEN: placement, side to move, castling rights, en passant square,
// the half-move clock and the move number (counted from the position set up).
std::string PositionFen();

// The placement field of a FEN ("rnbqkbnr/pppppppp/8/..") for a board of piece letters by
// square, upper case white, 0 for an empty square.
std::string PlacementText(const char letters[64]);

}  // namespace velmo
