// The UCI protocol: the handshake, the options, "position" and "go".
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/bitboards.h"
#include "core/castling.h"
#include "core/fen.h"
#include "core/tt.h"
#include "egtb/egtb.h"
#include "eval/pawnev.h"
#include "interface/x.h"
#include "search/history.h"

namespace velmo {

namespace {

// The UCI defaults: 32768 entries per array (1 MB), 262144 pawn-hash entries (4 MB).
constexpr int64_t UciHashEntries = 32768;
constexpr int64_t UciPawnEntries = 262144;

// A search to a given depth with no clock: about eleven days, in centiseconds.
constexpr int UnlimitedTime = 100000000;

}  // namespace

void UciHandshake(std::string_view, std::string_view) {
  UciMode = true;
  XboardMode = false;
  AnalyzeMode = false;
  WriteLine("id name Velmo 4.12.1");
  WriteLine("id author Drelvin");
  WriteLine("option name Hash type spin default  1 min 1 max " + std::to_string(MaxHashMegabytes));
  WriteLine("option name Phash type spin default 4 min 1 max " + std::to_string(MaxPawnMegabytes));
  WriteLine("option name velmoegtbpath type string default \\");
  WriteLine("option name Clear Hash type button");
  WriteLine("option name MultiPV type spin default 1 min 1 max " + std::to_string(MaxMultiPv));
  WriteLine("option name Ponder type check default false");
  WriteLine("option name OwnBook type check default true");
  WriteLine("option name Move Overhead type spin default 0 min 0 max " +
            std::to_string(MaxMoveOverhead));
  WriteLine("option name Threads type spin default 1 min 1 max " + std::to_string(MaxThreads));
  WriteLine("option name UCI_LimitStrength type check default false");
  WriteLine("option name UCI_Elo type spin default " + std::to_string(MaxElo) + " min " +
            std::to_string(MinElo) + " max " + std::to_string(MaxElo));
  WriteLine("option name Seed type spin default 0 min 0 max " + std::to_string(MaxSeed));
  WriteLine("option name UCI_Chess960 type check default false");
  ResizeHashTables(UciHashEntries, UciPawnEntries);
  SetEgtbPath("\\");
  WriteLine("uciok");
}

void UciIsReady(std::string_view, std::string_view) { WriteLine("readyok"); }

void UciSetOption(std::string_view line, std::string_view) {
  WordCursor words(line);
  if (words.Next() != "name") return;
  // The name runs to the word "value" or to the end of the line: a name may hold spaces.
  std::string name;
  bool valued = false;
  for (std::string_view word = words.Next(); !word.empty(); word = words.Next()) {
    if (word == "value") {
      valued = true;
      break;
    }
    if (!name.empty()) name += ' ';
    name += word;
  }
  if (name == "Clear Hash") return ClearHash();
  if (!valued) return;
  if (name == "velmoegtbpath") {
    // The rest of the line, as GUIs send a string option: a folder's name may hold spaces.
    std::string_view path = words.Rest();
    while (!path.empty() && path.back() == ' ') path.remove_suffix(1);
    SetEgtbPath(path);
    return;
  }
  const std::string_view value = words.Next();
  if (name == "MultiPV") {
    SetMultiPv(Number(value));
  } else if (name == "OwnBook") {
    OwnBook = value == "true";
  } else if (name == "UCI_LimitStrength") {
    LimitStrength = value == "true";
  } else if (name == "UCI_Elo") {
    SetElo(Number(value));
  } else if (name == "Seed") {
    SetSeed(Number(value));
  } else if (name == "UCI_Chess960") {
    SetChess960(value == "true", false);
  } else if (name == "Threads") {
    SetThreads(Number(value));
  } else if (name == "Move Overhead") {
    SetMoveOverhead(Number(value));
  } else if (name == "Hash" || name == "hash") {
    SetHashMegabytes(Number(value));
  } else if (name == "Phash" || name == "PHash") {
    SetPawnHashMegabytes(Number(value));
  }
}

void UciPosition(std::string_view line, std::string_view) {
  if (line.find(' ') == std::string_view::npos) return;
  ReseedChoices();  // each position starts the choices of a level and the book again
  WordCursor words(line);
  const std::string_view kind = words.Next();
  const size_t moves = line.find("moves");
  bool placed = true;
  if (kind == "startpos") {
    NewGameKeepingTable();
  } else {
    // The FEN runs from after the word to just before " moves" (or to the end).
    const size_t start = words.Position() - 1;
    const size_t end = moves == std::string_view::npos ? line.size() : (moves >= 1 ? moves - 1 : 0);
    const std::string_view fen = start < end ? line.substr(start, end - start) : std::string_view();
    NewGameKeepingTable();
    UseBook = false;
    placed = SetupFromFen(fen);
  }
  // A refused FEN leaves the engine without a position: it plays from none until one comes.
  NoPosition = !placed;
  if (!placed) return;
  // The table lives for the game: a GUI sends the same start with the moves so far before
  // every move (and with other moves after a ponder miss or a step back in an analysis), and
  // what the searches learnt stays. Only another start clears it.
  if (PlyStates()[1].Key != UciStartKey) ClearTT();
  UciStartKey = PlyStates()[1].Key;
  if (moves == std::string_view::npos) return;

  // The moves, up to the end of the line or two spaces in a row; the first one that is not
  // legal here ends the list and is reported.
  for (WordCursor list(line, moves + 7);;) {
    const std::string_view token = list.Next();
    if (token.empty()) break;
    if (!LooksLikeMove(token)) continue;
    const Move move = ParseGameMove(token);
    if (move == 0) {
      WriteLine("info string Illegal move: " + std::string(token));
      break;
    }
    RecordGameMove(move);
  }
}

void UciGo(std::string_view line, std::string_view) {
  Increment = 0;
  TimeMode = WholeGameMode;
  TimePerMove = 0;
  FixedDepth = 0;
  Infinite = Pondering = false;
  NodeLimit = 0;
  SearchMoveCount = 0;
  MateLimit = 0;
  bool clockGiven = false, moveTimeGiven = false;
  WordCursor words(line);
  for (;;) {
    const std::string_view keyword = words.Next();
    if (keyword.empty()) break;
    // "infinite": until "stop"; "ponder": with the clock fields given, timed from the
    // "ponderhit" on.
    if (keyword == "infinite") Infinite = true;
    if (keyword == "ponder") Pondering = true;
    if (keyword == "searchmoves") {
      // The moves up to the next keyword; words that are no legal move are passed over.
      while (LooksLikeMove(NextToken(line, words.Position()))) {
        const Move move = ParseGameMove(words.Next());
        if (move != 0 && SearchMoveCount < MaxMovesInRow) SearchMoves[SearchMoveCount++] = move;
      }
      continue;
    }
    const bool takesValue = keyword == "wtime" || keyword == "btime" || keyword == "winc" ||
                            keyword == "binc" || keyword == "movestogo" || keyword == "movetime" ||
                            keyword == "depth" || keyword == "nodes" || keyword == "mate";
    if (!takesValue) continue;
    const std::string_view token = words.Next();
    // Milliseconds become centiseconds (or seconds); values beyond an int read as the
    // nearest one.
    const long long value = Number(token);
    const bool white = SideToMove == White;
    if ((keyword == "wtime" && white) || (keyword == "btime" && !white)) {
      RemainingTime = ClampedInt(double(value / 10));
      clockGiven = true;
    } else if ((keyword == "winc" && white) || (keyword == "binc" && !white)) {
      Increment = ClampedInt(double(value / 10));
    } else if (keyword == "movestogo") {
      // Fewer than one move to the control is the last move of it.
      TimeMode = MovesPerControlMode;
      MovesPerControl = MovesLeft = value < 1 ? 1 : ClampedInt(double(value));
    } else if (keyword == "movetime") {
      TimeMode = FixedTimeMode;
      TimePerMove = ClampedInt(double(value / 10));
      moveTimeGiven = true;
    } else if (keyword == "depth") {
      MaxDepth = ClampedInt(double(value));
      FixedDepth = 1;
    } else if (keyword == "nodes") {
      NodeLimit = value > 0 ? uint64_t(value) : 1;
    } else if (keyword == "mate") {
      MateLimit = value < 1 ? 1 : ClampedInt(double(value));
    }
    if (token.empty()) break;
  }
  // A depth or a node count with no clock for the side to move and no move time, and an
  // infinite search, have no time limit.
  // "mate" alone looks until it proves its mate or is stopped, as an infinite search.
  if (MateLimit && !FixedDepth && !NodeLimit && !clockGiven && !moveTimeGiven) Infinite = true;
  if (((FixedDepth || NodeLimit) && !clockGiven && !moveTimeGiven) || Infinite) {
    TimeMode = FixedTimeMode;
    TimePerMove = UnlimitedTime;
  }
  EngineToMove = true;
}

}  // namespace velmo
