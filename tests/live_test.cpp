// Dialogues with the built program while it thinks: lines written to it during a search and
// its answers read with their times (stop, isready, ponderhit, quit, go infinite and go
// nodes in UCI; move now, analysis and its status line in xboard; far more threads than
// processors). The bounds are generous,
// for a loaded two-core machine: they tell an answer at once from one after the search.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "helpers.h"

namespace {

using Clock = std::chrono::steady_clock;

// The program with pipes on its input and output, in a scratch folder of its own.
class LiveEngine {
 public:
  LiveEngine() : folder_("live") {
    child_ = velmo::test::StartProgram(folder_.Path().string(), to_, from_);
    if (child_ <= 0) ADD_FAILURE() << "the program did not start";
    signal(SIGPIPE, SIG_IGN);  // this process writes to the program's input
  }
  ~LiveEngine() {
    if (to_ >= 0) close(to_);
    if (child_ > 0 && !ended_) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    close(from_);
  }

  void Send(const std::string& lines) {
    ASSERT_EQ(write(to_, lines.data(), lines.size()), ssize_t(lines.size())) << lines;
  }
  void CloseInput() {
    close(to_);
    to_ = -1;
  }

  // The next output line, waiting at most seconds; false when none came (or output ended).
  bool ReadLine(std::string& line, double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      const size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        seen_.push_back(line);
        return true;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd out = {from_, POLLIN, 0};
      if (poll(&out, 1, int(left)) <= 0) continue;
      char chunk[4096];
      const ssize_t n = read(from_, chunk, sizeof chunk);
      if (n <= 0) return false;
      buffer_.append(chunk, size_t(n));
    }
  }

  // Reads lines until one matches, for at most seconds; the seconds it took, or -1.
  double WaitFor(const std::string& pattern, double seconds, std::string* found = nullptr) {
    const std::regex wanted(pattern);
    const auto start = Clock::now();
    std::string line;
    for (;;) {
      const double spent = std::chrono::duration<double>(Clock::now() - start).count();
      if (spent > seconds || !ReadLine(line, seconds - spent)) return -1;
      if (std::regex_search(line, wanted)) {
        if (found) *found = line;
        return std::chrono::duration<double>(Clock::now() - start).count();
      }
    }
  }

  // Whether a line matching the pattern comes within seconds (the lines read are kept).
  bool Comes(const std::string& pattern, double seconds) { return WaitFor(pattern, seconds) >= 0; }

  // The exit status once the program ends by itself within seconds; -1 if it does not.
  int Exit(double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    std::string line;
    while (Clock::now() < deadline) {
      int status = 0;
      if (waitpid(child_, &status, WNOHANG) == child_) {
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      ReadLine(line, 0.05);
    }
    return -1;
  }

  const std::vector<std::string>& Seen() const { return seen_; }

 private:
  velmo::test::ScratchFolder folder_;
  pid_t child_ = -1;
  int to_ = -1, from_ = -1;
  bool ended_ = false;
  std::string buffer_;
  std::vector<std::string> seen_;
};

// Time enough for any answer "at once" on a loaded machine, and a wait long enough to see
// that nothing comes by itself.
constexpr double AtOnce = 3;
// A bestmove line, its expected reply after "ponder" where the search has one.
const std::string Reply = "( ponder [a-h][1-8][a-h][1-8][nbrq]?)?$";
const std::string BestMove = "^bestmove [a-h][1-8][a-h][1-8][nbrq]?" + Reply;
constexpr double Quiet = 1;

void StartUci(LiveEngine& engine) {
  engine.Send("uci\n");
  ASSERT_TRUE(engine.Comes("^uciok$", AtOnce));
}

TEST(LiveUci, InfiniteAnswersIsreadyAndWaitsForStop) {
  LiveEngine engine;
  StartUci(engine);
  engine.Send("position startpos\ngo infinite\n");
  EXPECT_FALSE(engine.Comes("^bestmove", Quiet));
  engine.Send("isready\n");
  EXPECT_TRUE(engine.Comes("^readyok$", AtOnce));
  EXPECT_FALSE(engine.Comes("^bestmove", Quiet));
  engine.Send("stop\n");
  EXPECT_TRUE(engine.Comes(BestMove, AtOnce));
  engine.Send("quit\n");
  EXPECT_EQ(engine.Exit(AtOnce), 0);
}

// A mate in two: every depth is soon done, and still no move comes before "stop".
TEST(LiveUci, InfiniteWaitsAfterEveryDepthIsDone) {
  LiveEngine engine;
  StartUci(engine);
  engine.Send("position fen 8/8/8/8/8/8/8/3QK2k w - - 0 1\ngo infinite\n");
  EXPECT_FALSE(engine.Comes("^bestmove", 2 * Quiet));
  engine.Send("stop\n");
  EXPECT_TRUE(engine.Comes("^bestmove e1f2" + Reply, AtOnce));
}

TEST(LiveUci, PonderUntilPonderhitThenTimed) {
  LiveEngine engine;
  StartUci(engine);
  // Two seconds on the clock give the move a fifteenth of a second once the ponder hits.
  engine.Send("position startpos moves e2e4\ngo ponder wtime 2000 btime 2000\n");
  EXPECT_FALSE(engine.Comes("^bestmove", 2 * Quiet));
  engine.Send("ponderhit\n");
  EXPECT_TRUE(engine.Comes(BestMove, AtOnce));
  // Stopped instead, a ponder search reports at once too.
  engine.Send("position startpos moves e2e4\ngo ponder wtime 2000 btime 2000\n");
  EXPECT_FALSE(engine.Comes("^bestmove", Quiet));
  engine.Send("stop\n");
  EXPECT_TRUE(engine.Comes(BestMove, AtOnce));
}

// A ponder search ignores the clock, however short; "ponderhit" starts the clock of the move
// then: a move given two seconds takes more than a moment after the hit, even when the ponder
// ran longer than the move's whole allotment.
TEST(LiveUci, PonderIgnoresTheClockUntilPonderhitStartsIt) {
  LiveEngine engine;
  StartUci(engine);
  engine.Send("position startpos moves e2e4\ngo ponder wtime 60000 btime 60000\n");
  EXPECT_FALSE(engine.Comes("^bestmove", 3.5));
  engine.Send("ponderhit\n");
  const double took = engine.WaitFor(BestMove, 2 + AtOnce);
  EXPECT_GE(took, 0.7);
  // A second ponder search heard with its "ponderhit" in one write reports as well.
  engine.Send("position startpos moves e2e4 e7e5\ngo ponder wtime 1000 btime 1000\nponderhit\n");
  EXPECT_TRUE(engine.Comes(BestMove, AtOnce));
}

// "go movetime" counts to the hundredth of a second: half a second is searched for half a
// second, not answered at once.
TEST(LiveUci, MovetimeIsKept) {
  LiveEngine engine;
  StartUci(engine);
  for (const int ms : {500, 1200}) {
    engine.Send("position startpos moves e2e4\ngo movetime " + std::to_string(ms) + "\n");
    const double took = engine.WaitFor(BestMove, ms / 1000.0 + AtOnce);
    EXPECT_GE(took, ms / 1000.0 - 0.05) << ms;
    EXPECT_LE(took, ms / 1000.0 + 1) << ms;
  }
}

// "go mate N" reports a mate in N at once; one it cannot prove it looks for until "stop".
TEST(LiveUci, GoMateEndsWithItsMateOrStop) {
  LiveEngine engine;
  StartUci(engine);
  engine.Send("position fen 8/8/8/8/8/8/8/3QK2k w - - 0 1\ngo mate 2\n");
  EXPECT_TRUE(engine.Comes("^bestmove e1f2" + Reply, AtOnce));
  engine.Send("position fen 8/8/8/8/8/8/8/3QK2k w - - 0 1\ngo mate 1\n");
  EXPECT_FALSE(engine.Comes("^bestmove", 2 * Quiet));
  engine.Send("stop\n");
  EXPECT_TRUE(engine.Comes(BestMove, AtOnce));
}

// A long UCI search says how it goes about once a second, between its depths' lines.
TEST(LiveUci, LongSearchReportsItsProgress) {
  LiveEngine engine;
  StartUci(engine);
  engine.Send("position startpos\ngo movetime 2500\n");
  ASSERT_TRUE(engine.Comes(BestMove, 2.5 + AtOnce));
  int progress = 0;
  for (const std::string& line : engine.Seen())
    progress += std::regex_match(
        line, std::regex("info nodes [0-9]+ nps [0-9]+ hashfull [0-9]+ time [0-9]+"));
  EXPECT_GE(progress, 1);
  EXPECT_LE(progress, 3);
}

TEST(LiveUci, StopEndsALongSearchAtOnce) {
  LiveEngine engine;
  StartUci(engine);
  engine.Send("position startpos\ngo movetime 600000\n");
  EXPECT_FALSE(engine.Comes("^bestmove", Quiet));
  engine.Send("stop\n");
  EXPECT_TRUE(engine.Comes(BestMove, AtOnce));
}

// A new table of gigabytes is had at once (its memory is taken as it is used): the line after
// "setoption name Hash" is heard without waiting for it, and the search after it plays.
TEST(LiveUci, LargeHashIsSetAtOnce) {
  LiveEngine engine;
  StartUci(engine);
  engine.Send("setoption name Hash value 4096\nisready\n");
  const double took = engine.WaitFor("^readyok$", 30);
  EXPECT_GE(took, 0);
  EXPECT_LE(took, AtOnce);
  engine.Send("position startpos\ngo depth 6\n");
  EXPECT_TRUE(engine.Comes(BestMove, 10));
  engine.Send("quit\n");
  EXPECT_EQ(engine.Exit(AtOnce), 0);
}

// "quit" ends an infinite search and the program, with no move; during a timed search it is
// carried out after the move (a transcript shows that).
TEST(LiveUci, QuitEndsAnInfiniteSearch) {
  LiveEngine engine;
  StartUci(engine);
  engine.Send("position startpos\ngo infinite\n");
  EXPECT_FALSE(engine.Comes("^bestmove", Quiet));
  engine.Send("quit\n");
  EXPECT_EQ(engine.Exit(AtOnce), 0);
  for (const std::string& line : engine.Seen()) EXPECT_NE(line.rfind("bestmove", 0), 0u) << line;
}

TEST(LiveUci, NodesLimitTheSearch) {
  LiveEngine engine;
  StartUci(engine);
  engine.Send("position startpos\ngo nodes 30000\n");
  EXPECT_TRUE(engine.Comes(BestMove, AtOnce));
  // Progress lines count the nodes: none goes far past the limit (the search looks every
  // couple of thousand nodes).
  for (const std::string& line : engine.Seen()) {
    std::smatch nodes;
    if (std::regex_search(line, nodes, std::regex(" nodes ([0-9]+) "))) {
      EXPECT_LE(std::stoll(nodes[1]), 30000 + 2 * 2048) << line;
    }
  }
}

void StartXboard(LiveEngine& engine) {
  engine.Send("xboard\nprotover 2\n");
  ASSERT_TRUE(engine.Comes("^feature done=1$", AtOnce));
}

TEST(LiveXboard, MoveNowDuringALongThink) {
  LiveEngine engine;
  StartXboard(engine);
  engine.Send("new\nst 600\ne2e4\n");
  EXPECT_FALSE(engine.Comes("^move ", Quiet));
  engine.Send("?\n");
  EXPECT_TRUE(engine.Comes("^move [a-h][1-8][a-h][1-8]$", AtOnce));
}

// Analysis: thinking lines whatever "post" says, the status line at once, a move or a take
// back starts the analysis again, "exit" ends it; no move is ever played.
TEST(LiveXboard, AnalysisFollowsTheBoard) {
  LiveEngine engine;
  StartXboard(engine);
  const std::string thinking = "^[0-9]+ -?[0-9]+ [0-9]+ [0-9]+ ";
  engine.Send("new\nforce\nnopost\nanalyze\n");
  EXPECT_TRUE(engine.Comes(thinking, AtOnce));
  engine.Send(".\n");
  EXPECT_TRUE(
      engine.Comes("^stat01: [0-9]+ [0-9]+ [0-9]+ [0-9]+ 20( [a-h][1-8][a-h][1-8])?$", AtOnce));
  // After e2e4 the variations are black's: they start with a black move.
  engine.Send("e2e4\n");
  EXPECT_TRUE(engine.Comes(thinking + "[a-h][78][a-h][56] ", AtOnce));
  engine.Send("undo\n");
  EXPECT_TRUE(engine.Comes(thinking + "[a-h][12][a-h][34] ", AtOnce));
  engine.Send("setboard 6k1/5ppp/8/8/8/8/8/R6K w - -\n");
  EXPECT_TRUE(engine.Comes(thinking + "a1a8 ", AtOnce));
  engine.Send("exit\n");
  std::string line;
  while (engine.ReadLine(line, Quiet)) {
  }
  engine.Send("ping 7\n");
  EXPECT_TRUE(engine.Comes("^pong 7$", AtOnce));
  EXPECT_FALSE(engine.Comes(thinking, Quiet));
  for (const std::string& seen : engine.Seen()) EXPECT_NE(seen.rfind("move ", 0), 0u) << seen;
}

// "." right behind a move or a take-back (in one write) reports the analysis of the position
// they leave, never the one before nor an unknown command.
TEST(LiveXboard, StatusRightAfterAMoveIsTheNewAnalysis) {
  LiveEngine engine;
  StartXboard(engine);
  const std::string thinking = "^[0-9]+ -?[0-9]+ [0-9]+ [0-9]+ ";
  const std::string status = "^stat01: [0-9]+ [0-9]+ [0-9]+ [0-9]+ 20";
  engine.Send("new\nforce\nanalyze\n");
  EXPECT_TRUE(engine.Comes(thinking, AtOnce));
  engine.Send("e2e4\n.\n");
  EXPECT_TRUE(engine.Comes(status + "( [a-h][78][a-h][56])?$", AtOnce));
  engine.Send("undo\n.\n");
  EXPECT_TRUE(engine.Comes(status + "( [a-h][12][a-h][34]| b1a3| b1c3| g1f3| g1h3)?$", AtOnce));
  engine.Send("exit\nping 2\n");
  EXPECT_TRUE(engine.Comes("^pong 2$", AtOnce));
  for (const std::string& seen : engine.Seen()) EXPECT_EQ(seen.find("Unknown"), std::string::npos);
}

// Pondering under xboard: after its move the engine thinks on the reply its line expects;
// when that reply comes, the move follows within the clock's allotment from then on.
TEST(LiveXboard, PonderHitKeepsTheClock) {
  LiveEngine engine;
  StartXboard(engine);
  engine.Send("new\nhard\npost\nlevel 0 0:20 0\ntime 2000\notim 2000\ne2e4\n");
  std::string move;
  ASSERT_GE(engine.WaitFor("^move ", AtOnce + 2, &move), 0);
  // The reply: the second move of the last thinking line before the move.
  std::string reply;
  for (const std::string& line : engine.Seen()) {
    std::smatch m;
    if (std::regex_match(line, m, std::regex("[0-9]+ -?[0-9]+ [0-9]+ [0-9]+ \\S+ (\\S+) .*")))
      reply = m[1];
  }
  ASSERT_FALSE(reply.empty());
  EXPECT_FALSE(engine.Comes("^move ", Quiet));  // pondering: no move of its own
  engine.Send("time 1900\notim 1900\n" + reply + "\n");
  EXPECT_TRUE(engine.Comes("^move [a-h][1-8][a-h][1-8]", AtOnce));
}

// Analysis without "force" plays no move either, after a move made on the board or after
// "exit"; "quit" ends it and the program at once.
TEST(LiveXboard, AnalysisNeverPlaysAndQuitEndsIt) {
  LiveEngine engine;
  StartXboard(engine);
  const std::string thinking = "^[0-9]+ -?[0-9]+ [0-9]+ [0-9]+ ";
  engine.Send("new\nanalyze\n");
  EXPECT_TRUE(engine.Comes(thinking, AtOnce));
  engine.Send("e2e4\n");
  EXPECT_TRUE(engine.Comes(thinking + "[a-h][78][a-h][56] ", AtOnce));
  EXPECT_FALSE(engine.Comes("^move ", Quiet));
  engine.Send("exit\nping 3\n");
  EXPECT_TRUE(engine.Comes("^pong 3$", AtOnce));
  EXPECT_FALSE(engine.Comes("^move ", Quiet));
  engine.Send("analyze\n");
  EXPECT_TRUE(engine.Comes(thinking, AtOnce));
  engine.Send("quit\n");
  EXPECT_EQ(engine.Exit(AtOnce), 0);
  for (const std::string& seen : engine.Seen()) EXPECT_NE(seen.rfind("move ", 0), 0u) << seen;
}

// The end of the input ends an analysis and the program at once.
TEST(LiveXboard, EndOfInputEndsAnAnalysis) {
  LiveEngine engine;
  StartXboard(engine);
  engine.Send("new\nforce\nanalyze\n");
  EXPECT_TRUE(engine.Comes("^[0-9]+ -?[0-9]+ [0-9]+ [0-9]+ ", AtOnce));
  engine.CloseInput();
  EXPECT_EQ(engine.Exit(AtOnce), 0);
}

}  // namespace

// Four threads: every kind of search ends with a legal move of the position (the start
// position's twenty), stop and quit end them at once, and the helpers wait between searches.
TEST(LiveThreads, EverySearchEndsWithALegalMoveAndStopsAtOnce) {
  LiveEngine engine;
  StartUci(engine);
  engine.Send("setoption name Threads value 4\nisready\n");
  ASSERT_TRUE(engine.Comes("^readyok$", AtOnce));
  const std::string legal =
      "^bestmove (a2a3|a2a4|b2b3|b2b4|c2c3|c2c4|d2d3|d2d4|e2e3|e2e4|f2f3|f2f4|g2g3|g2g4|h2h3|h2h4|"
      "b1a3|b1c3|g1f3|g1h3)" +
      Reply;
  for (const char* go :
       {"go depth 9", "go nodes 300000", "go movetime 500", "go wtime 3000 btime 3000",
        "go infinite", "go ponder wtime 3000 btime 3000"}) {
    engine.Send(std::string("position startpos\n") + go + "\n");
    const bool waits = std::string(go).find("infinite") != std::string::npos ||
                       std::string(go).find("ponder") != std::string::npos;
    if (waits) {
      EXPECT_FALSE(engine.Comes("^bestmove", Quiet)) << go;
      engine.Send(std::string(go).find("ponder") != std::string::npos ? "ponderhit\n" : "stop\n");
    }
    EXPECT_TRUE(engine.Comes(legal, 10)) << go;
  }
  engine.Send("position startpos\ngo infinite\n");
  EXPECT_FALSE(engine.Comes("^bestmove", Quiet));
  engine.Send("stop\n");
  EXPECT_TRUE(engine.Comes(legal, AtOnce));
  engine.Send("position startpos\ngo infinite\n");
  EXPECT_FALSE(engine.Comes("^bestmove", Quiet));
  engine.Send("quit\n");
  EXPECT_EQ(engine.Exit(AtOnce), 0);
}

// With four threads the node limit counts them all: no line shows more than two and a half
// times the limit (each thread looks every couple of thousand nodes, but helpers go on while
// the main thread waits for the processor on a loaded machine: half as much again has been
// seen); counting the main thread's nodes alone, the threads would search about four times
// the limit.
TEST(LiveThreads, NodesCountEveryThread) {
  LiveEngine engine;
  StartUci(engine);
  engine.Send("setoption name Threads value 4\nposition startpos\ngo nodes 200000\n");
  EXPECT_TRUE(engine.Comes(BestMove, 10));
  for (const std::string& line : engine.Seen()) {
    std::smatch nodes;
    if (std::regex_search(line, nodes, std::regex(" nodes ([0-9]+) "))) {
      EXPECT_LE(std::stoll(nodes[1]), 200000 * 5 / 2) << line;
    }
  }
}

namespace {

// The processors of this process cut down to its first two while it lives (a program started
// meanwhile keeps them), the whole set given back after.
class TwoProcessors {
 public:
  TwoProcessors() {
    if (sched_getaffinity(0, sizeof saved_, &saved_) != 0) return;
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < 2; cpu++)
      if (CPU_ISSET(cpu, &saved_)) CPU_SET(cpu, &two), kept++;
    pinned_ = sched_setaffinity(0, sizeof two, &two) == 0;
  }
  ~TwoProcessors() {
    if (pinned_) sched_setaffinity(0, sizeof saved_, &saved_);
  }

 private:
  cpu_set_t saved_;
  bool pinned_ = false;
};

}  // namespace

// Far more threads than processors (256 on two): the main thread keeps its clock and hears
// "stop" as on one thread, whatever the helpers do (it once waited for the processor behind
// them: a 200 ms search answered after up to 1.9 s, a stop after up to 1.4 s).
TEST(LiveThreads, TheClockHoldsWithFarMoreThreadsThanProcessors) {
  std::optional<TwoProcessors> pinned(std::in_place);
  LiveEngine engine;
  pinned.reset();
  StartUci(engine);
  engine.Send("setoption name Threads value 256\nisready\n");
  ASSERT_TRUE(engine.Comes("^readyok$", 10));
  for (int search = 0; search < 3; search++) {
    engine.Send("ucinewgame\nposition startpos moves e2e4 e7e5\nisready\n");
    ASSERT_TRUE(engine.Comes("^readyok$", AtOnce));
    engine.Send("go movetime 200\n");
    const double took = engine.WaitFor(BestMove, 10);
    EXPECT_GE(took, 0.2 - 0.05) << search;
    EXPECT_LE(took, 0.2 + 1) << search;
    engine.Send("go infinite\n");
    EXPECT_FALSE(engine.Comes("^bestmove", 0.5)) << search;
    engine.Send("stop\n");
    const double stopped = engine.WaitFor(BestMove, 10);
    EXPECT_GE(stopped, 0) << search;
    EXPECT_LE(stopped, 1) << search;
  }
}
