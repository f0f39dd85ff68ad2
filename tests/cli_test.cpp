// Scripted sessions with the built program. Each file in cli/ is a transcript: "> " lines are
// sent to standard input in order, "< " lines are the exact output lines expected, "~ " lines
// an output line matching a regular expression, "* " lines any number of output lines (none
// too) matching one; "= NAME" starts a file of that name in the program's folder and the
// "| " lines after it are its lines ("=b NAME" a binary file whose "| " lines hold decimal
// byte values); "@ tables" puts the endgame tables generated for the tests into the folder,
// "@ tables NAME" into a folder of that name inside it; "@ wait" holds the input after it back
// until the output has matched every "<" and "~" line before it (the program is then fed
// through a pipe, part by part, instead of from a file);
// "#" lines are comments. The program runs in a fresh folder and must end by itself (end of
// input counts as "quit"). Transcripts in cli_tables/ need the generated tables.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "helpers.h"

namespace {

namespace fs = std::filesystem;

struct Transcript {
  std::string name;
  std::string input;
  std::vector<std::pair<char, std::string>> expected;  // kind '<', '~' or '*', text
  // For each "@ wait": the length of the input before it and the expected lines before it.
  std::vector<std::pair<size_t, size_t>> waits;
  std::vector<std::pair<std::string, std::string>> files;  // name, contents
  bool tables = false;
  std::string tablesFolder;  // inside the program's folder; empty: that folder itself
  friend void PrintTo(const Transcript& t, std::ostream* os) { *os << t.name; }
};

std::vector<Transcript> ReadTranscripts(const char* folder) {
  std::vector<Transcript> all;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(fs::path(VELMO_TEST_DATA) / folder))
    if (entry.path().extension() == ".txt") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    Transcript t;
    t.name = file.stem().string();
    for (char& c : t.name)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    std::ifstream in(file);
    std::string line;
    bool binary = false;
    while (std::getline(in, line)) {
      if (line.rfind("> ", 0) == 0 || line == ">")
        t.input += (line.size() > 2 ? line.substr(2) : "") + "\n";
      else if (line.rfind("< ", 0) == 0 || line.rfind("~ ", 0) == 0 || line.rfind("* ", 0) == 0 ||
               line == "<")
        t.expected.emplace_back(line[0], line.size() > 2 ? line.substr(2) : "");
      else if (line == "@ wait")
        t.waits.emplace_back(t.input.size(), t.expected.size());
      else if (line == "@ tables")
        t.tables = true;
      else if (line.rfind("@ tables ", 0) == 0)
        t.tables = true, t.tablesFolder = line.substr(9);
      else if (line.rfind("= ", 0) == 0)
        t.files.emplace_back(line.substr(2), ""), binary = false;
      else if (line.rfind("=b ", 0) == 0)
        t.files.emplace_back(line.substr(3), ""), binary = true;
      else if ((line.rfind("| ", 0) == 0 || line == "|") && !t.files.empty() && binary) {
        std::stringstream bytes(line.substr(1));
        for (int b; bytes >> b;) t.files.back().second += static_cast<char>(b);
      } else if ((line.rfind("| ", 0) == 0 || line == "|") && !t.files.empty())
        t.files.back().second += (line.size() > 2 ? line.substr(2) : "") + "\n";
    }
    all.push_back(t);
  }
  return all;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Whether the output lines match the first count expected lines, as far as they go; with
// complete, every line must have been matched and no line may be left over. Failures are
// reported only when report is set.
bool Matches(const std::vector<std::pair<char, std::string>>& expected, size_t count,
             const std::vector<std::string>& lines, bool report) {
  bool matched = true;
  size_t next = 0;  // the next output line to match
  for (size_t i = 0; i < count; i++) {
    const auto& [kind, text] = expected[i];
    if (kind == '*') {
      const std::regex pattern(text);
      while (next < lines.size() && std::regex_match(lines[next], pattern)) next++;
      continue;
    }
    if (next >= lines.size()) {
      if (report) ADD_FAILURE() << "missing output line " << next + 1 << ": " << text;
      return false;
    }
    const bool same =
        kind == '<' ? lines[next] == text : std::regex_match(lines[next], std::regex(text));
    if (!same) {
      if (!report) return false;
      ADD_FAILURE() << "output line " << next + 1 << ": " << lines[next]
                    << (kind == '<' ? " is not " : " does not match ") << text;
      matched = false;
    }
    next++;
  }
  if (report) {
    for (; next < lines.size(); next++)
      ADD_FAILURE() << "unexpected output line " << next + 1 << ": " << lines[next];
  }
  return matched;
}

// Runs the program on a pipe: each part of the input once the output has matched the lines
// expected before it, then the end of the input. The exit status as std::system gives it
// (124 when the program had not ended within the time).
int RunWithWaits(const Transcript& t, const fs::path& dir, std::vector<std::string>& lines) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  int toProgram = -1, fromProgram = -1;
  const pid_t child = velmo::test::StartProgram(dir.string(), toProgram, fromProgram);
  if (child < 0) return -1;
  signal(SIGPIPE, SIG_IGN);
  std::string buffer;
  bool ended = false;  // the output has ended
  // Reads what comes within the time left, a line at a time, until the condition holds.
  const auto readUntil = [&](const auto& done) {
    while (!done() && !ended && Clock::now() < deadline) {
      pollfd out = {fromProgram, POLLIN, 0};
      if (poll(&out, 1, 50) <= 0) continue;
      char chunk[4096];
      const ssize_t n = read(fromProgram, chunk, sizeof chunk);
      if (n <= 0) {
        ended = true;
        break;
      }
      buffer.append(chunk, size_t(n));
      for (size_t end; (end = buffer.find('\n')) != std::string::npos; buffer.erase(0, end + 1))
        lines.push_back(buffer.substr(0, end));
    }
  };
  size_t sent = 0;
  for (const auto& [inputLength, expectedCount] : t.waits) {
    const std::string part = t.input.substr(sent, inputLength - sent);
    if (write(toProgram, part.data(), part.size()) != ssize_t(part.size())) break;
    sent = inputLength;
    readUntil([&, count = expectedCount] { return Matches(t.expected, count, lines, false); });
  }
  const std::string last = t.input.substr(sent);
  if (write(toProgram, last.data(), last.size()) != ssize_t(last.size())) {
    // The program has ended: what it wrote is still compared.
  }
  close(toProgram);
  readUntil([] { return false; });
  close(fromProgram);
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (Clock::now() >= deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return 124 << 8;
    }
    usleep(10000);
  }
  return status;
}

void RunTranscript(const Transcript& t) {
  const velmo::test::ScratchFolder folder("cli-" + t.name);
  const fs::path& dir = folder.Path();
  std::ofstream(dir / "input") << t.input;
  for (const auto& [name, contents] : t.files)
    std::ofstream(dir / name, std::ios::binary) << contents;
  if (t.tables) {
    const fs::path tables = dir / t.tablesFolder;
    fs::create_directories(tables);
    for (const auto& entry : fs::directory_iterator(VELMO_TEST_TABLES))
      fs::create_symlink(entry.path(), tables / entry.path().filename());
  }
  std::vector<std::string> lines;
  int status = 0;
  if (t.waits.empty()) {
    const std::string command =
        "cd '" + dir.string() + "' && timeout 60 '" VELMO_BINARY "' < input > output 2> errors";
    status = std::system(command.c_str());
    std::stringstream out(ReadFile(dir / "output"));
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    EXPECT_EQ(ReadFile(dir / "errors"), "");
  } else {
    status = RunWithWaits(t, dir, lines);
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the program did not end cleanly (124: it hung)";
  Matches(t.expected, t.expected.size(), lines, true);
}

std::string TranscriptName(const testing::TestParamInfo<Transcript>& param) {
  return param.param.name;
}

class Session : public testing::TestWithParam<Transcript> {};
TEST_P(Session, Output) { RunTranscript(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Transcripts, Session, testing::ValuesIn(ReadTranscripts("cli")),
                         TranscriptName);

// Sessions with the generated endgame tables in the program's folder.
class TableSession : public testing::TestWithParam<Transcript> {};
TEST_P(TableSession, Output) { RunTranscript(GetParam()); }
INSTANTIATE_TEST_SUITE_P(GeneratedTablesTranscripts, TableSession,
                         testing::ValuesIn(ReadTranscripts("cli_tables")), TranscriptName);

}  // namespace
