// Small helpers shared by the unit tests: boards from square lists, setting up positions,
// and the legal moves of the game position.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/bitboards.h"
#include "core/fen.h"
#include "core/make.h"
#include "movegen/captures.h"
#include "movegen/genmoves.h"
#include "movegen/legal.h"

namespace velmo::test {

// The board of a list of square names: "a1 b2 h8".
inline Bitboard Squares(const std::string& names) {
  Bitboard b = 0;
  for (size_t i = 0; i + 1 < names.size(); i++) {
    const int s = SquareFromName(names.substr(i, 2));
    if (s != NoSquare) b |= Bitboard(1) << s, i++;
  }
  return b;
}

inline int Sq(const char* name) { return SquareFromName(name); }

// Starts the built program in the folder with pipes on its input and output and the default
// signal dispositions (whatever the test runner set): its process id, or -1.
inline pid_t StartProgram(const std::string& folder, int& toProgram, int& fromProgram) {
  int input[2], output[2];
  if (pipe(input) != 0 || pipe(output) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGPIPE, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    dup2(input[0], 0);
    dup2(output[1], 1);
    close(input[1]);
    close(output[0]);
    if (chdir(folder.c_str()) != 0) _exit(2);
    execl(VELMO_BINARY, VELMO_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(input[0]);
  close(output[1]);
  toProgram = input[1];
  fromProgram = output[0];
  return child;
}

// A fresh folder of its own under the temporary folder, removed with all it holds when the
// object goes. Entered, the working folder moves into it until then (the engine reads and
// writes its settings file, book and tables in the working folder).
class ScratchFolder {
 public:
  enum Mode { Stay, Enter };
  explicit ScratchFolder(const std::string& purpose, Mode mode = Stay) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("velmo-" + purpose + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "no scratch folder " << pattern;
    path_ = pattern;
    if (mode == Enter) {
      home_ = std::filesystem::current_path();
      std::filesystem::current_path(path_);
    }
  }
  ~ScratchFolder() {
    if (!home_.empty()) std::filesystem::current_path(home_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_, home_;
};

// Sets up a position that must be accepted.
inline void Place(const std::string& fen) {
  if (!SetupFromFen(fen)) ADD_FAILURE() << "position refused: " << fen;
}

inline std::vector<Move> Row(const int32_t* row) { return {row + 1, row + 1 + row[0]}; }

// The legal moves of the position at ply for side, from both generators, as sorted texts.
inline std::vector<std::string> LegalMoveTexts(int side, int ply) {
  std::vector<std::string> texts;
  ForEachLegalMove(side, ply, [&](Move m) { texts.push_back(MoveText(m)); });
  std::sort(texts.begin(), texts.end());
  return texts;
}

}  // namespace velmo::test
