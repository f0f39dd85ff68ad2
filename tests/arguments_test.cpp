// The program's command line: the bench (the signature's node count, in the line that
// engine-testing tools read), the version and the usage, and any other argument refused.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "helpers.h"

namespace {

// Runs the built programs through the shell as a user would and checks what they print and return.
// RunProgram gives each run its own scratch folder, sends both output streams to files there and
// reads them back into an Outcome. The tests then compare the exit status, standard output and
// standard error separately.
struct Outcome {
  int status = -1;
  std::string out, err;
};

// The built program with the arguments, its input empty.
Outcome RunProgram(const std::string& program, const std::string& arguments) {
  const velmo::test::ScratchFolder folder("arguments");
  // The arguments stand unquoted so that the shell splits them: "bench 5 5" arrives as three
  // words. A run longer than 120 seconds ends with timeout's own status, 124.
  const std::string command = "cd '" + folder.Path().string() + "' && timeout 120 '" + program +
                              "' " + arguments + " < /dev/null > out 2> err";
  Outcome run;
  const int status = std::system(command.c_str());
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  for (auto [name, text] : {std::pair{"out", &run.out}, std::pair{"err", &run.err}}) {
    std::stringstream s;
    // An empty file sets the stream's fail bit here, but str() still gives the empty string.
    s << std::ifstream(folder / name).rdbuf();
    *text = s.str();
  }
  return run;
}

TEST(Arguments, BenchGivesTheSearchBenchNodesInTheTestersForm) {
  const Outcome engine = RunProgram(VELMO_BINARY, "bench 5");
  ASSERT_EQ(engine.status, 0) << engine.err;
  EXPECT_EQ(engine.err, "");
  // The match keeps iterators into engine.out, so that string must outlive it.
  std::smatch last;
  ASSERT_TRUE(std::regex_search(engine.out, last, std::regex("\n([0-9]+) nodes [0-9]+ nps\n$")))
      << engine.out;
  // The bench program counts the same nodes.
  const Outcome bench = RunProgram(VELMO_SEARCH_BENCH_BINARY, "5");
  std::smatch total;
  ASSERT_TRUE(std::regex_search(bench.out, total, std::regex("total nodes ([0-9]+) ")))
      << bench.out;
  // Only the node counts are compared, since the speed varies from run to run.
  EXPECT_EQ(last[1], total[1]);
  EXPECT_EQ(std::count(engine.out.begin(), engine.out.end(), '\n'), 35);
}

TEST(Arguments, VersionHelpAndRefusals) {
  const Outcome version = RunProgram(VELMO_BINARY, "--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "Velmo 4.12.1\n");
  const Outcome help = RunProgram(VELMO_BINARY, "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: velmo ", 0), 0u) << help.out;
  for (const char* refused : {"--versions", "bench 0", "bench 9x", "bench 5 5", "uci", "-h"}) {
    const Outcome run = RunProgram(VELMO_BINARY, refused);
    EXPECT_EQ(run.status, 2) << refused;
    EXPECT_EQ(run.out, "") << refused;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << refused << ": " << run.err;
  }
}

}  // namespace
