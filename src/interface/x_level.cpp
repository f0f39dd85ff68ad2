// Levels below full strength. A level searches a node budget that halves every LevelNodeStep
// Elo below the top (never below FewestNodes, which the lines' first depths need: a search
// stopped before them plays its root list's first move, a steadier move than a weak level's),
// on one thread, for several lines at once, and plays one of those lines:
// a line scored gap centipawns below the best is chosen with weight exp(-gap / spread), the
// spread growing as the rating falls (slowly near the top, where a few centipawns of spread
// cost much strength, then in proportion). Below BeginnerElo more lines, with weaker moves
// among them, and a wider spread make a beginner's level. A strong level thus nearly always plays
// its best move; a weak one often plays a lesser one, but rarely one that loses much (a hanging
// piece is a gap of hundreds of centipawns). The choices come from the engine's random stream,
// which the Seed option starts again at every new game.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/init.h"
#include "core/params.h"
#include "core/tt.h"
#include "interface/x.h"
#include "search/search.h"
#include "search/think.h"
#include "search/threads.h"

namespace velmo {

namespace {

// Lines searched: LevelLines, and below BeginnerElo one more every LinesStepElo, so that a
// beginner's level has weaker moves to choose from. (The number of lines weakens most: in
// the calibration games 800 with seven lines lost 57 of 60 games to 1100 with four.)
constexpr int LevelLines = 4;
constexpr int BeginnerElo = 1100;
constexpr int LinesStepElo = 250;
// The node budget one Elo below the top, and the Elo that halves it.
constexpr double NodesAtTop = 600000;
constexpr double LevelNodeStep = 140;
constexpr uint64_t FewestNodes = 30000;
// The spread of the choice in centipawns per Elo below the top, growing as the square of the
// distance from the top within QuadraticElo of it, and BeginnerSpreadPerElo more for every
// Elo below BeginnerElo (a beginner often misses what a move loses); gaps count up to
// LargestGap (a mate against a score is a large gap, not an endless one).
constexpr double SpreadPerElo = 0.25;
constexpr double QuadraticElo = 600;
constexpr double BeginnerSpreadPerElo = 0.4;
constexpr int LargestGap = 2000;

int LinesOfLevel() { return LevelLines + std::max(0, BeginnerElo - Elo) / LinesStepElo; }

double SpreadOfLevel() {
  const double below = double(MaxElo - Elo);
  const double nearTop = below < QuadraticElo ? below / QuadraticElo : 1;
  return SpreadPerElo * below * nearTop +
         BeginnerSpreadPerElo * double(std::max(0, BeginnerElo - Elo));
}

uint64_t LevelNodes() {
  const double nodes = NodesAtTop * std::exp2((Elo - MaxElo + 1) / LevelNodeStep);
  return std::max(FewestNodes, static_cast<uint64_t>(nodes));
}

}  // namespace

bool LevelActive() { return LimitStrength && Elo < MaxElo; }

void ReseedChoices() {
  if (Seed == 0) return;
  // The position keys come from the seed too: the table's contents, and so a search limited
  // by its nodes, depend on them. New keys make the tables' old entries foreign: emptied.
  static uint32_t keySeed = 0;
  if (keySeed != Seed) {
    InitEngineTables(Seed);
    keySeed = Seed;
    ClearTT();
    UciStartKey = 0;
  }
  SeedRandom(uint64_t(Seed) << 32 | Seed);
}

void BeginLevelSearch() {
  Turn.Level = LevelActive();
  if (!Turn.Level) return;
  Turn.NodeLimit = NodeLimit, Turn.MultiPv = MultiPv;
  const uint64_t budget = LevelNodes();
  NodeLimit = NodeLimit == 0 ? budget : std::min(NodeLimit, budget);
  MultiPv = std::max(MultiPv, LinesOfLevel());
  HelpersHeld = true;
}

void EndLevelSearch() {
  if (!Turn.Level) return;
  Turn.Level = false;
  NodeLimit = Turn.NodeLimit, MultiPv = Turn.MultiPv;
  HelpersHeld = false;
}

Move LevelChoice(Move best) {
  const RootLine* lines = nullptr;
  const int count = LastRootLines(lines);
  if (!Turn.Level || count < 2) return best;
  int top = lines[1].Score;
  for (int k = 2; k <= count; k++) top = std::max(top, lines[k].Score);
  const double spread = SpreadOfLevel();
  double weights[MaxMultiPv + 1] = {};
  double total = 0;
  for (int k = 1; k <= count; k++) {
    const int gap = std::min(top - lines[k].Score, LargestGap);
    weights[k] = std::exp(-gap / spread);
    total += weights[k];
  }
  constexpr uint32_t Steps = 1u << 30;
  double pick = total * RandomBelow(Steps) / Steps;
  int chosen = 1;
  for (int k = 1; k <= count; k++) {
    chosen = k;
    if (pick < weights[k]) break;
    pick -= weights[k];
  }
  // The chosen line becomes the search's: its second move is the reply the engine expects.
  const RootLine& line = lines[chosen];
  std::copy(line.Pv, line.Pv + line.Length, PvTable[1]);
  PvLast[1] = line.Length;
  return line.Length > 0 ? line.Pv[0] : best;
}

}  // namespace velmo
