// Front ends send SIGINT to their engines, and a front end that has gone leaves a closed
// output pipe: the program must live through both.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The reader of the output closes its end at once; every line the program writes then fails,
// and it goes on to the end of its input and exits normally.
TEST(Signals, ClosedOutputDoesNotEndTheProgram) {
  int toProgram = -1, fromProgram = -1;
  const pid_t child = velmo::test::StartProgram(testing::TempDir(), toProgram, fromProgram);
  ASSERT_GT(child, 0);
  close(fromProgram);
  signal(SIGPIPE, SIG_IGN);  // this process writes to the program's input
  const std::string commands = "uci\nisready\nperft 3\ngo depth 3\nquit\n";
  EXPECT_EQ(write(toProgram, commands.data(), commands.size()), ssize_t(commands.size()));
  close(toProgram);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal "
                                 << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
