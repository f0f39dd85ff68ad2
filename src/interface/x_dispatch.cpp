// The command dispatcher: one table of rows tested from the top, and the console commands
// that need no protocol (help, setboard, perft, quit, the ignored words).
#include <charconv>
#include <climits>
#include <cstdlib>
#include <string>

#include "core/bitboards.h"
#include "core/castling.h"
#include "core/fen.h"
#include "interface/x.h"
#include "movegen/perft.h"

namespace velmo {

namespace {

enum class When { Always, NotXboard, Console, Uci, Xboard, Edit, Analysis, MoveLike };

using Handler = void (*)(std::string_view line, std::string_view rest);

// Slots a row does not fill are null, and a null first slot marks a row that takes any word. The
// longest row, that of the ignored words, fills all nine, so a tenth spelling needs a larger
// array.
struct CommandRow {
  const char* words[9];  // the accepted spellings; the row with none takes any word
  When condition;
  Handler handler;
};

void ShowHelp(std::string_view, std::string_view) {
  WriteLine("          help                                  - this screen");
  WriteLine("          xboard                                - xboard mode");
  WriteLine("          setboard <FEN>                        - set pieses on board");
  WriteLine("          perft <N>                             - calculate perfomance");
  WriteLine("          epdtest <filename.epd> <time on move> - Run test suite");
  WriteLine("          eval                                  - static evaluation of the position");
  WriteLine(
      "          d                                     - the board, its side to move and FEN");
  WriteLine("          chess960 on|off                       - setboard reads Chess960 FENs");
  WriteLine("          uci                                   - UCI mode: isready, setoption,");
  WriteLine("                                                  ucinewgame, position, go, stop,");
  WriteLine("                                                  ponderhit");
  WriteLine("          xboard commands (after xboard)        - protover, new, force, go, white,");
  WriteLine("                                                  black, level, st, sd, time, otim,");
  WriteLine("                                                  post, nopost, analyze, exit, undo,");
  WriteLine("                                                  remove, edit, ping, ?, hint, bk,");
  WriteLine("                                                  option, memory, egtpath, exclude,");
  WriteLine("                                                  include, moves such as e2e4");
  WriteLine("          quit                                  - end the program");
}

// "d": the board from rank 8 down, the side to move, the castling rights, the en passant
// square and the position's FEN.
void ShowBoard(std::string_view, std::string_view) {
  // Squares are numbered rank * 8 + file from a1 = 0 to h8 = 63, so counting ranks down prints
  // rank 8 first.
  for (int rank = 7; rank >= 0; rank--) {
    std::string row = " " + std::to_string(rank + 1) + " ";
    for (int file = 0; file < 8; file++) {
      const int piece = PieceOn(rank * 8 + file);
      // The sign of a piece is its colour and the absolute value picks the letter. A negative
      // piece gets 32 added to its capital, which turns a P (80) into a p (112).
      row += piece == 0 ? '.' : char(PieceLetters[std::abs(piece)] + (piece < 0 ? 'a' - 'A' : 0));
      if (file < 7) row += ' ';
    }
    WriteLine(row);
  }
  WriteLine("   a b c d e f g h");
  const std::string fen = PositionFen();
  // Starting at position 1 puts the cursor on the board field; the constructor without a position
  // would already have skipped it. The first Next then drops that field.
  WordCursor fields(fen, 1);
  fields.Next();
  // Each call moves the cursor on, so the three names must stay in the order of the FEN fields.
  // They are views into fen, which has to outlive them.
  const std::string_view side = fields.Next(), castling = fields.Next(), ep = fields.Next();
  WriteLine(std::string("Side to move: ") + (side == "w" ? "white" : "black"));
  WriteLine("Castling: " + std::string(castling));
  WriteLine("En passant: " + std::string(ep));
  WriteLine("FEN: " + fen);
}

// In the console KQkq name the rooks on their corners, as in standard chess, unless the
// console plays Chess960 ("chess960 on"); a FEN that names its rooks by their files
// (Shredder-FEN) and needs the Chess960 form for them (a king or a castling rook off its
// standard square) is a Chess960 position all the same. The protocols say which game they
// play.
void SetBoard(std::string_view, std::string_view rest) {
  if (UciMode || XboardMode) {
    NoPosition = !SetupFromFen(rest);
    return;
  }
  const bool wasChess960 = Chess960;
  SetChess960(ConsoleChess960, false);
  NoPosition = !SetupFromFen(rest);
  if (NoPosition) return SetChess960(wasChess960, false);
  if (ConsoleChess960 || !FenNamedRookFiles) return;
  SetChess960(true, false);
  SetupFromFen(rest);
  bool standard = true;
  for (int side = White; side <= Black; side++)
    for (int way = CastleShort; way <= CastleLong; way++)
      if (PlyStates()[1].Castling & Castlings[side][way].Right)
        standard = standard && Castlings[side][way].Word == StandardCastlings[side][way].Word &&
                   Castlings[side][way].RookFrom == StandardCastlings[side][way].RookFrom;
  SetChess960(!standard, false);
}

// "chess960 on" or "off": whether the console's positions are Chess960 ones, from the next
// one set up.
void SetConsoleChess960(std::string_view, std::string_view rest) {
  if (rest != "on" && rest != "off") {
    WriteLine("Error (chess960 takes on or off): " + std::string(rest));
    return;
  }
  ConsoleChess960 = rest == "on";
}

// A depth is a plain decimal number of 1..49: the search stack holds plies 1..50.
void RunPerftCommand(std::string_view, std::string_view rest) {
  int depth = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), depth);
  // The end check refuses trailing text such as "5x", and a value too large for an int comes back
  // as an error. A bare "perft" ends here too, because the dispatcher then passes the word itself
  // as the rest.
  if (error != std::errc() || end != rest.data() + rest.size() || depth < 1 || depth > 49) {
    WriteLine("Error (perft depth must be a number from 1 to 49): " + std::string(rest));
    return;
  }
  RunPerft(SideToMove, depth);
}

// Once the flag is set, the NotXboard rows stop matching, so "help" or "perft" falls through to
// the later rows, and "go" is handled by xboard rules even if UCI mode is also on.
void EnterXboard(std::string_view, std::string_view) {
  XboardMode = true;
  WriteLine(" ");
}

void NewGameCommand(std::string_view, std::string_view) {
  if (XboardMode) SetChess960(false, false);  // "variant" follows "new" for another game
  ReseedChoices();
  NewGame();
  NoPosition = false;
}

// UCI "ucinewgame": a new game as xboard's "new" starts one, the tables cleared off the clock
// (the next position from any start then finds them clean).
void UciNewGame(std::string_view, std::string_view) {
  NewGameCommand("", "");
  UciStartKey = 0;
}

// The dispatcher has already cleared EngineToMove when a handler runs, so the value set here
// survives the call.
void Quit(std::string_view, std::string_view) {
  EngineToMove = true;
  ForceMode = false;
  QuitFlag = true;
}

// Gives words that need no action a row of their own, so that they are not answered as unknown.
// "stop" and "?" act through ThinkListening while a search runs; arriving here, they have nothing
// to end.
void Ignore(std::string_view, std::string_view) {}

// Xboard mode is tested first and wins when both flags are set. With neither set, "go" does
// nothing and prints nothing.
void ProtocolGo(std::string_view line, std::string_view rest) {
  if (XboardMode)
    XboardGo(line, rest);
  else if (UciMode)
    UciGo(line, rest);
}

// Only the first word is echoed: "foo bar" gives "Unknown command,foo".
void UnknownCommand(std::string_view line, std::string_view) {
  WriteLine("Unknown command," + std::string(line.substr(0, line.find(' '))));
}

// The rows in the order they are tested.
const CommandRow CommandTable[] = {
    {{"epdtest"}, When::NotXboard, RunEpdCommand},
    {{"eval"}, When::Always, PrintEvaluation},
    {{"help"}, When::NotXboard, ShowHelp},
    {{"d"}, When::Always, ShowBoard},
    {{"setboard"}, When::Always, SetBoard},
    {{"perft"}, When::NotXboard, RunPerftCommand},
    {{"chess960"}, When::Console, SetConsoleChess960},
    {{"xboard"}, When::NotXboard, EnterXboard},
    {{"uci", "Uci", "UCI"}, When::Always, UciHandshake},
    {{"isready"}, When::Uci, UciIsReady},
    {{"setoption"}, When::Uci, UciSetOption},
    {{"position"}, When::Uci, UciPosition},
    {{"ucinewgame"}, When::Uci, UciNewGame},
    {{"protover"}, When::Xboard, XboardProtover},
    {{"ping"}, When::Xboard, XboardPing},
    {{"new"}, When::Xboard, NewGameCommand},
    {{"edit"}, When::Xboard, XboardEdit},
    {{"quit"}, When::Always, Quit},
    {{"option"}, When::Xboard, XboardOption},
    {{"variant"}, When::Xboard, XboardVariant},
    {{"memory"}, When::Xboard, XboardMemory},
    {{"egtpath"}, When::Xboard, XboardEgtPath},
    {{"cores"}, When::Xboard, XboardCores},
    {{"exclude"}, When::Xboard, XboardExclude},
    {{"include"}, When::Xboard, XboardInclude},
    {{"hint"}, When::Xboard, XboardHint},
    {{"draw"}, When::Xboard, XboardDraw},
    {{"bk"}, When::Xboard, XboardBook},
    {{"hard"}, When::Xboard, XboardHard},
    {{"easy"}, When::Xboard, XboardEasy},
    {{"random", "otim", "?", "draw", "result", "accepted", "easy", "hard", "stop"},
     When::Always,
     Ignore},
    // What xboard tells of the game and the opponent, for information only.
    {{"computer", "name", "rating", "ics", "rejected"}, When::Xboard, Ignore},
    {{"force"}, When::Xboard, XboardForce},
    {{"go"}, When::Always, ProtocolGo},
    {{"white"}, When::Xboard, XboardWhite},
    {{"black"}, When::Xboard, XboardBlack},
    {{"level"}, When::Xboard, XboardLevel},
    {{"st"}, When::Xboard, XboardSt},
    {{"sd"}, When::Xboard, XboardSd},
    {{"time"}, When::Xboard, XboardTime},
    {{"post"}, When::Xboard, XboardPost},
    {{"nopost"}, When::Xboard, XboardNoPost},
    {{"analyze"}, When::Xboard, XboardAnalyze},
    {{"exit"}, When::Xboard, XboardExit},
    {{"undo"}, When::Xboard, XboardUndo},
    {{"remove"}, When::Xboard, XboardRemove},
    {{"ponderhit"}, When::Uci, Ignore},
    {{"c"}, When::Edit, EditSwitchColour},
    {{"#"}, When::Edit, EditClear},
    {{"."}, When::Edit, EditDone},
    {{"."}, When::Analysis, XboardAnalysisStatus},
    {{}, When::Edit, EditPlacePiece},
    {{}, When::MoveLike, XboardOpponentMove},
    {{}, When::Always, UnknownCommand},
};

bool RowApplies(const CommandRow& row, std::string_view word) {
  bool matched = row.words[0] == nullptr;
  for (const char* spelling : row.words)
    if (spelling && word == spelling) matched = true;
  if (!matched) return false;
  switch (row.condition) {
    case When::Always:
      return true;
    case When::NotXboard:
      return !XboardMode;
    case When::Console:
      return !XboardMode && !UciMode;
    case When::Uci:
      return UciMode;
    case When::Xboard:
      return XboardMode;
    case When::Edit:
      return EditMode;
    case When::Analysis:
      return XboardMode && AnalyzeMode;
    case When::MoveLike:
      return XboardMode && LooksLikeMove(word);
  }
  return false;
}

}  // namespace

bool LooksLikeMove(std::string_view word) {
  bool isShort = false;
  if (Chess960 && IsCastlingLetters(word, isShort)) return true;
  return word.size() >= 2 && word.size() <= 5 && word[0] >= 'a' && word[0] <= 'h' &&
         word[1] >= '1' && word[1] <= '8';
}

long long Number(std::string_view text) {
  // A number too large for the type reads as the largest one (and likewise below), which
  // every caller treats as out of its range.
  return std::strtoll(std::string(text).c_str(), nullptr, 10);
}

// The limits are tested before the cast because converting a double outside the int range is
// undefined. Within it the fraction is dropped: 3.9 gives 3 and -3.9 gives -3.
int ClampedInt(double value) {
  if (!(value == value)) return 0;  // not a number
  if (value >= double(INT_MAX)) return INT_MAX;
  if (value <= double(INT_MIN)) return INT_MIN;
  return static_cast<int>(value);
}

int IntNumber(std::string_view text) {
  // The comparison is made in the wider type, before narrowing: 3000000000 becomes 2147483647
  // instead of wrapping.
  const long long value = Number(text);
  return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

std::string_view NextToken(std::string_view line, size_t position) {
  // Position 0 must be refused here, as subtracting 1 from it would wrap round. In "go depth 5",
  // position 4 gives "depth" and position 3, the space, gives an empty token.
  if (position < 1 || position > line.size()) return {};
  const std::string_view from = line.substr(position - 1);
  return from.substr(0, from.find(' '));
}

void DispatchCommand(std::string_view line) {
  if (line.empty()) return;
  // Any line that is not empty withdraws a pending request for an engine move, so a handler that
  // wants one must set the flag itself.
  EngineToMove = false;
  const size_t space = line.find(' ');
  // A line that starts with a space has an empty word, which only the rows without spellings can
  // take.
  const std::string_view word = line.substr(0, space);
  // Without a space the rest is the whole line, not an empty text, so a handler cannot take a
  // filled rest as proof of an argument.
  std::string_view rest = space == std::string_view::npos ? line : line.substr(space + 1);
  // A handler whose arguments may run past 100 characters has to read them from line, which is
  // passed uncut.
  if (rest.size() > 100) rest = rest.substr(0, 100);
  for (const CommandRow& row : CommandTable) {
    if (RowApplies(row, word)) {
      row.handler(line, rest);
      return;
    }
  }
}

}  // namespace velmo
