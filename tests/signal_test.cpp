// Front ends send SIGINT to their engines: the program must live through it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

TEST(Signals, InterruptDoesNotEndTheProgram) {
  int input[2], output[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(output), 0);
  const std::string dir = testing::TempDir();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(input[0], 0);
    dup2(output[1], 1);
    close(input[1]);
    close(output[0]);
    if (chdir(dir.c_str()) != 0) _exit(2);
    execl(VELMO_BINARY, VELMO_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(input[0]);
  close(output[1]);
  // Wait until the program answers, so that start-up is over, then interrupt it.
  const std::string ping = "uci\n";
  ASSERT_EQ(write(input[1], ping.data(), ping.size()), ssize_t(ping.size()));
  std::string seen;
  char buffer[256];
  while (seen.find("uciok") == std::string::npos) {
    const ssize_t n = read(output[0], buffer, sizeof buffer);
    ASSERT_GT(n, 0);
    seen.append(buffer, size_t(n));
  }
  ASSERT_EQ(kill(child, SIGINT), 0);
  const std::string rest = "isready\nquit\n";
  ASSERT_EQ(write(input[1], rest.data(), rest.size()), ssize_t(rest.size()));
  close(input[1]);
  seen.clear();
  for (ssize_t n; (n = read(output[0], buffer, sizeof buffer)) > 0;) seen.append(buffer, size_t(n));
  close(output[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by a signal";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(seen, "readyok\n");
}

}  // namespace
