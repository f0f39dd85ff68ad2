// The front end heard while the engine thinks: the lines a search answers at once ("stop",
// "isready", "ponderhit", xboard's "?" and the analysis status), the lines it keeps for after
// the move, the wait of an infinite or ponder search for its "stop", and xboard analysis.
#include <climits>
#include <cstdio>
#include <string>

#include "core/platform.h"
#include "interface/x.h"
#include "search/search.h"
#include "search/think.h"

namespace velmo {

LineSource Input = {platform::ReadInputLine, platform::InputLineWaiting};

namespace {

// The input has ended; it counts as "quit", once.
bool InputEnded = false;

// A "quit" ended an infinite or ponder search: no move is reported.
bool QuitWhileWaiting = false;

std::string_view WordOf(std::string_view line) { return line.substr(0, line.find(' ')); }

// "quit", or the end of the input, during a search. An infinite or ponder search ends at once
// and so does the program; any other search finishes and reports its move first.
void HearQuit() {
  if (Infinite || Pondering) {
    StopFlag = true;
    Infinite = Pondering = false;
    QuitWhileWaiting = true;
  }
  PendingLines.emplace_back("quit");
}

// The xboard status line of an analysis: time (centiseconds), nodes, depth, the root moves
// left to search in this iteration and their number, and the move being searched.
void PrintAnalysisStatus() {
  const int total = QuietList[1][0];
  const long long time = static_cast<long long>((ClockDays() - SearchStart) * CentisecondsPerDay);
  const int done = RootMoveNumber < 0 ? 0 : RootMoveNumber;
  std::string line = "stat01: " + std::to_string(time < 0 ? 0 : time) + " " +
                     std::to_string(NodeCount) + " " + std::to_string(IterationDepth) + " " +
                     std::to_string(total > done ? total - done : 0) + " " + std::to_string(total);
  if (done >= 1 && done <= total) line += " " + MoveText(Move(QuietList[1][done]));
  WriteLine(line);
}

// One line heard during a search, or while an infinite or ponder search waits.
void Hear(std::string line) {
  const std::string_view word = WordOf(line);
  if (word == "quit") return HearQuit();
  if (UciMode && !XboardMode) {
    if (word == "stop") {
      StopFlag = true;
      Infinite = Pondering = false;
      return;
    }
    if (word == "isready") return WriteLine("readyok");
    if (word == "ponderhit") {
      // The ponder search becomes the timed search of the move, its clock starting now.
      if (Pondering) Pondering = false, LimitStart = ClockDays();
      return;
    }
  } else if (XboardMode) {
    if (AnalyzeMode) {
      if (word == ".") return PrintAnalysisStatus();
      // Anything else changes what is analysed, or how: the analysis starts again after it.
      StopFlag = true;
    } else if (word == "?") {
      StopFlag = true;  // move now
      return;
    }
  }
  PendingLines.push_back(std::move(line));
}

// Every line waiting now, without waiting for more.
void Listen() {
  while (!InputEnded && Input.Waiting()) {
    std::string line;
    if (!Input.Read(line)) {
      InputEnded = true;
      if (Infinite || Pondering || AnalyzeMode) HearQuit();
      return;
    }
    Hear(std::move(line));
  }
}

// The next line, waiting for it; false (once noted) at the end of the input.
bool ReadNext(std::string& line) {
  if (InputEnded || !Input.Read(line)) {
    InputEnded = true;
    return false;
  }
  return true;
}

}  // namespace

bool NextCommandLine(std::string& line) {
  if (!PendingLines.empty()) {
    line = std::move(PendingLines.front());
    PendingLines.pop_front();
    return true;
  }
  return ReadNext(line);
}

Move ThinkListening() {
  // Console mode keeps its searches deaf: a test suite reads no input while it runs.
  SearchListener = UciMode || XboardMode ? Listen : nullptr;
  const Move move = Think();
  SearchListener = nullptr;
  return move;
}

bool WaitForSearchEnd() {
  std::string line;
  while (Infinite || Pondering) {
    if (!ReadNext(line)) {
      HearQuit();
      break;
    }
    Hear(std::move(line));
  }
  const bool report = !QuitWhileWaiting;
  QuitWhileWaiting = false;
  return report;
}

void Analyze() {
  // No limit but the front end: no depth limit, no clock, the thinking always shown.
  const InterfaceState limits = Interface;
  const int64_t interval = NodeInterval;
  FixedDepth = 0;
  TimeMode = FixedTimeMode;
  TimeForMove = INT_MAX;
  NodeLimit = 0;
  NodeInterval = ListeningPollNodes;
  PostFlag = true;
  ThinkListening();
  const bool stopped = StopFlag;
  FixedDepth = limits.FixedDepth, MaxDepth = limits.MaxDepth, TimeMode = limits.TimeMode;
  TimeForMove = limits.TimeForMove, NodeLimit = limits.NodeLimit, PostFlag = limits.PostFlag;
  NodeInterval = interval;
  if (stopped) return;

  // Every depth is done (or the position has no move): the analysis waits for a line that
  // changes it, answering the status line meanwhile.
  std::string line;
  while (PendingLines.empty()) {
    if (!ReadNext(line)) {
      PendingLines.emplace_back("quit");
      return;
    }
    if (WordOf(line) == ".")
      PrintAnalysisStatus();
    else
      PendingLines.push_back(std::move(line));
  }
}

void XboardAnalyze(std::string_view, std::string_view) {
  AnalyzeMode = true;
  EngineToMove = false;
}

void XboardExit(std::string_view, std::string_view) { AnalyzeMode = false; }

// "undo" takes back one half-move, "remove" two (the user's and the engine's); the engine
// then waits for the front end.
void XboardUndo(std::string_view line, std::string_view) {
  if (!TakeBackGameMove()) WriteLine("Error (no move to take back): " + std::string(line));
}

void XboardRemove(std::string_view line, std::string_view) {
  if (TakeBackKept < 2 || !TakeBackGameMove() || !TakeBackGameMove())
    WriteLine("Error (no move to take back): " + std::string(line));
}

}  // namespace velmo
