// The xboard protocol: features, game control, time controls, edit mode, the opponent's
// moves, analysis mode and take-backs. "xboard" and "new" are carried out by the dispatcher.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "book/book.h"
#include "core/attacks.h"
#include "core/bitboards.h"
#include "core/castling.h"
#include "core/fen.h"
#include "core/hash.h"
#include "core/init.h"
#include "interface/x.h"
#include "movegen/legal.h"

namespace velmo {

namespace {

// The en passant square a side change took from the side to move, kept so that changing back
// before any move is made gives it back (xboard sends "black" then "white" before "go" when
// the user picks Machine White): the key and game length right after that change, and the
// side the square belongs to.
struct TakenEnPassant {
  int Square = 0;
  int Side = White;
  uint64_t KeyAfter = 0;
  int GameMovesAfter = 0;
};
TakenEnPassant Taken;

// The side to move changes and the position's key, en passant square and check flag with
// it; a change that would leave the side not to move in check is not made. The en passant
// square is the side to move's alone, so it goes with a change, and comes back when the
// side changes back on the same board.
void SetSideToMove(int side) {
  if (side == SideToMove) return;
  PlyState& state = PlyStates()[1];
  if (IsAttackedBy(side, KingSquare(state, 1 - side))) return;
  const TakenEnPassant before = Taken;
  const bool returning = before.Square != 0 && before.Side == side &&
                         before.KeyAfter == state.Key && before.GameMovesAfter == GameMoveCount;
  if (state.EpSquare != 0) state.Key ^= EpKey[state.EpSquare];
  Taken = {state.EpSquare, SideToMove, 0, 0};
  state.EpSquare = 0;
  if (returning) {
    state.EpSquare = before.Square;
    state.Key ^= EpKey[state.EpSquare];
  }
  state.Key ^= SideKey;
  if (Taken.Square != 0) Taken.KeyAfter = state.Key, Taken.GameMovesAfter = GameMoveCount;
  SideToMove = side;
  HistoryKey(GamePly) = state.Key;
  state.InCheck = IsAttackedBy(1 - side, KingSquare(state, side));
}

// The board being edited. Edit mode works on this copy, so that the game position stays
// whole (and usable by any command) until "." turns the copy into the new position.
Bitboard EditMen[2][7];

}  // namespace

void XboardProtover(std::string_view, std::string_view) {
  WriteLine("feature setboard=1");
  WriteLine("feature ping=1");
  WriteLine("feature myname=\"Velmo 4.12.1\"");
  WriteLine("feature memory=1");
  WriteLine("feature egt=\"velmo\"");
  WriteLine("feature exclude=1");
  WriteLine("feature smp=1");
  WriteLine("feature variants=\"normal,fischerandom\"");
  // The settings a user changes, for xboard's Engine Settings dialog, with their values now.
  WriteLine("feature option=\"MultiPV -spin " + std::to_string(MultiPv) + " 1 " +
            std::to_string(MaxMultiPv) + "\"");
  WriteLine("feature option=\"Resign -spin " + std::to_string(ResignEnabled ? ResignThreshold : 0) +
            " 0 " + std::to_string(MaxResign) + "\"");
  WriteLine(std::string("feature option=\"Book -check ") + (OwnBook ? "1" : "0") + "\"");
  // The working folder ("\\" in the settings) shown as ".", so that no backslash stands
  // before the closing quote.
  WriteLine("feature option=\"Tables -path " + std::string(EgtbPath == "\\" ? "." : EgtbPath) +
            "\"");
  WriteLine("feature option=\"Clear Hash -button\"");
  WriteLine(std::string("feature option=\"UCI_LimitStrength -check ") +
            (LimitStrength ? "1" : "0") + "\"");
  WriteLine("feature option=\"UCI_Elo -spin " + std::to_string(Elo) + " " + std::to_string(MinElo) +
            " " + std::to_string(MaxElo) + "\"");
  WriteLine("feature option=\"Seed -spin " + std::to_string(Seed) + " 0 " +
            std::to_string(MaxSeed) + "\"");
  WriteLine("feature done=1");
}

// "variant NAME": fischerandom plays Chess960 from the next position set up (xboard sends it
// after "new", then the start position); normal plays standard chess again.
void XboardVariant(std::string_view, std::string_view rest) {
  if (rest == "fischerandom") {
    SetChess960(true, true);
    UseBook = false;
  } else if (rest == "normal") {
    SetChess960(false, false);
  } else {
    WriteLine("Error (unknown variant): " + std::string(rest));
  }
}

// "option NAME=VALUE" (a button without a value): a setting from the Engine Settings dialog.
void XboardOption(std::string_view, std::string_view rest) {
  const size_t equals = rest.find('=');
  const std::string_view name = rest.substr(0, equals);
  const std::string_view value = equals == std::string_view::npos ? "" : rest.substr(equals + 1);
  if (name == "MultiPV") {
    SetMultiPv(Number(value));
  } else if (name == "Resign") {
    SetResign(Number(value));
  } else if (name == "Book") {
    OwnBook = value != "0";
  } else if (name == "Tables") {
    SetEgtbPath(value);
  } else if (name == "Clear Hash") {
    ClearHash();
  } else if (name == "UCI_LimitStrength") {
    LimitStrength = value == "1";
  } else if (name == "UCI_Elo") {
    SetElo(Number(value));
  } else if (name == "Seed") {
    SetSeed(Number(value));
  }
}

// "hard" and "easy": pondering on and off.
void XboardHard(std::string_view, std::string_view) { PonderOn = true; }
void XboardEasy(std::string_view, std::string_view) { PonderOn = false; }

// "memory N": N megabytes for all the hash tables together.
void XboardMemory(std::string_view, std::string_view rest) { SetMemory(Number(rest)); }

// "cores N": the threads that search.
void XboardCores(std::string_view, std::string_view rest) { SetThreads(Number(rest)); }

// "egtpath velmo PATH": the folder of the engine's own tables; other kinds are not its own.
void XboardEgtPath(std::string_view, std::string_view rest) {
  WordCursor words(rest, 1);
  if (words.Next() == "velmo") SetEgtbPath(words.Rest());
}

// "exclude MOVE" and "include MOVE" (or "all"): the root moves an analysis leaves out, until
// the position changes.
void XboardExclude(std::string_view, std::string_view rest) {
  const auto excluded = [](Move move) {
    return std::find(ExcludedMoves, ExcludedMoves + ExcludedCount, move) !=
           ExcludedMoves + ExcludedCount;
  };
  if (rest == "all") {
    ForEachLegalMove(SideToMove, 1, [&](Move move) {
      if (!excluded(move)) ExcludedMoves[ExcludedCount++] = move;
    });
    return;
  }
  const Move move = ParseGameMove(rest);
  if (move != 0 && !excluded(move)) ExcludedMoves[ExcludedCount++] = move;
}

void XboardInclude(std::string_view, std::string_view rest) {
  if (rest == "all") {
    ExcludedCount = 0;
    return;
  }
  const Move move = ParseGameMove(rest);
  Move* const end = std::remove(ExcludedMoves, ExcludedMoves + ExcludedCount, move);
  ExcludedCount = int(end - ExcludedMoves);
}

// "hint": the reply the engine expects, or the move a short search finds.
void XboardHint(std::string_view, std::string_view) {
  Move move = 0;
  if (ExpectedReplyKey == PlyStates()[1].Key && ExpectedReply != 0 &&
      ParseGameMove(MoveText(ExpectedReply)) == ExpectedReply)
    move = ExpectedReply;
  if (move == 0) move = QuickMove();
  if (move != 0) WriteLine("Hint: " + MoveText(move));
}

// "draw": the opponent offers a draw, and the engine accepts ("offer draw") when the search of
// its last move, made in the position now on the board, scored it a quarter of a pawn or more
// worse for itself, or, from the 40th move on, not better than a tenth of a pawn: a level
// ending. After a book move, or once the position has changed, it plays on.
void XboardDraw(std::string_view, std::string_view) {
  constexpr int WorseScore = -25, LevelScore = 10, LevelEndingPly = 80;
  if (ForceMode || AnalyzeMode || ScoredMoveKey == 0 || ScoredMoveKey != PlyStates()[1].Key) return;
  if (ScoredMoveScore <= WorseScore || (ScoredMoveScore <= LevelScore && GamePly >= LevelEndingPly))
    WriteLine("offer draw");
}

// "bk": the book's moves for the position with the share of its lines that play each, each
// line beginning with a space, and an empty line to end.
void XboardBook(std::string_view, std::string_view) {
  const int total = UseBook && OwnBook ? BookProbe(GameMoveCount) : 0;
  if (total == 0) WriteLine(" no book move here");
  for (const BookCandidate& candidate : BookCandidates) {
    if (total == 0 || candidate.pair == 0) break;
    const Move move = BookMoveToMove(candidate.pair);
    WriteLine(" " + MoveText(move) + " " + std::to_string(candidate.weight) + " (" +
              std::to_string(candidate.weight * 100 / total) + "%)");
  }
  WriteLine("");
}

void XboardPing(std::string_view, std::string_view rest) { WriteLine("pong " + std::string(rest)); }

void XboardForce(std::string_view, std::string_view) {
  ForceMode = true;
  EngineToMove = false;
}

void XboardGo(std::string_view, std::string_view) {
  ForceMode = false;
  EngineToMove = true;
}

void XboardWhite(std::string_view, std::string_view) { SetSideToMove(White); }
void XboardBlack(std::string_view, std::string_view) { SetSideToMove(Black); }

void XboardLevel(std::string_view line, std::string_view) {
  FixedDepth = 0;
  WordCursor words(line);
  const std::string_view moves = words.Next();
  const std::string_view base = words.Next();
  const std::string_view increment = words.Next();

  // 0 moves is the whole game; a count below that is read as one move per control.
  MovesPerControl = IntNumber(moves);
  TimeMode = MovesPerControl == 0 ? WholeGameMode : MovesPerControlMode;
  if (MovesPerControl < 0) MovesPerControl = 1;
  const size_t colon = base.find(':');
  if (colon != std::string_view::npos) {
    const long long minutes = Number(base.substr(0, colon));
    const long long seconds = Number(base.substr(colon + 1));
    RemainingTime = ClampedInt(double(minutes) * 6000 + double(seconds) * 100);
  } else {
    RemainingTime = ClampedInt(double(Number(base)) * 6000);
  }
  // Only whether there is an increment matters; xboard sends fractions such as 0.1.
  const double seconds = std::atof(std::string(increment).c_str());
  Increment = seconds > 0 ? ClampedInt(std::ceil(seconds)) : 0;
  MovesLeft = MovesPerControl;
}

void XboardSt(std::string_view, std::string_view rest) {
  TimeMode = FixedTimeMode;
  MovesPerControl = 0;
  TimePerMove = ClampedInt(IntNumber(rest) * 100.0);
  Increment = 0;
  FixedDepth = 0;
}

void XboardSd(std::string_view, std::string_view rest) {
  MaxDepth = IntNumber(rest);
  FixedDepth = 1;
}

void XboardTime(std::string_view, std::string_view rest) { RemainingTime = IntNumber(rest); }

void XboardPost(std::string_view, std::string_view) { PostFlag = true; }
void XboardNoPost(std::string_view, std::string_view) { PostFlag = false; }

void XboardEdit(std::string_view, std::string_view) {
  EditMode = true;
  EditColour = White;
  UseBook = false;
  for (int side = White; side <= Black; side++)
    for (int type = 0; type <= King; type++) EditMen[side][type] = Board().Men[side][type];
}

void EditSwitchColour(std::string_view, std::string_view) { EditColour = 1 - EditColour; }

void EditClear(std::string_view, std::string_view) {
  for (auto& army : EditMen)
    for (Bitboard& men : army) men = 0;
}

// "Pe4": a piece of the edit colour onto a square, replacing whatever stood there.
void EditPlacePiece(std::string_view line, std::string_view) {
  const int type = line.empty() ? 0 : PieceTypeOfLetter(line[0]);
  if (type == 0 || line.size() < 3) return;
  const int square = SquareFromName(line.substr(1, 2));
  if (square == NoSquare) return;
  for (auto& army : EditMen)
    for (Bitboard& men : army) men &= ~SquareMask[square];
  EditMen[EditColour][type] |= SquareMask[square];
  EditMen[EditColour][0] |= SquareMask[square];
}

// ".": the edited board becomes the game position, with the castling rights its kings and
// rooks allow and the last selected colour to move. A board that cannot be played (not one
// king a side, a pawn on the first or last rank, the side not to move in check) is refused
// by the position setup, and the game position stays as it was.
void EditDone(std::string_view, std::string_view) {
  EditMode = false;
  char letters[64] = {};
  for (int side = White; side <= Black; side++)
    for (int type = Pawn; type <= King; type++)
      for (Bitboard b = EditMen[side][type]; b; b = PopLowest(b))
        letters[LowestSquare(b)] = char(PieceLetters[type] + (side == Black ? 'a' - 'A' : 0));
  std::string fen = PlacementText(letters);
  fen += EditColour == White ? " w " : " b ";
  fen += CastlingText(CastlingRightsAtHome(EditMen));
  fen += " -";
  SetupFromFen(fen);
  MovesLeft = MovesPerControl;
}

void XboardOpponentMove(std::string_view line, std::string_view) {
  const std::string_view word = line.substr(0, line.find(' '));
  const Move move = ParseGameMove(word);
  if (move == 0) {
    WriteLine("Illegal move: " + std::string(word));
    return;
  }
  RecordGameMove(move);
  // Analysis looks at positions: it claims no results.
  if (AnalyzeMode) return;
  PrintDrawLines();
  if (!ForceMode) EngineToMove = true;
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
