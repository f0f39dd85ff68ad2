// The command interface's state in one place: the protocol modes, the time control and the
// clock, the depth limit, the book switch and the settings, with their start values. The code
// reads the fields through the names below, references into the one InterfaceState. Core,
// search and evaluation include this header rather than the whole interface.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "core/bitboards.h"
#include "core/params.h"

namespace velmo {

// The time modes: a number of moves per time control, the whole game (or an increment), a
// fixed time per move.
constexpr int MovesPerControlMode = 0, WholeGameMode = 1, FixedTimeMode = 3;

struct InterfaceState {
  std::string InputLine;      // the last line read from standard input
  bool EngineToMove = false;  // a command has asked the engine to move now
  bool ForceMode = false;     // xboard force mode: moves are only recorded
  bool QuitFlag = false;
  bool XboardMode = false;
  bool UciMode = false;
  bool EditMode = false;         // xboard edit mode: lines are piece placements
  bool ConsoleChess960 = false;  // the console's positions are Chess960 ones ("chess960 on")
  int EditColour = White;        // colour of the pieces placed in edit mode
  bool PostFlag = true;          // progress lines on
  int TimeMode = FixedTimeMode;
  int MovesPerControl = 0;
  int TimePerMove = 1000;  // centiseconds, a fixed time per move
  int Increment = 0;       // only whether it is zero matters
  int RemainingTime = 0;   // centiseconds on the engine's clock
  int MovesLeft = 0;       // moves to the next time control
  int TimeForMove = 0;     // centiseconds allotted to the current search
  int FixedDepth = 0;      // a depth limit is set
  int MaxDepth = 0;
  int LastScore = 0;    // of the last completed iteration, 0 after a book move
  int ResignCount = 0;  // own moves in a row scored below the resign threshold
  bool BookLoaded = false;
  bool UseBook = false;  // consult the book for the next move
  // Searches that wait for the front end: UCI "go infinite" and "go ponder" print their move
  // only when told, xboard analysis never; "go nodes" limits a search by its node count.
  bool Infinite = false;
  bool Pondering = false;
  bool AnalyzeMode = false;
  uint64_t NodeLimit = 0;  // 0: none
  // What a search looks for at the root: the number of best lines (MultiPV), the root moves
  // it keeps to (UCI "searchmoves", none: all) and those it leaves out (xboard "exclude"),
  // and a mate in at most MateLimit moves that ends it once proved (UCI "go mate", 0: none).
  int MultiPv = 1;
  Move SearchMoves[MoveRowSize] = {};
  int SearchMoveCount = 0;
  Move ExcludedMoves[MoveRowSize] = {};
  int ExcludedCount = 0;
  int MateLimit = 0;
  // The book is consulted at all (UCI OwnBook, xboard's Book option).
  bool OwnBook = true;
  // A level below full strength (UCI_LimitStrength, UCI_Elo), and the seed of the engine's
  // choices (0: the clock's), which makes a level's and the book's choices repeat.
  bool LimitStrength = false;
  int Elo = 2000;
  uint32_t Seed = 0;
  // Milliseconds kept back from every allotment made from the clock, for the lag between the
  // engine and the clock (UCI Move Overhead).
  int MoveOverhead = 0;
  // The reply the engine's last search expects to its move, and the key of the position it
  // answers (0: none).
  Move ExpectedReply = 0;
  uint64_t ExpectedReplyKey = 0;
  // The key of the position after the engine's last searched move (0: none), with that
  // search's score for the engine: what it answers a draw offer from.
  uint64_t ScoredMoveKey = 0;
  int ScoredMoveScore = 0;
  // xboard pondering ("hard"): after its move the engine thinks on the expected reply, made on
  // the board, until the opponent's move comes: that reply is a hit (the search goes on, timed
  // from then); another move, or any other line but the clocks, ping and post, is a miss (the
  // search ends without a move, the reply is taken back and the line carried out).
  bool PonderOn = false;
  bool PonderDue = false;        // the engine has moved: the ponder search comes next
  bool XboardPondering = false;  // the engine's turn under way began as a ponder search
  bool PonderMissed = false;
  Move PonderReply = 0;
  // The key of the start of the last UCI "position" (0: none yet): the game goes on while
  // the start stays the same.
  uint64_t UciStartKey = 0;
  // The last position given (UCI "position", "setboard") was refused: the engine has none to
  // play from until one is accepted.
  bool NoPosition = false;
  // Lines read during a search and kept for after it, in order.
  std::deque<std::string> PendingLines;
  // What the search hears. Lines kept behind the command that started the search, to be
  // heard by it in order; a kept line that starts a search of its own (the lines after it
  // are kept for that one); the end of the input; a "quit" that ended a waiting search (no
  // move is then reported); an xboard line that ended the engine's own search (no move is
  // then played).
  std::deque<std::string> UnheardLines;
  bool KeptSearchStart = false;
  bool InputEnded = false;
  bool QuitWhileWaiting = false;
  bool MoveAbandoned = false;
  // Where the input cannot be waited for (SliceNodes is set), a waiting search runs in slices
  // and the main loop returns between them: another slice is due; the engine's turn is still
  // open (its search goes on, or its move waits for "stop" or "ponderhit"); an analysis has
  // done every depth and waits for a line.
  bool SliceGoesOn = false;
  bool AnalysisIdle = false;
  struct {
    bool Open = false;
    bool Waits = false;     // an infinite or ponder search: it reports when told
    bool Searched = false;  // the move comes from a search (not the book)
    Move Best = 0;
    int MovesLeft = 0, ResignCount = 0;  // as the turn found them
    // A level's search: the node limit and lines it replaced, given back when the turn ends.
    bool Level = false;
    uint64_t NodeLimit = 0;
    int MultiPv = 1;
    bool UseBook = false;
  } Turn;
  // Settings (velmo.cfg).
  bool ResignEnabled = false;
  int ResignThreshold = 0;  // centipawns: resign after three searches below minus this
};

extern InterfaceState Interface;

// What taking back a game move needs: the move and the side that made it, the game record and
// clock before it, the game list's length then, and the game's counters before the turn that
// made it (the moves to the time control, the book switch and the resign count).
struct TakeBackRecord {
  Move Made;
  int Side;
  PlyState Before;
  int32_t Clock;
  int GameMoves;
  int MovesLeft;
  bool UseBook;
  int ResignCount;
};
// The moves of the game since its position was set up, a ring of the last GameMovesSize of
// them: TakeBackCount moves were made, the newest recorded at (TakeBackCount - 1) mod
// GameMovesSize, and the newest TakeBackKept of them can be taken back.
extern TakeBackRecord TakeBacks[GameMovesSize];
extern int TakeBackCount, TakeBackKept;

// Puts every field back to its start value.
void ResetInterfaceState();

inline std::string& InputLine = Interface.InputLine;
inline bool& EngineToMove = Interface.EngineToMove;
inline bool& ForceMode = Interface.ForceMode;
inline bool& QuitFlag = Interface.QuitFlag;
inline bool& XboardMode = Interface.XboardMode;
inline bool& UciMode = Interface.UciMode;
inline bool& EditMode = Interface.EditMode;
inline bool& ConsoleChess960 = Interface.ConsoleChess960;
inline int& EditColour = Interface.EditColour;
inline bool& PostFlag = Interface.PostFlag;
inline int& TimeMode = Interface.TimeMode;
inline int& MovesPerControl = Interface.MovesPerControl;
inline int& TimePerMove = Interface.TimePerMove;
inline int& Increment = Interface.Increment;
inline int& RemainingTime = Interface.RemainingTime;
inline int& MovesLeft = Interface.MovesLeft;
inline int& TimeForMove = Interface.TimeForMove;
inline int& FixedDepth = Interface.FixedDepth;
inline int& MaxDepth = Interface.MaxDepth;
inline int& LastScore = Interface.LastScore;
inline int& ResignCount = Interface.ResignCount;
inline bool& BookLoaded = Interface.BookLoaded;
inline bool& UseBook = Interface.UseBook;
inline bool& Infinite = Interface.Infinite;
inline bool& Pondering = Interface.Pondering;
inline bool& AnalyzeMode = Interface.AnalyzeMode;
inline uint64_t& NodeLimit = Interface.NodeLimit;
inline int& MultiPv = Interface.MultiPv;
inline auto& SearchMoves = Interface.SearchMoves;
inline int& SearchMoveCount = Interface.SearchMoveCount;
inline auto& ExcludedMoves = Interface.ExcludedMoves;
inline int& ExcludedCount = Interface.ExcludedCount;
inline int& MateLimit = Interface.MateLimit;
inline bool& OwnBook = Interface.OwnBook;
inline int& MoveOverhead = Interface.MoveOverhead;
inline Move& ExpectedReply = Interface.ExpectedReply;
inline uint64_t& ExpectedReplyKey = Interface.ExpectedReplyKey;
inline uint64_t& ScoredMoveKey = Interface.ScoredMoveKey;
inline int& ScoredMoveScore = Interface.ScoredMoveScore;
inline bool& PonderOn = Interface.PonderOn;
inline bool& PonderDue = Interface.PonderDue;
inline bool& XboardPondering = Interface.XboardPondering;
inline bool& PonderMissed = Interface.PonderMissed;
inline Move& PonderReply = Interface.PonderReply;
inline uint64_t& UciStartKey = Interface.UciStartKey;
inline bool& NoPosition = Interface.NoPosition;
inline std::deque<std::string>& PendingLines = Interface.PendingLines;
inline std::deque<std::string>& UnheardLines = Interface.UnheardLines;
inline bool& KeptSearchStart = Interface.KeptSearchStart;
inline bool& InputEnded = Interface.InputEnded;
inline bool& QuitWhileWaiting = Interface.QuitWhileWaiting;
inline bool& MoveAbandoned = Interface.MoveAbandoned;
inline bool& SliceGoesOn = Interface.SliceGoesOn;
inline bool& AnalysisIdle = Interface.AnalysisIdle;
inline auto& Turn = Interface.Turn;
inline bool& LimitStrength = Interface.LimitStrength;
inline int& Elo = Interface.Elo;
inline uint32_t& Seed = Interface.Seed;
inline bool& ResignEnabled = Interface.ResignEnabled;
inline int& ResignThreshold = Interface.ResignThreshold;

}  // namespace velmo
