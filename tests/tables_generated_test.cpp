// The tables the generator writes for the tests: their sizes, their longest mates against
// the published figures, and the generator's own check of stored values, which must pass on
// them and catch a damaged byte.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "helpers.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The longest mate, in moves of the winning side, stored in a distance file.
int LongestMate(const std::string& file) {
  int longest = 0;
  for (uint8_t b : ReadBytes(fs::path(VELMO_TEST_TABLES) / file))
    if (b >= 1 && b <= 99) longest = std::max(longest, int(b));
  return longest;
}

TEST(GeneratedTablesFiles, EveryFileHasItsSize) {
  const struct {
    const char* name;
    uintmax_t size;
  } files[] = {
      {"KQK.ftw", 29568},     {"KRK.ftb", 29568},    {"KPK.ftw", 86688},    {"KQKR.ftw", 1892352},
      {"KRKQ.ftb", 1892352},  {"KBNK.ftw", 1892352}, {"KQKR.bbw", 236544},  {"KRKQ.bbb", 236544},
      {"KBNK.bbb", 236544},   {"KPKN.ftw", 5548032}, {"KNKP.ftb", 5548032}, {"KPKNAB.bbw", 346752},
      {"KPKNCD.bbb", 346752}, {"KRKN.bbw", 236544},  {"KQKN.bbb", 236544},
  };
  for (const auto& file : files) {
    const fs::path path = fs::path(VELMO_TEST_TABLES) / file.name;
    ASSERT_TRUE(fs::exists(path)) << file.name;
    EXPECT_EQ(fs::file_size(path), file.size) << file.name;
  }
}

// Longest mates with the stronger side to move, as published for complete tables (the
// distance-to-mate statistics first computed by Thompson and Stiller and since confirmed by
// every tablebase; see, for example, the table of longest mates in the English Wikipedia's
// article "Endgame tablebase"): KQK 10, KRK 16, KPK 28, KQKN 21, KRKN 40, KBNK 33, KQKR 35.
TEST(GeneratedTablesLongest, LongestMatesAreThePublishedOnes) {
  EXPECT_EQ(LongestMate("KQK.ftw"), 10);
  EXPECT_EQ(LongestMate("KRK.ftw"), 16);
  EXPECT_EQ(LongestMate("KPK.ftw"), 28);
  EXPECT_EQ(LongestMate("KQKN.ftw"), 21);
  EXPECT_EQ(LongestMate("KRKN.ftw"), 40);
  EXPECT_EQ(LongestMate("KBNK.ftw"), 33);
  EXPECT_EQ(LongestMate("KQKR.ftw"), 35);
}

int RunGenerator(const std::string& arguments, std::string& output) {
  const velmo::test::ScratchFolder folder("tbgen");
  const fs::path log = folder / "log";
  const std::string command =
      "'" VELMO_TBGEN_BINARY "' " + arguments + " > '" + log.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  const std::vector<uint8_t> bytes = ReadBytes(log);
  output.assign(bytes.begin(), bytes.end());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(GeneratedTablesVerify, GeneratedFilesAgreeWithTheirSuccessors) {
  std::string output;
  EXPECT_EQ(RunGenerator("--out '" VELMO_TEST_TABLES "' --check KPKN KQKR", output), 0) << output;
  EXPECT_NE(output.find("all consistent"), std::string::npos) << output;
}

TEST(GeneratedTablesVerify, ADamagedByteIsReported) {
  const velmo::test::ScratchFolder folder("tbcheck");
  const fs::path& dir = folder.Path();
  for (const char* name : {"KRK.ftw", "KRK.ftb"})
    fs::copy_file(fs::path(VELMO_TEST_TABLES) / name, dir / name);
  std::vector<uint8_t> bytes = ReadBytes(dir / "KRK.ftw");
  const auto mate = std::find(bytes.begin(), bytes.end(), uint8_t(7));
  ASSERT_NE(mate, bytes.end());
  *mate = 8;  // one mate stored a move too long
  std::ofstream(dir / "KRK.ftw", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

  std::string output;
  EXPECT_EQ(RunGenerator("--out '" + dir.string() + "' --check KRK", output), 1) << output;
  EXPECT_NE(output.find("stored: mates in 8, its moves give: mates in 7"), std::string::npos)
      << output;
}

TEST(GeneratedTablesVerify, UnknownNamesAreRefused) {
  std::string output;
  for (const char* name : {"KPPK", "KQPK", "KQRKR", "QKK", "KKQ", "KXK"}) {
    EXPECT_EQ(RunGenerator(std::string("--out /nonexistent ") + name, output), 2) << name;
    EXPECT_NE(output.find("is not an ending the tables hold"), std::string::npos) << output;
  }
}

}  // namespace
