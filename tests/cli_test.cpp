// Scripted sessions with the built program. Each file in cli/ is a transcript: "> " lines are
// sent to standard input in order, "< " lines are the exact output lines expected, "~ " lines
// an output line matching a regular expression, "* " lines any number of output lines (none
// too) matching one; "= NAME" starts a file of that name in the program's folder and the
// "| " lines after it are its lines ("=b NAME" a binary file whose "| " lines hold decimal
// byte values); "@ tables" puts the endgame tables generated for the tests into the folder,
// "@ tables NAME" into a folder of that name inside it;
// "#" lines are comments. The program runs in a fresh folder and must end by itself (end of
// input counts as "quit"). Transcripts in cli_tables/ need the generated tables.
#include <gtest/gtest.h>
#include <sys/wait.h>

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
  std::vector<std::pair<char, std::string>> expected;      // kind '<', '~' or '*', text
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
  const std::string command =
      "cd '" + dir.string() + "' && timeout 60 '" VELMO_BINARY "' < input > output 2> errors";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the program did not end cleanly (124: it hung)";

  std::vector<std::string> lines;
  std::stringstream out(ReadFile(dir / "output"));
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  EXPECT_EQ(ReadFile(dir / "errors"), "");
  size_t next = 0;  // the next output line to match
  for (size_t i = 0; i < t.expected.size(); i++) {
    const auto& [kind, text] = t.expected[i];
    if (kind == '*') {
      const std::regex pattern(text);
      while (next < lines.size() && std::regex_match(lines[next], pattern)) next++;
      continue;
    }
    if (next >= lines.size()) {
      ADD_FAILURE() << "missing output line " << next + 1 << ": " << text;
      break;
    }
    if (kind == '<')
      EXPECT_EQ(lines[next], text) << "output line " << next + 1;
    else
      EXPECT_TRUE(std::regex_match(lines[next], std::regex(text)))
          << "output line " << next + 1 << ": " << lines[next] << " does not match " << text;
    next++;
  }
  for (; next < lines.size(); next++)
    ADD_FAILURE() << "unexpected output line " << next + 1 << ": " << lines[next];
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
