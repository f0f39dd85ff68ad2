// The velmo program: start-up, then commands from standard input until "quit"; or, with
// arguments, the bench, the version or the usage.
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/platform.h"
#include "interface/x.h"

namespace {

constexpr char Version[] = "Velmo 4.12.1";

constexpr const char* Usage[] = {
    "Usage: velmo [bench [DEPTH] | --version | --help]",
    "Without arguments the engine reads UCI, xboard or console commands from standard input.",
    "  bench [DEPTH]  search the bench positions to DEPTH (1 to 49, 9 by default) on one",
    "                 thread and print their nodes and the speed",
    "  --version      print the version",
    "  --help         print this text",
};

// A refused command line: a line on standard error, status 2.
int Refuse(const std::string& why) {
  std::fprintf(stderr, "velmo: %s (velmo --help lists the arguments)\n", why.c_str());
  return 2;
}

int RunArguments(int count, char** words) {
  const std::string_view first = words[0];
  if (first == "--version" && count == 1) {
    velmo::WriteLine(Version);
    return 0;
  }
  if (first == "--help" && count == 1) {
    for (const char* line : Usage) velmo::WriteLine(line);
    return 0;
  }
  if (first == "bench" && count <= 2) {
    int depth = velmo::BenchDepth;
    if (count == 2) {
      const std::string_view text = words[1];
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), depth);
      if (error != std::errc() || end != text.data() + text.size() || depth < 1 || depth > 49)
        return Refuse("the bench depth must be a number from 1 to 49: " + std::string(text));
    }
    const velmo::BenchTotals totals = velmo::RunSearchBench(depth);
    const double seconds = totals.Seconds > 0 ? totals.Seconds : 1e-9;
    velmo::WriteLine(std::to_string(totals.Nodes) + " nodes " +
                     std::to_string(static_cast<unsigned long long>(totals.Nodes / seconds)) +
                     " nps");
    return 0;
  }
  std::string all;
  for (int i = 0; i < count; i++) all += (i ? " " : "") + std::string(words[i]);
  return Refuse("unknown arguments: " + all);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) return RunArguments(argc - 1, argv + 1);
  // A front end's SIGINT is ignored, and its end leaving a closed pipe kills the program with
  // no signal: the engine ends on its own once it sees its output gone.
  velmo::platform::IgnoreFrontEndSignals();
  velmo::StartUp();
  velmo::MainLoop();
  return 0;
}
