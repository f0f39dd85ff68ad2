// The engine's turn: time allocation, the search, the move made on the game board and the
// lines that report it; and the board update shared by every move of the game.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include <string>
#include <tuple>

#include "book/book.h"
#include "core/attacks.h"
#include "core/bitboards.h"
#include "core/castling.h"
#include "core/make.h"
#include "core/preeval.h"
#include "core/tt.h"
#include "egtb/egtb.h"
#include "interface/x.h"
#include "movegen/captures.h"
#include "movegen/genmoves.h"
#include "movegen/legal.h"
#include "search/history.h"
#include "search/search.h"
#include "search/think.h"

namespace velmo {

namespace {

// The time allotment. Moves per control: the last move of a control gets LastMoveShare of
// the clock, an early move of an xboard control EarlyMoveShares shares of it; the whole game:
// a GameShareWithIncrement-th of the clock with an increment, else a GameShare-th.
constexpr double EarlyMoveShares = 1.3;
constexpr int GameShareWithIncrement = 20;
constexpr int GameShare = 30;
// Nodes between two clock polls: few when the allotment is short (centiseconds).
constexpr int64_t FixedTimePollNodes = 50000;
constexpr int64_t LongPollNodes = 250000;  // above LongAllotment
constexpr int64_t MediumPollNodes = 100000;
constexpr int64_t ShortPollNodes = 1000;  // at ShortAllotment and below, moves per control
constexpr int LongAllotment = 500;
// The depth of the short search behind a hint.
constexpr int QuickDepth = 6;
constexpr int ShortAllotment = 200;

// Whether the pseudo-legal move leaves the mover's king safe in the game position.
bool IsLegal(Move move) {
  const bool legal = MakeMove(SideToMove, move, 1);
  UnmakeMove(SideToMove, move);
  return legal;
}

}  // namespace

Move QuickMove() {
  bool any = false;
  ForEachLegalMove(SideToMove, 1, [&](Move) { any = true; });
  if (!any) return 0;
  const auto limits = std::tuple(FixedDepth, MaxDepth, TimeMode, TimeForMove, NodeLimit, PostFlag,
                                 NodeInterval, MultiPv);
  FixedDepth = 1, MaxDepth = QuickDepth, TimeMode = FixedTimeMode, TimeForMove = INT_MAX;
  NodeLimit = 0, PostFlag = false, NodeInterval = FixedTimePollNodes, MultiPv = 1;
  const Move move = Think();
  std::tie(FixedDepth, MaxDepth, TimeMode, TimeForMove, NodeLimit, PostFlag, NodeInterval,
           MultiPv) = limits;
  return move;
}

void RecordGameMove(Move move) {
  TakeBackRecord& taken = TakeBacks[TakeBackCount++ % GameMovesSize];
  if (TakeBackKept < GameMovesSize) TakeBackKept++;
  taken = {move,          SideToMove, PlyStates()[1], HalfMoveClock()[1],
           GameMoveCount, MovesLeft,  UseBook,        ResignCount};
  MakeMove(SideToMove, move, 1);
  // The list only serves the book; a game longer than it plays on without recording.
  if (GameMoveCount < GameMovesSize) GameMoves[GameMoveCount++] = move & FromToMask;
  PlyStates()[1] = PlyStates()[2];
  HalfMoveClock()[1] = HalfMoveClock()[2];
  HistoryKey(++GamePly) = PlyStates()[1].Key;
  SideToMove = 1 - SideToMove;
  PlyStates()[1].InCheck = IsAttackedBy(1 - SideToMove, KingSquare(PlyStates()[1], SideToMove));
  ExcludedCount = 0;
}

bool TakeBackGameMove() {
  if (TakeBackKept == 0) return false;
  TakeBackKept--;
  const TakeBackRecord& taken = TakeBacks[--TakeBackCount % GameMovesSize];
  GamePly--;
  PlyStates()[1] = taken.Before;
  UnmakeMove(taken.Side, taken.Made);
  HalfMoveClock()[1] = taken.Clock;
  GameMoveCount = taken.GameMoves;
  SideToMove = taken.Side;
  MovesLeft = taken.MovesLeft;
  UseBook = taken.UseBook;
  ResignCount = taken.ResignCount;
  ExcludedCount = 0;
  return true;
}

namespace {

// The square a move's text names as its destination: the king's, or in a Chess960 game for a
// castling its rook's (the king taking its own rook).
int TextDestination(Move move, int side) {
  if (!(move & MoveCastle) || !Chess960) return MoveTo(move);
  return CastlingEndingOn(side, MoveTo(move)).RookFrom;
}

}  // namespace

bool TextNamesMove(std::string_view text, Move move, int side) {
  bool isShort = false;
  if (Chess960 && IsCastlingLetters(text, isShort))
    return (move & MoveCastle) && move == Castlings[side][isShort ? CastleShort : CastleLong].Word;
  if (text.size() < 4 || text.size() > 5) return false;
  const int from = SquareFromName(text.substr(0, 2));
  const int to = SquareFromName(text.substr(2, 2));
  if (from == NoSquare || to == NoSquare) return false;
  if (MoveFrom(move) != from || TextDestination(move, side) != to) return false;
  if (!(move & MovePromotion)) return true;
  // The promotion letter in either case; none means a queen.
  int promotion = Queen;
  if (text.size() == 5) {
    const char letter = text[4] >= 'a' && text[4] <= 'z' ? char(text[4] - 'a' + 'A') : text[4];
    const int type = PieceTypeOfLetter(letter);
    promotion = type >= Knight && type <= Queen ? type : 0;
  }
  return PromotionType(move) == promotion;
}

Move ParseGameMove(std::string_view text) {
  // Only a move the generators make, and that MakeMove finds legal, is taken.
  const int side = SideToMove;
  GenerateCaptures(side, 1);
  GenerateQuiets(side, 1);
  for (const int32_t* row : {CaptureList()[1], QuietList()[1]}) {
    for (int i = 1; i <= row[0]; i++) {
      const Move m = row[i];
      if (TextNamesMove(text, m, side)) return IsLegal(m) ? m : 0;
    }
  }
  return 0;
}

void PrintDrawLines() {
  if (HalfMoveClock()[1] >= FiftyMoveHalfMoves) WriteLine("1/2-1/2 {50 Moves Rule}");
  if (IsGameRepetition()) WriteLine("1/2-1/2 {Repetition}");
  // Only a position no sequence of moves can mate in: a front end that checks claims scores
  // a wrong one as a loss.
  if (MateImpossible()) WriteLine("1/2-1/2 {Insufficient Material}");
}

void AllocateTime() {
  const double remaining = RemainingTime;
  if (TimeMode == FixedTimeMode) {
    TimeForMove = TimePerMove;
    NodeInterval = FixedTimePollNodes;
  } else if (TimeMode == MovesPerControlMode) {
    if (MovesLeft < 1) MovesLeft = MovesPerControl;
    const int left = MovesLeft > 0 ? MovesLeft : 1;
    // The last move of a control keeps 30 % of the clock in every protocol; before it, the
    // early moves of an xboard control get 1.3 shares, which never comes to the whole clock.
    if (left == 1)
      TimeForMove = static_cast<int>(remaining * LastMoveShare);
    else if (left > MovesPerControl / 2.0 && XboardMode)
      TimeForMove = static_cast<int>(remaining * EarlyMoveShares / left);
    else
      TimeForMove = static_cast<int>(remaining / left);
    MovesLeft--;
    NodeInterval = TimeForMove > LongAllotment    ? LongPollNodes
                   : TimeForMove > ShortAllotment ? MediumPollNodes
                                                  : ShortPollNodes;
  } else {
    TimeForMove = static_cast<int>(Increment != 0 ? remaining / GameShareWithIncrement
                                                  : remaining / GameShare);
    NodeInterval = TimeForMove < ShortAllotment ? MediumPollNodes : LongPollNodes;
  }
  // The lag the front end asks to keep back, from an allotment made from the clock.
  if (TimeMode != FixedTimeMode && MoveOverhead > 0)
    TimeForMove = std::max(1, TimeForMove - MoveOverhead / 10);
}

namespace {

// The end of the engine's turn: an infinite or ponder search reports only when the front end
// says so, and a "quit" then ends it without a move; a search the front end took the game
// from plays no move. Where the input cannot be waited for, the turn stays open while a
// slice of its search is due or its move waits for a line that has not come.
void FinishTurn() {
  if (SliceGoesOn) return;
  bool report = !MoveAbandoned;
  // A mate "go mate" asked for is reported at once.
  if (MateProved) Turn.Waits = Infinite = false;
  if (report && Turn.Waits) {
    const SearchEnd end = WaitForSearchEnd();
    if (end == SearchEnd::Later) return;
    report = end == SearchEnd::Report;
  }
  Turn.Open = false;
  if (Turn.Searched) Turn.Best = LevelChoice(Turn.Best);
  EndLevelSearch();
  Slices.On = false;
  EndListening();
  // A ponder search the opponent's move did not hit plays nothing: its reply goes.
  if (XboardPondering) {
    XboardPondering = Pondering = false;
    if (PonderMissed) {
      PonderMissed = false;
      TakeBackGameMove();
      return;
    }
  }
  if (!report) return;

  const Move move = Turn.Best;
  if (move == 0) {
    // No legal move: the result line is out; a UCI front end still waits for an answer.
    if (UciMode && !XboardMode) WriteLine("bestmove 0000");
    return;
  }

  // The reply the search expects: its line's second move, when the line begins with this one.
  const Move reply = Turn.Searched && PvTable[1][0] == move && PvLast[1] >= 2 ? PvTable[1][1] : 0;
  std::string text = MoveText(move);
  RecordGameMove(move);
  ExpectedReply = reply;
  ExpectedReplyKey = reply ? PlyStates()[1].Key : 0;
  ScoredMoveKey = Turn.Searched ? PlyStates()[1].Key : 0;
  ScoredMoveScore = LastScore;
  TakeBackRecord& taken = TakeBacks[(TakeBackCount - 1) % GameMovesSize];
  taken.MovesLeft = Turn.MovesLeft, taken.UseBook = Turn.UseBook;
  taken.ResignCount = Turn.ResignCount;
  if (!XboardMode && reply) text += " ponder " + MoveText(reply);
  WriteLine((XboardMode ? "move " : "bestmove ") + text);
  if (MateFlag) WriteLine(SideToMove == Black ? "1-0 {White Mates}" : "0-1 {Black Mates}");
  PrintDrawLines();
  if (ResignEnabled) {
    // Negated in 64 bits: the settings file may give any int, the most negative one too.
    ResignCount = LastScore < -int64_t{ResignThreshold} ? ResignCount + 1 : 0;
    if (ResignCount > 2) WriteLine("resign");
  }
  // Under xboard with pondering on, the engine thinks on the expected reply next.
  PonderDue = XboardMode && PonderOn && !ForceMode && !AnalyzeMode && reply != 0;
}

}  // namespace

void ChooseAndReportMove() {
  // Without a position (the last one given was refused) there is nothing to play from: the
  // answer comes at once, and never a move of another position.
  if (NoPosition) {
    if (XboardMode) {
      WriteLine("Error (no position): go");
    } else if (UciMode) {
      WriteLine("info string no position: the last one given was refused");
      WriteLine("bestmove 0000");
    }
    return;
  }
  LastScore = 0;
  MateFlag = false;
  // The counters as the turn found them: a take-back of its move gives them back.
  Turn.Open = true;
  Turn.Searched = false;
  Turn.Waits = Infinite || Pondering;
  Turn.MovesLeft = MovesLeft, Turn.ResignCount = ResignCount, Turn.UseBook = UseBook;

  // 1. A book move while at least two book lines continue the game (an infinite search
  // analyses instead).
  BeginListening();
  Move move = 0;
  const bool bookAllowed =
      UseBook && OwnBook && !Infinite && SearchMoveCount == 0 && MateLimit == 0;
  const int total = bookAllowed ? BookProbe(GameMoveCount) : 0;
  if (total > 1) {
    if (MovesLeft < 1) MovesLeft = MovesPerControl;
    const int32_t pair = ChooseBookPair(static_cast<int>(RandomBelow(uint32_t(total))));
    move = pair ? BookMoveToMove(pair) : 0;
    MovesLeft--;
    // A damaged book must not put a move on the board that leaves the king attacked.
    if (!IsMoveValid(SideToMove, move, 1) || !IsLegal(move)) {
      move = 0;
      UseBook = false;
    }
  } else {
    UseBook = false;
  }

  // 2. Otherwise the search.
  if (move == 0) {
    // A ponder search has no clock until its hit: the moves to the control are counted then.
    const int movesLeft = MovesLeft;
    BeginLevelSearch();
    AllocateTime();
    if (XboardPondering) MovesLeft = movesLeft;
    SearchAge = static_cast<uint8_t>((SearchAge + 1) % AgeCount);
    RetryFailedTables();
    BeginSlices();
    move = ThinkListening();
    Turn.Searched = true;
  }
  Turn.Best = move;
  FinishTurn();
}

void StartPonder() {
  if (LevelActive()) return;  // a level thinks on its own time only
  const Move reply = ExpectedReply;
  if (reply == 0 || ExpectedReplyKey != PlyStates()[1].Key ||
      ParseGameMove(MoveText(reply)) != reply)
    return;
  // The expected reply on the board; no pondering where the game would end with it, or where
  // the book would answer it.
  RecordGameMove(reply);
  bool legal = false;
  ForEachLegalMove(SideToMove, 1, [&](Move) { legal = true; });
  const bool drawn =
      HalfMoveClock()[1] >= FiftyMoveHalfMoves || IsGameRepetition() || MateImpossible();
  if (!legal || drawn || (UseBook && OwnBook && BookProbe(GameMoveCount) > 1)) {
    TakeBackGameMove();
    return;
  }
  PonderReply = reply;
  PonderMissed = false;
  XboardPondering = Pondering = true;
  // The thinking lines of a ponder search begin after the reply: xboard is told the reply
  // first, as the protocol asks of lines that leave it out.
  WriteLine("Hint: " + MoveText(reply));
  ChooseAndReportMove();
}

void ContinueTurn() {
  if (SliceGoesOn) Turn.Best = ThinkListening();
  FinishTurn();
}

}  // namespace velmo
