// The EPD test runner and its console command.
#include "interface/epd.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/bitboards.h"
#include "core/fen.h"
#include "interface/x.h"
#include "search/search.h"
#include "search/think.h"

namespace velmo {

namespace {

// The origin square is not kept, so either of two knights that can reach the target square counts
// as the solution.
struct Target {
  int type;
  int square;
};

// Both failures end the whole run in RunEpdTest, without the closing summary.
enum class TagResult { Read, BadTag, BadSquare };

// Reads the best moves after "bm" up to the ";": a piece letter (pawn when none), the
// destination square; captures, checks, ranks and files of disambiguation are skipped.
TagResult ReadTargets(const std::string& line, size_t i, std::vector<Target>& targets) {
  int type = Pawn;
  // Looking ahead past the end of the line gives '\0' instead of reading outside the string.
  const auto at = [&](size_t k) { return k < line.size() ? line[k] : '\0'; };
  for (;;) {
    const char c = at(i);
    if (c == ';') return TagResult::Read;
    // A digit met here is a rank of disambiguation, since the rank of a destination is consumed
    // together with its file: in "R1e2" the 1 is skipped and e2 is read below.
    if (c == ' ' || c == 'x' || c == '+' || (c >= '1' && c <= '8')) {
      i++;
    } else if (PieceTypeOfLetter(c) > Pawn) {
      type = PieceTypeOfLetter(c);
      i++;
    } else if (c >= 'a' && c <= 'h') {
      // A file letter followed by x or by another file letter is the origin file, not the
      // destination: "exd5" moves on two characters to d5, "Nbd2" one character to d2.
      if (at(i + 1) == 'x')
        i += 2;
      else if (at(i + 1) >= 'a' && at(i + 1) <= 'h')
        i += 1;
      const char name[3] = {at(i), at(i + 1), '\0'};
      const int square = SquareFromName(name);
      if (square == NoSquare) return TagResult::BadSquare;
      targets.push_back({type, square});
      // Back to pawn for the next move, so "Nf3 e4" gives a knight to f3 and a pawn to e4.
      type = Pawn;
      i += 2;
    } else {
      return TagResult::BadTag;
    }
  }
}

// The half-move clock an EPD line's "hmvc" operation gives (the EPD form of a FEN's clock), or
// -1 when it has none.
int HalfMoveOperation(const std::string& line) {
  for (size_t at = line.find("hmvc"); at != std::string::npos; at = line.find("hmvc", at + 1)) {
    if (at > 0 && line[at - 1] != ' ' && line[at - 1] != ';') continue;
    WordCursor words(line, at + 6);
    std::string_view value = words.Next();
    if (!value.empty() && value.back() == ';') value.remove_suffix(1);
    if (value.empty() || value.find_first_not_of("0123456789") != std::string_view::npos ||
        value.size() > 6)
      return -1;
    return IntNumber(value);
  }
  return -1;
}

}  // namespace

void RunEpdTest(const std::string& fileName, int seconds) {
  std::error_code error;
  std::ifstream file;
  if (std::filesystem::is_regular_file(fileName, error)) file.open(fileName);
  if (!file.is_open()) {
    WriteLine("File not found!");
    return;
  }
  TimeForMove = ClampedInt(seconds * 100.0);
  int solved = 0, notSolved = 0;
  uint64_t nodes = 0;
  long long totalSeconds = 0;

  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t bm = line.find("bm");
    if (bm == std::string::npos || line.size() <= bm + 2) break;

    std::vector<Target> targets;
    switch (ReadTargets(line, bm + 2, targets)) {
      case TagResult::BadSquare:
        return;
      case TagResult::BadTag:
        WriteLine("Error in BestMove tag!");
        return;
      case TagResult::Read:
        break;
    }
    if (targets.empty()) {
      WriteLine("Not found any Bm tag!");
      return;
    }

    // A position the board cannot hold is counted as not solved, without a search.
    bool found = false;
    if (SetupFromFen(line.substr(0, bm))) {
      // The clock counts toward the fifty-move rule, from the FEN's counters or "hmvc".
      if (const int clock = HalfMoveOperation(line); clock >= 0) HalfMoveClock()[1] = clock;
      const Move move = Think();
      nodes += SearchNodes();
      totalSeconds += std::llround((LastPollTime - SearchStart) * SecondsPerDay);
      if (move != 0) {
        const int type = std::abs(PieceOn(MoveFrom(move)));
        for (const Target& t : targets)
          if (t.type == type && t.square == MoveTo(move)) found = true;
      }
    }
    if (found) {
      solved++;
      WriteLine("Solved!");
    } else {
      notSolved++;
      WriteLine("Not Solved!");
    }
    WriteLine("Solved " + std::to_string(solved) + " from " + std::to_string(solved + notSolved));
  }
  const uint64_t speed = totalSeconds > 0 ? nodes / static_cast<uint64_t>(totalSeconds) : 0;
  WriteLine("Tested " + std::to_string(solved + notSolved) + " positions. Solved " +
            std::to_string(solved) + " positions. Searched " + std::to_string(nodes) +
            " nodes on " + std::to_string(totalSeconds) + " seconds. Search speed- " +
            std::to_string(speed) + " nps");
}

// "epdtest <file> <seconds>": a missing file name finds no file, a missing or unreadable
// time is 0 seconds.
void RunEpdCommand(std::string_view line, std::string_view) {
  WordCursor words(line);
  const std::string_view name = words.Next();
  const std::string_view time = words.Next();
  RunEpdTest(std::string(name), IntNumber(time));
}

}  // namespace velmo
