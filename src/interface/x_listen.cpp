// The front end heard while the engine thinks: the lines a search answers at once ("stop",
// "isready", "ponderhit", xboard's "?" and the analysis status), the lines it keeps for after
// the move, the wait of an infinite or ponder search for its "stop", the slices of a search
// where the input cannot be waited for, and the xboard analysis itself.
#include <climits>
#include <cstdio>
#include <string>
#include <tuple>

#include "core/platform.h"
#include "interface/x.h"
#include "movegen/legal.h"
#include "search/search.h"
#include "search/think.h"

namespace velmo {

LineSource Input = {platform::ReadInputLine, platform::InputLineWaiting};
int64_t SliceNodes = 0;

namespace {

// The node count at which the current slice ends, and whether it ended there (both set
// afresh for every slice).
uint64_t SliceEnd = 0;
bool SliceEnded = false;

// When the last line on how a UCI search goes was written (days), and how often one is.
double LastProgress = 0;
constexpr double ProgressEvery = 1.0 / 86400;

std::string_view WordOf(std::string_view line) { return line.substr(0, line.find(' ')); }

// A search that only the front end ends: UCI "go infinite" and "go ponder", xboard analysis.
bool SearchWaits() { return Infinite || Pondering || AnalyzeMode; }

// "quit", or the end of the input, during a search. A waiting search ends at once and so
// does the program (an infinite or ponder search without its move); any other search finishes
// and reports its move first.
void HearQuit() {
  if (SearchWaits()) {
    StopFlag = true;
    if (Infinite || Pondering) QuitWhileWaiting = true;
    Infinite = Pondering = false;
  }
  PendingLines.emplace_back("quit");
}

// Whether a line kept for after the search starts a search of its own.
bool StartsSearch(std::string_view word) {
  if (XboardMode) return word == "go" || word == "analyze" || LooksLikeMove(word);
  return word == "go";
}

// The xboard lines that take the game out of the engine's hands: its own search ends at once
// and no move is played.
bool TakesGameBack(std::string_view word) {
  return word == "force" || word == "new" || word == "setboard" || word == "edit" ||
         word == "result";
}

void Keep(std::string line) {
  if (StartsSearch(WordOf(line))) KeptSearchStart = true;
  PendingLines.push_back(std::move(line));
}

// The xboard status line of the analysis under way: time (centiseconds), nodes, depth (0
// before its first is done), the root moves left to search in this iteration and their
// number, and the move being searched.
void PrintAnalysisStatus() {
  const int total = QuietList()[1][0];
  const long long time = static_cast<long long>((ClockDays() - SearchStart) * CentisecondsPerDay);
  const int done = RootMoveNumber < 0 ? 0 : RootMoveNumber;
  const int depth = DepthDone > 0 ? IterationDepth : 0;
  std::string line = "stat01: " + std::to_string(time < 0 ? 0 : time) + " " +
                     std::to_string(SearchNodes()) + " " + std::to_string(depth) + " " +
                     std::to_string(total > done ? total - done : 0) + " " + std::to_string(total);
  if (done >= 1 && done <= total) line += " " + MoveText(Move(QuietList()[1][done]));
  WriteLine(line);
}

// A line heard while the engine ponders under xboard: the clocks, ping and post are carried out
// at once; the expected reply is a ponder hit, the search then timed from now; anything else
// ends the ponder search without a move and is kept.
void HearWhilePondering(std::string line) {
  const std::string_view word = WordOf(line);
  if (word == "time" || word == "otim" || word == "ping" || word == "post" || word == "nopost")
    return DispatchCommand(line);
  // The reply in any of the forms a GUI may write it (O-O or the king taking its rook, say).
  if (TextNamesMove(word, PonderReply, 1 - SideToMove)) {
    Pondering = false;
    LimitStart = ClockDays();
    AllocateTime();
    return;
  }
  StopFlag = true;
  Pondering = false;
  PonderMissed = true;
  Keep(std::move(line));
}

// One line heard during a search, or while an infinite or ponder search waits. A line that
// comes after a kept line starting a search belongs to that search: it is kept with it.
void Hear(std::string line) {
  const std::string_view word = WordOf(line);
  if (word == "quit") return HearQuit();
  if (UciMode && !XboardMode) {
    if (word == "isready") return WriteLine("readyok");
    if (KeptSearchStart) return Keep(std::move(line));
    if (word == "stop") {
      StopFlag = true;
      Infinite = Pondering = false;
      return;
    }
    if (word == "ponderhit") {
      // The ponder search becomes the timed search of the move, its clock starting now.
      if (Pondering) Pondering = false, LimitStart = ClockDays();
      return;
    }
  } else if (XboardMode && !KeptSearchStart) {
    if (XboardPondering && Pondering) return HearWhilePondering(std::move(line));
    if (AnalyzeMode) {
      if (word == ".") return PrintAnalysisStatus();
      // Anything else changes what is analysed, or how: the analysis starts again after it.
      StopFlag = true;
    } else if (word == "?") {
      StopFlag = true;  // move now
      return;
    } else if (TakesGameBack(word)) {
      StopFlag = true;
      MoveAbandoned = true;
    }
  }
  Keep(std::move(line));
}

// The lines kept behind the command that started the search, then every line waiting now,
// without waiting for more.
void Listen() {
  // Once a line has ended the search, those after it wait for the main loop: they are
  // answered after the move, in their order.
  while (!UnheardLines.empty() && !StopFlag) {
    std::string line = std::move(UnheardLines.front());
    UnheardLines.pop_front();
    Hear(std::move(line));
  }
  while (!InputEnded && !StopFlag && Input.Waiting()) {
    std::string line;
    if (!Input.Read(line)) {
      InputEnded = true;
      break;
    }
    Hear(std::move(line));
  }
  // Once the input has ended nothing can end a waiting search: it ends as on "quit".
  if (InputEnded && SearchWaits() && !StopFlag) HearQuit();
  // A long UCI search says how it goes about once a second.
  if (UciMode && !XboardMode && PostFlag && LastPollTime - LastProgress >= ProgressEvery) {
    if (LastProgress != 0) PrintProgress();
    LastProgress = LastPollTime;
  }
  // A slice ends on its node count while its search still waits for the front end.
  if (Slices.On && !StopFlag && SearchWaits() && NodeCount >= SliceEnd)
    StopFlag = SliceEnded = true;
}

// Whether a line can be had now: none can be waited for where the input does not allow it.
bool LineWithinReach() { return SliceNodes == 0 || !UnheardLines.empty() || Input.Waiting(); }

// The next line to hear (a kept one first), waiting for it; false (once noted) at the end of
// the input.
bool ReadNext(std::string& line) {
  if (!UnheardLines.empty()) {
    line = std::move(UnheardLines.front());
    UnheardLines.pop_front();
    return true;
  }
  if (InputEnded || !Input.Read(line)) {
    InputEnded = true;
    return false;
  }
  return true;
}

}  // namespace

void XboardAnalysisStatus(std::string_view, std::string_view) {
  // Between two analyses (the next one not yet begun): its status at its start.
  int legal = 0;
  ForEachLegalMove(SideToMove, 1, [&](Move) { legal++; });
  WriteLine("stat01: 0 0 0 " + std::to_string(legal) + " " + std::to_string(legal));
}

bool NextCommandLine(std::string& line) {
  if (!PendingLines.empty()) {
    line = std::move(PendingLines.front());
    PendingLines.pop_front();
    return true;
  }
  return ReadNext(line);
}

void BeginListening() {
  UnheardLines = std::move(PendingLines);
  PendingLines.clear();
  KeptSearchStart = false;
  MoveAbandoned = false;
}

void EndListening() {
  for (std::string& line : UnheardLines) PendingLines.push_back(std::move(line));
  UnheardLines.clear();
  KeptSearchStart = false;
}

void BeginSlices() {
  Slices = {};
  Slices.On = SliceNodes > 0 && SearchWaits();
  Slices.Start = ClockDays();
  SliceGoesOn = false;
}

Move ThinkListening() {
  // Console mode keeps its searches deaf: a test suite reads no input while it runs.
  SearchListener = UciMode || XboardMode ? Listen : nullptr;
  SliceEnd = Slices.Nodes + uint64_t(SliceNodes);
  SliceEnded = false;
  LastProgress = 0;
  const Move move = Think();
  SearchListener = nullptr;
  if (Slices.On) Slices.Nodes = NodeCount;
  SliceGoesOn = SliceEnded;
  return move;
}

SearchEnd WaitForSearchEnd() {
  std::string line;
  while (Infinite || Pondering) {
    if (!LineWithinReach()) return SearchEnd::Later;
    if (!ReadNext(line)) {
      HearQuit();
      break;
    }
    Hear(std::move(line));
  }
  const bool report = !QuitWhileWaiting;
  QuitWhileWaiting = false;
  return report ? SearchEnd::Report : SearchEnd::NoMove;
}

void Analyze() {
  std::string line;
  if (AnalysisIdle) {
    // Every depth is done: the lines that have come, without waiting for more.
    while (PendingLines.empty() && LineWithinReach() && ReadNext(line)) {
      if (WordOf(line) == ".")
        PrintAnalysisStatus();
      else
        Keep(std::move(line));
    }
    AnalysisIdle = PendingLines.empty();
    return;
  }

  // No limit but the front end: no depth limit, no clock, the thinking always shown; the
  // limits come back after the search.
  const auto limits =
      std::tuple(FixedDepth, TimeMode, TimeForMove, NodeLimit, PostFlag, NodeInterval);
  FixedDepth = 0;
  TimeMode = FixedTimeMode;
  TimeForMove = INT_MAX;
  NodeLimit = 0;
  NodeInterval = ListeningPollNodes;
  PostFlag = true;
  if (!SliceGoesOn) {
    BeginListening();
    BeginSlices();
  }
  ThinkListening();
  const bool stopped = StopFlag;
  std::tie(FixedDepth, TimeMode, TimeForMove, NodeLimit, PostFlag, NodeInterval) = limits;
  if (SliceGoesOn) return;  // the next slice comes at the next round

  // Every depth is done (or the position has no move): the analysis waits for a line that
  // changes it, answering the status line meanwhile.
  while (!stopped && PendingLines.empty()) {
    if (!LineWithinReach()) {
      AnalysisIdle = true;
      break;
    }
    if (!ReadNext(line)) {
      PendingLines.emplace_back("quit");
      break;
    }
    if (WordOf(line) == ".")
      PrintAnalysisStatus();
    else
      Keep(std::move(line));
  }
  Slices.On = false;
  EndListening();
}

}  // namespace velmo
