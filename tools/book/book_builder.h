// Turning game records into the lines of the opening book file: each game from the start
// position, its first plies as from/to square bytes in the numeric notation, a zero byte
// after each line.
#pragma once

#include <ostream>
#include <string>

#include "pgn.h"

namespace velmo::book {

constexpr int DefaultPlies = 24;

class BookBuilder {
 public:
  // Reports go to report: every skipped or cut game and a progress line every 10000 games.
  BookBuilder(int plies, std::ostream& report);

  void AddPgn(std::istream& in, const std::string& name);
  void AddEco(std::istream& in, const std::string& name);

  // Adds one game read from the input called name.
  void AddGame(const GameText& game, const std::string& name);

  // The whole file: the unread first byte, then the lines.
  const std::string& Bytes() const { return bytes_; }

  int Games() const { return games_; }
  int Lines() const { return lines_; }
  int Skipped() const { return skipped_; }
  int Cut() const { return cut_; }

 private:
  int plies_;
  std::ostream& report_;
  std::string bytes_;
  int games_ = 0, lines_ = 0, skipped_ = 0, cut_ = 0;
};

}  // namespace velmo::book
