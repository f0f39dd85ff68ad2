// Input too large or too strange for a transcript file, sent to the built program: lines of
// a megabyte, bytes that are no text, carriage returns, move lists and FENs far longer than
// any game, numbers of thousands of digits. The program answers each line as it answers a
// short one of the same kind and goes on.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "helpers.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> RunProgram(const std::string& input, int& exitCode) {
  const velmo::test::ScratchFolder folder("bad-input");
  const fs::path& dir = folder.Path();
  std::ofstream(dir / "input", std::ios::binary) << input;
  const std::string command =
      "cd '" + dir.string() + "' && timeout 60 '" VELMO_BINARY "' < input > output 2> errors";
  const int status = std::system(command.c_str());
  exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(dir / "output", std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines that are not the UCI greeting's id and option lines.
std::vector<std::string> Answers(const std::vector<std::string>& lines) {
  std::vector<std::string> answers;
  for (const std::string& line : lines)
    if (line.rfind("id ", 0) != 0 && line.rfind("option ", 0) != 0) answers.push_back(line);
  return answers;
}

TEST(BadInput, HugeAndStrangeLines) {
  std::string input;
  input += std::string(1000000, 'x') + "\n";               // a megabyte-long unknown word
  input += std::string("\x01\xff\xfe", 3) + "\n";          // bytes that are no text
  input += "perft 1\r\n";                                  // a line ended by CR LF
  input += "setboard " + std::string(200000, 'p') + "\n";  // a FEN of 200000 pawns
  input += "perft " + std::string(5000, '9') + "\n";       // a depth of 5000 digits
  input += "uci\n";
  std::string moves;
  for (int i = 0; i < 25000; i++) moves += "g1f3 g8f6 f3g1 f6g8 ";
  input += "position startpos moves " + moves + "\n";  // 100000 moves: a game of 100000 plies
  input += "go depth 2\n";
  std::string ranks;
  for (int i = 0; i < 50000; i++) ranks += "8/";
  input += "position fen " + ranks + " w - - 0 1\n";  // 50000 ranks
  input += "setoption name Hash value " + std::string(5000, '9') + "\n";
  input += "isready\n";
  input += "position startpos\n";
  input += "go depth 2\n";

  int exitCode = 0;
  const std::vector<std::string> answers = Answers(RunProgram(input, exitCode));
  EXPECT_EQ(exitCode, 0);
  ASSERT_EQ(answers.size(), 11u);
  EXPECT_TRUE(answers[0] == "Unknown command," + std::string(1000000, 'x'))
      << answers[0].substr(0, 100) << "... (" << answers[0].size() << " bytes)";
  EXPECT_EQ(answers[1], "Unknown command," + std::string("\x01\xff\xfe", 3));
  // The time may read above 0 on a loaded machine.
  EXPECT_TRUE(std::regex_match(
      answers[2],
      std::regex(R"(Depth-1  20 nodes[ 0-9]{6}\.[0-9]{2} seconds [ 0-9]{7}\.[0-9] knps)")))
      << answers[2];
  // Arguments are read up to their first 100 characters.
  EXPECT_EQ(answers[3], "Error (illegal position): " + std::string(100, 'p'));
  EXPECT_EQ(answers[4],
            "Error (perft depth must be a number from 1 to 49): " + std::string(100, '9'));
  EXPECT_EQ(answers[5], "uciok");
  // The knights' dance repeats the start position; the game goes on past its move list.
  EXPECT_EQ(answers[6].rfind("bestmove ", 0), 0u) << answers[6];
  EXPECT_EQ(answers[7].rfind("Error (illegal position): 8/8/8/8/", 0), 0u);
  // Memory for 10^5000 megabytes cannot be had: the table stays as it was.
  EXPECT_EQ(answers[8].rfind("info string ", 0), 0u) << answers[8];
  EXPECT_EQ(answers[9], "readyok");
  EXPECT_EQ(answers[10].rfind("bestmove ", 0), 0u) << answers[10];
}

}  // namespace
