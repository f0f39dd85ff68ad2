// Front ends send SIGINT to their engines, which the program must live through, and a front
// end that has gone leaves a closed output pipe, on which the program ends at once, whatever
// it is doing.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "helpers.h"

namespace {

TEST(Signals, InterruptDoesNotEndTheProgram) {
  int toProgram = -1, fromProgram = -1;
  const pid_t child = velmo::test::StartProgram(testing::TempDir(), toProgram, fromProgram);
  ASSERT_GT(child, 0);
  // Wait until the program answers, so that start-up is over, then interrupt it.
  const std::string ping = "uci\n";
  ASSERT_EQ(write(toProgram, ping.data(), ping.size()), ssize_t(ping.size()));
  std::string seen;
  char buffer[256];
  while (seen.find("uciok") == std::string::npos) {
    const ssize_t n = read(fromProgram, buffer, sizeof buffer);
    ASSERT_GT(n, 0);
    seen.append(buffer, size_t(n));
  }
  ASSERT_EQ(kill(child, SIGINT), 0);
  const std::string rest = "isready\nquit\n";
  ASSERT_EQ(write(toProgram, rest.data(), rest.size()), ssize_t(rest.size()));
  close(toProgram);
  seen.clear();
  for (ssize_t n; (n = read(fromProgram, buffer, sizeof buffer)) > 0;)
    seen.append(buffer, size_t(n));
  close(fromProgram);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by a signal";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(seen, "readyok\n");
}

// The reader of the output closes its end at once; the first line the program writes then
// fails, and it ends there, normally, without the signal.
TEST(Signals, ClosedOutputEndsTheProgram) {
  int toProgram = -1, fromProgram = -1;
  const pid_t child = velmo::test::StartProgram(testing::TempDir(), toProgram, fromProgram);
  ASSERT_GT(child, 0);
  close(fromProgram);
  signal(SIGPIPE, SIG_IGN);  // this process writes to the program's input
  const std::string commands = "uci\nisready\nperft 3\ngo depth 3\nquit\n";
  write(toProgram, commands.data(), commands.size());
  close(toProgram);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal "
                                 << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A front end that dies while the program works: its output pipe closes (and its input,
// or not) under a long search, an analysis, a long perft or a wait for input, and the
// program ends within moments, not at the search's limit.
TEST(Signals, OutputClosedUnderLongWorkEndsTheProgramAtOnce) {
  struct Case {
    const char* input;
    const char* shown;  // what the output shows once the work is under way ("": at once)
    bool closeInput;
  };
  const Case cases[] = {
      {"uci\nposition startpos\ngo depth 40\n", "info depth 5", false},
      {"uci\nposition startpos\ngo depth 40\n", "info depth 5", true},
      {"uci\nsetoption name Threads value 3\nposition startpos\ngo movetime 600000\nquit\n",
       "info depth 5", true},
      {"xboard\nnopost\nlevel 40 60 0\nnew\ngo\n", "", false},
      {"xboard\nnew\nforce\nanalyze\n", "\n5 ", false},
      {"perft 9\n", "", false},
      {"uci\n", "uciok", false},  // waiting for its next line
  };
  signal(SIGPIPE, SIG_IGN);
  for (const Case& c : cases) {
    int toProgram = -1, fromProgram = -1;
    const pid_t child = velmo::test::StartProgram(testing::TempDir(), toProgram, fromProgram);
    ASSERT_GT(child, 0);
    write(toProgram, c.input, std::strlen(c.input));
    std::string seen;
    char buffer[4096];
    const auto begun = std::chrono::steady_clock::now();
    while (seen.find(c.shown) == std::string::npos &&
           std::chrono::steady_clock::now() - begun < std::chrono::seconds(30)) {
      pollfd ready = {fromProgram, POLLIN, 0};
      if (poll(&ready, 1, 100) <= 0) continue;
      const ssize_t n = read(fromProgram, buffer, sizeof buffer);
      if (n <= 0) break;
      seen.append(buffer, size_t(n));
    }
    usleep(200000);  // well into the work
    close(fromProgram);
    if (c.closeInput) close(toProgram);
    // Generous for a loaded machine: the searches' limits lie minutes or hours away.
    const auto closed = std::chrono::steady_clock::now();
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() - closed < std::chrono::seconds(10))
      usleep(10000);
    if (ended != child) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      ADD_FAILURE() << "still running 10 s after its output closed: " << c.input;
    } else {
      EXPECT_TRUE(WIFEXITED(status)) << c.input;
      EXPECT_EQ(WEXITSTATUS(status), 0) << c.input;
    }
    if (!c.closeInput) close(toProgram);
  }
}

}  // namespace
