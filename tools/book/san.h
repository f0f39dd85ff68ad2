// Resolving a move written in standard algebraic notation against the game position, with
// the engine's own generators and legality test, and playing it on the game board.
#pragma once

#include <string_view>

#include "core/bitboards.h"

namespace velmo::book {

enum class SanResult { Ok, Unreadable, Illegal, Ambiguous };

// Finds the one legal move of the side to move that the text names ("Nbd7", "exd6", "e8=Q",
// "O-O-O", "0-0", ...; check marks and "!"/"?" glyphs may follow). move is set only on Ok.
SanResult ResolveSan(std::string_view text, Move& move);

const char* SanResultText(SanResult result);

}  // namespace velmo::book
