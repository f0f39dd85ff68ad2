// Book lines from game records: every game is replayed from the start position with the
// engine's board, and its first plies are written as square bytes; games that cannot be
// replayed are reported, and a game that breaks off keeps the plies before the break.
#include "book_builder.h"

#include <algorithm>
#include <sstream>

#include "core/fen.h"
#include "core/init.h"
#include "interface/x.h"
#include "san.h"

namespace velmo::book {

namespace {

// The first four fields of a FEN (placement, side, castling, en passant), space-separated.
std::string PositionFields(const std::string& fen) {
  std::istringstream in(fen);
  std::string field, fields;
  for (int i = 0; i < 4 && in >> field; i++) fields += (i ? " " : "") + field;
  return fields;
}

}  // namespace

BookBuilder::BookBuilder(int plies, std::ostream& report)
    : plies_(plies), report_(report), bytes_(1, '\0') {}

void BookBuilder::AddPgn(std::istream& in, const std::string& name) {
  ReadPgnGames(in, [&](const GameText& game) { AddGame(game, name); });
}

void BookBuilder::AddEco(std::istream& in, const std::string& name) {
  ReadEcoEntries(in, [&](const GameText& game) { AddGame(game, name); });
}

void BookBuilder::AddGame(const GameText& game, const std::string& name) {
  games_++;
  if (games_ % 10000 == 0) report_ << games_ << " games read" << std::endl;
  const auto where = [&] {
    std::string text = name + ":" + std::to_string(game.line) + ": game " + std::to_string(games_);
    if (!game.label.empty()) text += " (" + game.label + ")";
    return text + ": ";
  };

  if (!game.fen.empty() && PositionFields(game.fen) != PositionFields(StartFen)) {
    skipped_++;
    report_ << where() << "skipped: it starts from a set-up position" << std::endl;
    return;
  }

  SetupFromFen(StartFen);
  std::string line;
  const int plies = std::min<int>(plies_, static_cast<int>(game.moves.size()));
  for (int ply = 0; ply < plies; ply++) {
    Move move = 0;
    const SanResult result = ResolveSan(game.moves[ply], move);
    if (result != SanResult::Ok) {
      report_ << where() << SanResultText(result) << " \"" << game.moves[ply] << "\" at ply "
              << ply + 1;
      if (ply == 0) {
        skipped_++;
        report_ << ": skipped" << std::endl;
      } else {
        cut_++;
        report_ << ": kept the " << ply << " plies before it" << std::endl;
      }
      break;
    }
    line += static_cast<char>(MailboxIndex[MoveFrom(move)]);
    line += static_cast<char>(MailboxIndex[MoveTo(move)]);
    RecordGameMove(move);
  }
  if (game.moves.empty()) {
    skipped_++;
    report_ << where() << "skipped: no moves" << std::endl;
  }
  if (line.empty()) return;
  bytes_ += line;
  bytes_ += '\0';
  lines_++;
}

}  // namespace velmo::book
