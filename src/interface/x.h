// The command interface: start-up and the main loop, the dispatcher that carries out console
// commands and hands protocol commands to their handlers, and the handlers (the shared state
// is in x_state.h).
#pragma once

#include <string>
#include <string_view>

#include "core/params.h"
#include "egtb/egtb.h"
#include "interface/x_state.h"
#include "search/threads.h"

namespace velmo {

// Reads velmo.cfg from the working folder (writing the default file when it is missing or
// too short) and allocates the hash tables from it.
void ReadConfig();

// Gives the transposition table (per array) and the pawn hash that many entries, contents
// discarded. A size below 1 gives 1; when the memory cannot be had the previous table stays
// and, in UCI mode, an "info string" line says so.
void ResizeHashTables(int64_t ttEntries, int64_t pawnEntries);

// The same for one of the two: the other table keeps its size and its contents.
void ResizeTranspositionTable(int64_t ttEntries);
void ResizePawnHash(int64_t pawnEntries);

// The settings both protocols offer, each kept to its range: the hash tables in megabytes
// (xboard's memory, for all of them together), the lines of a MultiPV search, the resign
// threshold (0: never), and "Clear Hash", which empties the tables and the history.
constexpr long long MinHashMegabytes = 1, MaxHashMegabytes = 65536;
constexpr long long MinPawnMegabytes = 1, MaxPawnMegabytes = 8;
constexpr long long MaxMultiPv = 256;
constexpr long long MaxResign = 100000;
constexpr long long MaxMoveOverhead = 5000;
constexpr long long MaxThreads = MaxSearchThreads;
constexpr long long MinElo = 600, MaxElo = 2000;
constexpr long long MaxSeed = 2147483647;
void SetHashMegabytes(long long megabytes);
void SetPawnHashMegabytes(long long megabytes);
void SetMemory(long long megabytes);
void SetMultiPv(long long lines);
void SetResign(long long centipawns);
void SetMoveOverhead(long long milliseconds);
void SetThreads(long long count);
void SetElo(long long elo);
void SetSeed(long long seed);

// Levels below full strength: whether one is in force (UCI_Elo at its maximum plays as off);
// the search of the engine's turn set up for it (a node budget, several lines, one thread);
// the move it plays, chosen among the lines the search found; the turn's settings given back;
// and the engine's random choices started again from the seed at a new game (seed 0: the
// stream goes on).
bool LevelActive();
void BeginLevelSearch();
Move LevelChoice(Move best);
void EndLevelSearch();
void ReseedChoices();
void ClearHash();

// TimeForMove and NodeInterval for the time control in force (moves per control, whole game
// or increment, fixed time per move).
void AllocateTime();

// The engine's turn: a book move or a search, made on the game board and reported with the
// game-end and resign lines that follow. Where the input cannot be waited for, the turn of a
// waiting search stays open (Turn.Open) when it returns: ContinueTurn carries it on.
void ChooseAndReportMove();
void ContinueTurn();

// xboard pondering: the engine's next turn begun on the expected reply, made on the board.
void StartPonder();

// A short search of the game position, shown nowhere (the limits of the game's searches kept):
// its move, or 0 when the side to move has none.
Move QuickMove();

// Makes a move on the game board and moves the game on: the game move list, the ply-1
// record, the clock, the key history, the side to move and its check flag.
void RecordGameMove(Move move);

// Takes the last game move back: the board, its record, clock, key history and game list as
// they were before it. False when no move is kept to take back.
bool TakeBackGameMove();

// The legal move of the game position that a coordinate text (e2e4, e7e8q) names, or 0.
Move ParseGameMove(std::string_view text);

// Whether the text names side's move: its squares (the king taking its own rook for a
// castling in a Chess960 game, or O-O and O-O-O there) and, for a promotion, its piece's
// letter in either case (none: a queen). Reads no board: a search may be under way on it.
bool TextNamesMove(std::string_view text, Move move, int side);

// The draw lines that follow a move made on the game board, in their fixed order.
void PrintDrawLines();

// Where the command lines come from: standard input through the platform, unless a harness
// (the fuzz targets, the web page's worker) feeds them. Read waits for the next line and is
// false at the end of the input; Waiting tells without waiting whether Read would return at
// once.
struct LineSource {
  bool (*Read)(std::string& line);
  bool (*Waiting)();
};
extern LineSource Input;

// The next command: a line kept during a search first, then the input; false at its end.
bool NextCommandLine(std::string& line);

// The search of a turn begins to listen: the lines kept behind the command that started it
// are its to hear first. Ended, what it has not heard is kept for the main loop.
void BeginListening();
void EndListening();

// Nodes per slice of a search that waits for the front end, where the input cannot be waited
// for (a page's worker without memory shared with the page, which hears its lines only
// between calls); 0 where it can: such searches then run whole.
extern int64_t SliceNodes;

// Prepares the slices of a search about to start: on only when SliceNodes is set and the
// search waits for the front end.
void BeginSlices();

// Think, hearing the front end at the clock polls (in UCI and xboard mode): "stop",
// "isready", "ponderhit", "quit" and xboard's "?" and "." are heard at once, every other line
// is kept for after the search.
Move ThinkListening();

// Waits, after an infinite or ponder search, for the front end's "stop" (or "ponderhit"):
// Report then, NoMove when a "quit" (or the end of the input) came instead, Later when the
// input cannot be waited for and no line has come.
enum class SearchEnd { Report, NoMove, Later };
SearchEnd WaitForSearchEnd();

// One xboard analysis of the game position, until a line changes it or every depth is done
// and a line has come; the lines are kept for the main loop.
void Analyze();

// Builds every table and sets up the start position; prints nothing.
void StartUp();

// The search bench: its positions, the depth and the key seed that give the search's
// signature, and the run, which builds the tables with that seed and searches each position
// to depth from a cleared table, writing a line each; its totals.
constexpr int BenchPositionCount = 34;
constexpr int BenchDepth = 9;
constexpr uint32_t BenchSeed = 20261222;
extern const char* const BenchPositions[BenchPositionCount];
struct BenchTotals {
  uint64_t Nodes = 0;
  double Seconds = 0;
};
BenchTotals RunSearchBench(int depth);

// The same positions searched for a fixed time each on that many threads (or, with depth
// above 0, to that depth: the time the threads take to reach it), the nodes of every thread
// counted: the node rate the threads reach together.
BenchTotals RunThreadBench(int threads, int milliseconds, int depth = 0);

// One round of the main loop: the engine's move when a command has asked for one, else the
// next line carried out, else an analysis. False once the program is to end.
bool MainLoopStep();

// Reads and carries out commands until "quit" or the end of standard input.
void MainLoop();

// Carries out one command line.
void DispatchCommand(std::string_view line);

// The token that starts at position (1-based) up to the next space or the end of the line;
// empty when position holds a space or lies past the end.
std::string_view NextToken(std::string_view line, size_t position);

// Walks a command's arguments token by token, as every handler reads them: each token runs
// to the next space, the cursor then moves past it and one space, so two spaces in a row give
// an empty token. It starts after the command word, or at a 1-based position of the line.
class WordCursor {
 public:
  explicit WordCursor(std::string_view line)
      : line_(line),
        at_(line.find(' ') == std::string_view::npos ? line.size() + 1 : line.find(' ') + 2) {}
  WordCursor(std::string_view line, size_t position) : line_(line), at_(position) {}

  // The next token; empty at the end of the line.
  std::string_view Next() {
    const std::string_view token = NextToken(line_, at_);
    at_ += token.size() + 1;
    return token;
  }
  // The line from the cursor to its end.
  std::string_view Rest() const {
    return at_ <= line_.size() ? line_.substr(at_ - 1) : std::string_view();
  }
  // The cursor's 1-based position in the line.
  size_t Position() const { return at_; }

 private:
  std::string_view line_;
  size_t at_;
};

// A word that can be a move: at most five characters, a file letter, then a rank digit.
bool LooksLikeMove(std::string_view word);

// A decimal integer argument; anything that is not one reads as 0, and one too large for the
// type as its largest (or smallest) value.
long long Number(std::string_view text);

// A count that may lie far outside the range of an int (a product of two protocol numbers,
// say) brought to the nearest int.
int ClampedInt(double value);

// A decimal integer argument brought to the nearest int (0 when it is not a number).
int IntNumber(std::string_view text);

// Handlers the dispatcher hands commands to: the whole line and its rest (the text after
// the first space, at most 100 characters).
void UciHandshake(std::string_view line, std::string_view rest);
void UciIsReady(std::string_view line, std::string_view rest);
void UciSetOption(std::string_view line, std::string_view rest);
void UciPosition(std::string_view line, std::string_view rest);
void UciGo(std::string_view line, std::string_view rest);
void XboardProtover(std::string_view line, std::string_view rest);
void XboardPing(std::string_view line, std::string_view rest);
void XboardEdit(std::string_view line, std::string_view rest);
void XboardForce(std::string_view line, std::string_view rest);
void XboardGo(std::string_view line, std::string_view rest);
void XboardWhite(std::string_view line, std::string_view rest);
void XboardBlack(std::string_view line, std::string_view rest);
void XboardLevel(std::string_view line, std::string_view rest);
void XboardSt(std::string_view line, std::string_view rest);
void XboardSd(std::string_view line, std::string_view rest);
void XboardTime(std::string_view line, std::string_view rest);
void XboardPost(std::string_view line, std::string_view rest);
void XboardNoPost(std::string_view line, std::string_view rest);
void XboardAnalyze(std::string_view line, std::string_view rest);
void XboardAnalysisStatus(std::string_view line, std::string_view rest);
void XboardExit(std::string_view line, std::string_view rest);
void XboardUndo(std::string_view line, std::string_view rest);
void XboardRemove(std::string_view line, std::string_view rest);
void XboardOption(std::string_view line, std::string_view rest);
void XboardVariant(std::string_view line, std::string_view rest);
void XboardHard(std::string_view line, std::string_view rest);
void XboardEasy(std::string_view line, std::string_view rest);
void XboardMemory(std::string_view line, std::string_view rest);
void XboardEgtPath(std::string_view line, std::string_view rest);
void XboardCores(std::string_view line, std::string_view rest);
void XboardExclude(std::string_view line, std::string_view rest);
void XboardInclude(std::string_view line, std::string_view rest);
void XboardHint(std::string_view line, std::string_view rest);
void XboardDraw(std::string_view line, std::string_view rest);
void XboardBook(std::string_view line, std::string_view rest);
void EditClear(std::string_view line, std::string_view rest);
void EditSwitchColour(std::string_view line, std::string_view rest);
void EditDone(std::string_view line, std::string_view rest);
void EditPlacePiece(std::string_view line, std::string_view rest);
void XboardOpponentMove(std::string_view line, std::string_view rest);
void RunEpdCommand(std::string_view line, std::string_view rest);
void PrintEvaluation(std::string_view line, std::string_view rest);

}  // namespace velmo
