// Reading game records from text: PGN games (tags and the main line of the movetext) and the
// entries of ".eco" opening files (a code, a quoted name and the moves up to "*").
#pragma once

#include <functional>
#include <istream>
#include <string>
#include <vector>

namespace velmo::book {

// One game as read: where it starts, a label for reports, the FEN tag (empty when it has
// none) and the move tokens of its main line in order, move numbers, comments, variations,
// NAGs and results already removed.
struct GameText {
  int line = 0;
  std::string label;
  std::string fen;
  std::vector<std::string> moves;
};

using GameSink = std::function<void(const GameText&)>;

// Hands every game of a PGN text to sink, in file order.
void ReadPgnGames(std::istream& in, const GameSink& sink);

// Hands every entry of an ".eco" text to sink, in file order.
void ReadEcoEntries(std::istream& in, const GameSink& sink);

}  // namespace velmo::book
