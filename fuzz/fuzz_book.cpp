// Fuzz target: the book reader on arbitrary book.bk contents, then the book's candidates and
// the engine's book move in the start position and in the positions that moves chosen by the
// input's first bytes reach.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "book/book.h"
#include "core/bitboards.h"
#include "core/fen.h"
#include "core/make.h"
#include "harness.h"
#include "interface/x.h"
#include "movegen/captures.h"
#include "movegen/genmoves.h"
#include "movegen/legal.h"
#include "search/history.h"
#include "search/search.h"

namespace {

using namespace velmo;

// The candidates of the game position: each a valid move, the weights adding up to the
// total, and every draw below the total picking a candidate.
void CheckCandidates() {
  const int total = BookProbe(GameMoveCount);
  int sum = 0;
  for (const BookCandidate& candidate : BookCandidates) {
    if (candidate.pair == 0) break;
    fuzz::Require(candidate.weight >= 1, "candidate weight");
    fuzz::Require(IsMoveValid(SideToMove, BookMoveToMove(candidate.pair), 1),
                  "candidate move valid in the game position");
    sum += candidate.weight;
  }
  fuzz::Require(sum == total, "weights add up to the total");
  for (int r = 0; r < total && r < 64; r++) fuzz::Require(ChooseBookPair(r) != 0, "book draw");
  fuzz::Require(ChooseBookPair(total) == 0, "a draw past the total");
  fuzz::CheckGamePosition();
}

// The legal move of the game position that choice picks, or 0 when there is none.
Move ChosenMove(uint8_t choice) {
  Move legal[2 * MoveRowSize];
  int count = 0;
  ForEachLegalMove(SideToMove, 1, [&](Move move) { legal[count++] = move; });
  return count ? legal[choice % count] : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InputScope scope;
  fuzz::WriteFile("book.bk", std::string_view(reinterpret_cast<const char*>(data), size));
  BookLoaded = LoadBook();
  fuzz::Require(BookLoaded && BookLength == int64_t(size) + 50, "book loaded whole");
  NewGame();
  fuzz::ClampSearch(1);
  NodeInterval = 1000;

  // Even steps: the engine's own move (from the book while it has one); odd steps: a move
  // the input picks.
  for (size_t step = 0; step < 8; step++) {
    CheckCandidates();
    if (step % 2 == 0) {
      UseBook = true;
      ChooseAndReportMove();
    } else {
      const Move move = ChosenMove(step < size ? data[step] : 0);
      if (move == 0) break;
      RecordGameMove(move);
    }
    fuzz::CheckGamePosition();
  }
  FreeBook();
  BookLoaded = false;
  std::filesystem::remove("book.bk");
  return 0;
}
