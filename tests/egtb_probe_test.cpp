// Endgame-table files and probes on small synthetic tables written into a fresh folder:
// finding files whatever their case, all-or-nothing loading, the scores of the distance
// tables and bitbases, the root probe, and the built program using the tables.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "egtb/egtb.h"
#include "helpers.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using test::Place;

constexpr size_t ThreeMan = 29568, KingPawn = 86688, PieceBits = 236544, PawnHalf = 346752,
                 PawnPawn = 693504;

// Each test gets a fresh table folder; the path, the presence flag and the board are put
// back afterwards.
class EgtbTest : public testing::Test {
 protected:
  void SetUp() override {
    savedPath_ = EgtbPath;
    savedAvailable_ = EgtbAvailable;
    EgtbPath = dir_.string() + "/";
    EgtbAvailable = true;
    ReleaseTables();
  }
  void TearDown() override {
    ReleaseTables();
    EgtbPath = savedPath_;
    EgtbAvailable = savedAvailable_;
    NewGame();
  }

  void Write(const std::string& name, size_t size, uint8_t fill = 0) {
    std::ofstream(dir_ / name, std::ios::binary) << std::string(size, char(fill));
  }
  void Poke(const std::string& name, int32_t offset, uint8_t value) {
    ASSERT_GE(offset, 0) << name;
    std::fstream file(dir_ / name, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(offset);
    file.put(char(value));
  }
  void SetBit(const std::string& name, int32_t index) {
    ASSERT_GE(index, 0) << name;
    std::fstream file(dir_ / name, std::ios::binary | std::ios::in | std::ios::out);
    file.seekg(index / 8);
    const int byte = file.get();
    file.seekp(index / 8);
    file.put(char(byte | 1 << (index % 8)));
  }

  test::ScratchFolder folder_{"egtb"};
  const fs::path& dir_ = folder_.Path();

 private:
  std::string savedPath_;
  bool savedAvailable_ = false;
};

// The index of the board with the side of colour first named first, as the tables use it.
int32_t IndexWithFirst(int first) {
  const MaterialRecord own = SideRecord(first), other = SideRecord(1 - first);
  if (WhitePawns() | BlackPawns()) return PawnTableIndex(own, other, first == Black);
  return PieceTableIndex(own, other);
}

// ---- Finding files ----

using EgtbFiles = EgtbTest;

TEST_F(EgtbFiles, NamesMatchWhateverTheirCase) {
  Write("kqk.FTW", ThreeMan, 127);
  Write("KQK.ftb", ThreeMan, 127);
  Write("Krk.Ftw", 1);
  char path[4096];
  EXPECT_FALSE(TablesPresent());  // krk.ftb is missing
  // A folder by the name of a file does not count.
  fs::create_directory(dir_ / "KRK.FTB");
  EXPECT_FALSE(FindTableFile("krk.ftb", path, sizeof path));
  EXPECT_FALSE(TablesPresent());
  // A file made after the folder was listed is found at once.
  Write("kRk.fTb", 1);
  EXPECT_TRUE(TablesPresent());
  ASSERT_TRUE(FindTableFile("KQK.ftw", path, sizeof path));
  EXPECT_EQ(std::string(path), (dir_ / "kqk.FTW").string());
  ASSERT_TRUE(FindTableFile("kqk.ftb", path, sizeof path));
  EXPECT_EQ(std::string(path), (dir_ / "KQK.ftb").string());
  EXPECT_FALSE(FindTableFile("kqk.ftw", path, dir_.string().size() + 4)) << "too small a buffer";

  // The loader's, the root probe's and the presence test's spellings all name these files.
  Poke("kqk.FTW", 0, 1);
  EXPECT_TRUE(LoadTable("KQK"));
  EXPECT_EQ(TableData[TableKQK][0][0], 1);
  Place("8/8/8/5k2/8/2Q5/1K6/8 w - - 0 1");
  Poke("kqk.FTW", IndexWithFirst(White), 4);
  EXPECT_EQ(RootProbe(White), 4);
}

TEST_F(EgtbFiles, FolderForms) {
  fs::create_directory(dir_ / "tb");
  Write("tb/KQK.ftw", 1);
  struct Case {
    std::string folder, path;
  };
  const std::string tb = (dir_ / "tb").string();
  const Case cases[] = {
      {tb, tb + "/KQK.ftw"},
      {tb + "/", tb + "/KQK.ftw"},
      {tb + "\\", tb + "/KQK.ftw"},  // the separator the settings file adds
  };
  char path[4096];
  for (const Case& c : cases) {
    EgtbPath = c.folder;
    ASSERT_TRUE(FindTableFile("kqk.FTW", path, sizeof path)) << c.folder;
    EXPECT_EQ(std::string(path), c.path);
  }

  // "\\" and an empty path: the working folder, under the bare name.
  const fs::path working = fs::current_path();
  fs::current_path(dir_ / "tb");
  for (const char* folder : {"\\", ""}) {
    EgtbPath = folder;
    const bool found = FindTableFile("kqk.ftw", path, sizeof path);
    EXPECT_TRUE(found) << '"' << folder << '"';
    if (found) {
      EXPECT_EQ(std::string(path), "KQK.ftw");
    }
    EXPECT_FALSE(FindTableFile("krk.ftw", path, sizeof path));
  }
  fs::current_path(working);
}

// ---- Loading ----

using EgtbLoad = EgtbTest;

// A load that fails is not tried again at every probe (a missing table would cost file
// look-ups at every node), only once the folder's listing has changed, a position has been
// set up or the path has been given again.
TEST_F(EgtbLoad, ShortFileFailsAndIsTriedAgainLater) {
  // White Kc6 Rh1 against Ka8 Ne4, white to move: the rook side wins.
  Place("k7/8/2K5/8/4n3/8/8/7R w - - 0 1");
  Write("KRKN.ftw", 3);  // tested for presence only
  Write("KRKN.ftb", 0);
  Write("KRKN.bbw", PieceBits);
  SetBit("KRKN.bbw", IndexWithFirst(White));
  Write("KRKN.bbb", 1000);
  EXPECT_FALSE(LoadTable("KRKN"));
  // A folder last changed an hour ago: its stamp can be trusted.
  const auto settled = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(dir_, settled);
  EXPECT_EQ(ProbeEndgameTables(White, 1), NoTableResult);
  EXPECT_FALSE(TableLoaded[TableKRKN]);
  EXPECT_TRUE(TableLoadFailed[TableKRKN]);
  for (uint8_t* data : TableData[TableKRKN]) EXPECT_EQ(data, nullptr);

  // The file rewritten in place (the folder's listing stays as it was): bytes past the size
  // would be ignored, but the probe does not look until the listing changes.
  Write("KRKN.bbb", PieceBits + 17, 0);
  fs::last_write_time(dir_, settled);
  EXPECT_EQ(ProbeEndgameTables(White, 1), NoTableResult);
  RetryFailedTables();
  EXPECT_EQ(ProbeEndgameTables(White, 1), NoTableResult);
  Write("readme", 1);
  RetryFailedTables();
  EXPECT_FALSE(TableLoadFailed[TableKRKN]);
  // 1200 - 2 * 2 (kings) - 0 (a8) + 5 * 4 (the knight far from its king).
  EXPECT_EQ(ProbeEndgameTables(White, 1), 1216);
  EXPECT_TRUE(TableLoaded[TableKRKN]);

  // A position set up, and the path given again, each try the failed table afresh.
  for (const bool setUp : {true, false}) {
    ReleaseTables();
    Write("KRKN.bbb", 1000);
    EXPECT_EQ(ProbeEndgameTables(White, 1), NoTableResult);
    Write("KRKN.bbb", PieceBits);
    EXPECT_EQ(ProbeEndgameTables(White, 1), NoTableResult);
    if (setUp)
      Place("k7/8/2K5/8/4n3/8/8/7R w - - 0 1");
    else
      SetEgtbPath(EgtbPath);
    EXPECT_EQ(ProbeEndgameTables(White, 1), 1216) << setUp;
  }
}

TEST_F(EgtbLoad, EveryFileOrNothing) {
  // KQKR is tested through its distance files and read from four bitbases.
  for (const char* name : {"KQKR.ftw", "KQKR.ftb"}) Write(name, 1);
  for (const char* name : {"KQKR.bbw", "KRKQ.bbw", "KRKQ.bbb"}) Write(name, PieceBits);
  EXPECT_FALSE(LoadTable("KQKR"));
  EXPECT_FALSE(TableLoaded[TableKQKR]);
  for (uint8_t* data : TableData[TableKQKR]) EXPECT_EQ(data, nullptr);
  Write("KQKR.bbb", PieceBits);
  EXPECT_TRUE(LoadTable("KQKR"));

  // A missing tested file: nothing is read even when the loaded files are there.
  for (const char* name : {"KRKR.ftw", "KRKR.bbw", "KRKR.bbb"}) Write(name, PieceBits);
  EXPECT_FALSE(LoadTable("KRKR"));
  // Pawn bitbases are tested through their own files.
  for (const char* name : {"KPKNAB.bbw", "KPKNAB.bbb"}) Write(name, PawnHalf);
  EXPECT_TRUE(LoadTable("KPKNAB"));
  EXPECT_FALSE(LoadTable("KPKNCD"));
  EXPECT_FALSE(LoadTable("KQQK"));  // no such table

  ReleaseTables();
  for (int table = 0; table < TableCount; table++) {
    EXPECT_FALSE(TableLoaded[table]) << TableNames[table];
    for (uint8_t* data : TableData[table]) EXPECT_EQ(data, nullptr) << TableNames[table];
  }
}

TEST_F(EgtbLoad, ReleasedTablesAreReadAfresh) {
  Place("8/8/6k1/8/8/8/4Q3/1K6 w - - 0 1");
  Write("KQK.ftw", ThreeMan, 127);
  Write("KQK.ftb", ThreeMan, 127);
  Poke("KQK.ftw", IndexWithFirst(White), 5);
  EXPECT_EQ(ProbeEndgameTables(White, 1), 32690);
  Poke("KQK.ftw", IndexWithFirst(White), 7);
  EXPECT_EQ(ProbeEndgameTables(White, 1), 32690);  // still the table in memory
  // Setting up a position ("position", "setboard", a new game) drops the tables; the next
  // probe reads the file afresh.
  Place("8/8/6k1/8/8/8/4Q3/1K6 w - - 0 1");
  EXPECT_EQ(ProbeEndgameTables(White, 1), 32686);
  Poke("KQK.ftw", IndexWithFirst(White), 9);
  ReleaseTables();
  EXPECT_EQ(ProbeEndgameTables(White, 1), 32682);
}

// ---- Distance tables ----

using EgtbProbe = EgtbTest;

TEST_F(EgtbProbe, DistanceScores) {
  // Each position with white named first, and its colour-exchanged twin (ranks reversed,
  // black named first, the other side to move) that must score exactly the negation.
  struct Case {
    const char* fen;
    const char* mirrored;
    const char* table;
    bool firstToMove;
    int byte;
    int score;  // at ply 7
  };
  const char* kqk = "8/8/6k1/8/8/8/4Q3/1K6 w - - 0 1";
  const char* kqkMirror = "1k6/4q3/8/8/8/6K1/8/8 b - - 0 1";
  const char* kpk = "8/7k/8/8/4P3/3K4/8/8 w - - 0 1";
  const char* kpkMirror = "8/8/3k4/4p3/8/8/7K/8 b - - 0 1";
  const Case cases[] = {
      {kqk, kqkMirror, "KQK", true, 5, 32701 - 7 - 10},
      {kqk, kqkMirror, "KQK", false, 5, 32700 - 7 - 10},
      {kqk, kqkMirror, "KQK", true, 99, 32701 - 7 - 198},
      {kqk, kqkMirror, "KQK", false, 126, 32701 - 7},
      {kqk, kqkMirror, "KQK", true, 0, 0},
      {kqk, kqkMirror, "KQK", false, 123, 0},
      {kqk, kqkMirror, "KQK", true, 125, 0},
      {kqk, kqkMirror, "KQK", true, 127, NoTableResult},
      {kqk, kqkMirror, "KQK", false, 100, NoTableResult},
      {kpk, kpkMirror, "KPK", true, 10, 32701 - 7 - 20},
      {kpk, kpkMirror, "KPK", false, 1, 32700 - 7 - 2},
  };
  for (const Case& c : cases) {
    for (const bool mirrored : {false, true}) {
      const int first = mirrored ? Black : White;
      Place(mirrored ? c.mirrored : c.fen);
      const int side = c.firstToMove ? first : 1 - first;
      const size_t size = std::string(c.table) == "KPK" ? KingPawn : ThreeMan;
      const std::string ftw = std::string(c.table) + ".ftw", ftb = std::string(c.table) + ".ftb";
      Write(ftw, size, 127);
      Write(ftb, size, 127);
      Poke(c.firstToMove ? ftw : ftb, IndexWithFirst(first), uint8_t(c.byte));
      ReleaseTables();
      const int expected = c.score == NoTableResult || !mirrored ? c.score : -c.score;
      EXPECT_EQ(ProbeEndgameTables(side, 7), expected)
          << (mirrored ? c.mirrored : c.fen) << " byte " << c.byte;
    }
  }
}

// ---- Bitbases ----

TEST_F(EgtbProbe, BitbaseScores) {
  struct Case {
    const char* fen;
    const char* bitFile;  // empty: no bit set
    int first;            // the side named first in that file
    int score;
  };
  // Kc2 Rd1 / Qd1 against Kg7 Rh5: a white win scores 1200 - 2 * 5 - 10 (g7), a black win
  // -(1200 - 2 * 5 - 15 (c2)).
  const char* krkrW = "8/6k1/8/7r/8/8/2K5/3R4 w - - 0 1";
  const char* krkrB = "8/6k1/8/7r/8/8/2K5/3R4 b - - 0 1";
  const char* kqkrW = "8/6k1/8/7r/8/8/2K5/3Q4 w - - 0 1";
  const char* kqkrB = "8/6k1/8/7r/8/8/2K5/3Q4 b - - 0 1";
  // Ka6 Pc6 against Kh8 Rh1: the pawn side wins 1200 + 2 * 2 + 10 * 6, the rook side
  // -(1200 + 2 * 5 - 10 * 6). The c-file is in the "CD" half.
  const char* kpkrW = "7k/8/K1P5/8/8/8/8/7r w - - 0 1";
  const char* kpkrB = "7k/8/K1P5/8/8/8/8/7r b - - 0 1";
  // Ke6 Pg6 against Ka8 Ra1: the g-file is mirrored into the "AB" half, the f-file (Kh6
  // Pf6) into the "CD" half.
  const char* kpkrG = "k7/8/4K1P1/8/8/8/8/r7 w - - 0 1";
  const char* kpkrF = "k7/8/5P1K/8/8/8/8/r7 w - - 0 1";
  // Kd5 Pb4 against Kh8 Nh1: 1200 + 2 * 2 + 10 * 5 (the king's rank); and with colours
  // exchanged (a black pawn on g5, its king on e4, rank 5 from its side).
  const char* kpknW = "7k/8/8/3K4/1P6/8/8/7n w - - 0 1";
  const char* kpknB = "N7/8/8/6p1/4k3/8/8/K7 b - - 0 1";
  // Kb3 Pc4 against Kf6 Pg6: E = 1200 + 2 * 1 + 10 * 4 - 2 * 1 - 10 * 3.
  const char* kpkp = "8/8/5kp1/8/2P5/1K6/8/8 w - - 0 1";
  const Case cases[] = {
      {krkrW, "", White, 0},
      {krkrW, "KRKR.bbw", White, 1180},
      {krkrW, "KRKR.bbb", Black, -1175},
      {krkrB, "KRKR.bbw", Black, -1175},
      {krkrB, "KRKR.bbb", White, 1180},
      {kqkrW, "KQKR.bbw", White, 1180},
      {kqkrW, "KRKQ.bbb", Black, -1175},
      {kqkrB, "KRKQ.bbw", Black, -1175},
      {kqkrB, "KQKR.bbb", White, 1180},
      {kqkrB, "", White, 0},
      {kpkrW, "KPKRCD.bbw", White, 1264},
      {kpkrB, "KPKRCD.bbb", White, 1264},
      {kpkrB, "KRKPCD.bbw", Black, -1150},
      {kpkrW, "KRKPCD.bbb", Black, -1150},
      {kpkrW, "", White, 0},
      {kpkrG, "KPKRAB.bbw", White, 1264},
      {kpkrF, "KPKRCD.bbw", White, 1264},
      {kpknW, "KPKNAB.bbw", White, 1254},
      {kpknW, "", White, 0},
      {kpknB, "KPKNAB.bbw", Black, -1254},
      {kpkp, "KPKP.bbw", White, 1210},
      {kpkp, "KPKP.bbb", Black, -1210},
  };
  struct TableFiles {
    const char* name;
    std::vector<const char*> tested, bitbases;
    size_t size;
  };
  const TableFiles tables[] = {
      {"KRKR", {"KRKR.ftw", "KRKR.ftb"}, {"KRKR.bbw", "KRKR.bbb"}, PieceBits},
      {"KQKR",
       {"KQKR.ftw", "KQKR.ftb"},
       {"KQKR.bbw", "KQKR.bbb", "KRKQ.bbw", "KRKQ.bbb"},
       PieceBits},
      {"KPKR",
       {},
       {"KPKRAB.bbw", "KPKRAB.bbb", "KRKPAB.bbw", "KRKPAB.bbb", "KPKRCD.bbw", "KPKRCD.bbb",
        "KRKPCD.bbw", "KRKPCD.bbb"},
       PawnHalf},
      {"KPKN", {}, {"KPKNAB.bbw", "KPKNAB.bbb", "KPKNCD.bbw", "KPKNCD.bbb"}, PawnHalf},
      {"KPKP", {}, {"KPKP.bbw", "KPKP.bbb"}, PawnPawn},
  };
  for (const TableFiles& table : tables) {
    for (const char* name : table.tested) Write(name, 1);
    for (const char* name : table.bitbases) Write(name, table.size);
  }
  for (const Case& c : cases) {
    Place(c.fen);  // releases the tables, so each case reads its files afresh
    const std::string file = c.bitFile;
    int32_t index = IndexWithFirst(c.first);
    if (file.find("CD.") != std::string::npos) index -= PawnHalfSize;
    if (!file.empty()) SetBit(file, index);
    EXPECT_EQ(ProbeEndgameTables(SideToMove, 3), c.score) << c.fen << " " << file;
    // Clear the folder's bitbases for the next case.
    for (const TableFiles& table : tables)
      for (const char* name : table.bitbases)
        if (file == name) Write(name, table.size);
  }
}

TEST_F(EgtbProbe, MaterialWithoutTable) {
  // The minor-piece tables are there and say "win" everywhere.
  for (const std::string name : {"KBNK", "KBBK"}) {
    Write(name + ".ftw", 1);
    Write(name + ".ftb", 1);
    Write(name + ".bbw", PieceBits, 0xff);
    Write(name + ".bbb", PieceBits, 0xff);
  }
  const char* fens[] = {
      "7k/8/8/8/8/8/2NN4/1K6 w - - 0 1",   // two knights
      "7k/8/8/8/8/8/2NBN3/1K6 w - - 0 1",  // five men, the first four of them KBNK
      "7k/8/8/8/8/8/2QQ4/1K6 w - - 0 1",   // two queens
      "7k/8/8/8/8/8/PP6/1K6 w - - 0 1",    // two pawns
      "7k/8/8/5b2/8/8/2B5/1K6 w - - 0 1",  // a bishop each
      "7k/8/8/8/8/8/8/1K6 w - - 0 1",      // bare kings
  };
  for (const char* fen : fens) {
    Place(fen);
    EXPECT_EQ(ProbeEndgameTables(SideToMove, 1), NoTableResult) << fen;
  }
  // 1200 - 2 * 7 - 0 (h8) for the two bishops; 1200 - 2 * 5 - 15 (g3) for bishop and knight
  // with black named first.
  Place("7k/8/8/8/8/8/2BB4/1K6 w - - 0 1");
  EXPECT_EQ(ProbeEndgameTables(White, 1), 1186);
  Place("1k6/2bn4/8/8/8/6K1/8/8 w - - 0 1");
  EXPECT_EQ(ProbeEndgameTables(White, 1), -1175);
}

// ---- Root probe ----

using EgtbRoot = EgtbTest;

TEST_F(EgtbRoot, AnswersFromBothFiles) {
  const char* whiteToMove = "8/8/8/5k2/8/2Q5/1K6/8 w - - 0 1";
  const char* blackToMove = "8/8/8/5k2/8/2Q5/1K6/8 b - - 0 1";
  Place(whiteToMove);
  Write("KQK.FTW", ThreeMan, 127);
  Poke("KQK.FTW", IndexWithFirst(White), 5);
  EXPECT_EQ(RootProbe(White), 127) << "no KQK.FTB: the name is not used";
  Write("KQK.FTB", ThreeMan, 127);
  EXPECT_EQ(RootProbe(White), 5);

  // The first file's draw leaves the answer to the other name, here none.
  for (const int draw : {0, 123, 125}) {
    Poke("KQK.FTW", IndexWithFirst(White), uint8_t(draw));
    EXPECT_EQ(RootProbe(White), 0) << draw;
  }

  // The bare king to move: KKQ is no file, KQK.FTB answers for the other side.
  Place(blackToMove);
  struct Case {
    int byte, answer;
  };
  const Case cases[] = {{7, -7},  {122, -122}, {126, -126}, {0, 0},    {123, 0},
                        {125, 0}, {127, 127},  {124, 127},  {200, 127}};
  for (const Case& c : cases) {
    Poke("KQK.FTB", IndexWithFirst(White), uint8_t(c.byte));
    EXPECT_EQ(RootProbe(Black), c.answer) << c.byte;
  }

  // An offset past the end of a file reads nothing.
  Write("KQK.FTB", 10, 3);
  EXPECT_EQ(RootProbe(Black), 127);
  Place(whiteToMove);
  Write("KQK.FTW", 10, 3);
  EXPECT_EQ(RootProbe(White), 127);
}

TEST_F(EgtbRoot, FourMenAndPawns) {
  // KQKR with the queen side to move: its own file says no win, KRKQ.FTB says it is mated.
  Place("8/6k1/8/7r/8/8/2K5/3Q4 w - - 0 1");
  for (const char* name : {"KQKR.FTW", "KQKR.FTB", "KRKQ.FTW", "KRKQ.FTB"})
    Write(name, 1892352, 127);
  Poke("KQKR.FTW", IndexWithFirst(White), 0);
  Poke("KRKQ.FTB", IndexWithFirst(Black), 9);
  EXPECT_EQ(RootProbe(White), -9);
  Poke("KQKR.FTW", IndexWithFirst(White), 12);
  EXPECT_EQ(RootProbe(White), 12);

  // Black with the pawn: the index of the side named first is flipped, in both files.
  Place("8/8/3k4/4p3/8/8/7K/8 b - - 0 1");
  Write("KPK.FTW", KingPawn, 127);
  Write("KPK.FTB", KingPawn, 127);
  Poke("KPK.FTW", IndexWithFirst(Black), 11);
  EXPECT_EQ(RootProbe(Black), 11);
  Place("8/8/3k4/4p3/8/8/7K/8 w - - 0 1");
  Poke("KPK.FTB", IndexWithFirst(Black), 6);
  EXPECT_EQ(RootProbe(White), -6);
}

// ---- The program ----

std::vector<std::string> RunEngine(const fs::path& dir, const std::string& input) {
  std::ofstream(dir / "input") << input;
  const std::string command =
      "cd '" + dir.string() + "' && timeout 60 '" VELMO_BINARY "' < input > output 2> errors";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::ifstream out(dir / "output");
  std::vector<std::string> lines;
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  return lines;
}

std::string LastMoveLine(const std::vector<std::string>& lines) {
  std::string found;
  for (const std::string& line : lines)
    if (line.rfind("bestmove ", 0) == 0) found = line;
  return found;
}

using EgtbEngine = EgtbTest;

TEST_F(EgtbEngine, RootMoveWonByTheTables) {
  // The tables claim that after Ka1 the bare king is mated in one: the program, finding them
  // in its own folder at start-up, plays that move and stops deepening.
  Place("8/8/8/5k2/8/2Q5/8/K7 b - - 0 1");
  const int32_t afterMove = IndexWithFirst(White);
  Write("kqk.ftw", ThreeMan, 127);
  Write("kqk.ftb", ThreeMan, 127);
  Poke("kqk.ftb", afterMove, 1);
  Write("KRK.ftw", 1);
  Write("krk.FTB", 1);
  const std::string position = "position fen 8/8/8/5k2/8/2Q5/1K6/8 w - - 0 1\n";
  std::vector<std::string> lines = RunEngine(dir_, "uci\n" + position + "go depth 6\n");
  EXPECT_EQ(LastMoveLine(lines), "bestmove b2a1");
  int depthLines = 0;
  for (const std::string& line : lines)
    if (line.rfind("info depth ", 0) == 0) {
      depthLines++;
      EXPECT_NE(line.find(" score mate 2 "), std::string::npos) << line;
    }
  EXPECT_EQ(depthLines, 1) << "no iteration after the tables' win";

  // Without the KRK files the tables are not there, and the search plays on its own.
  fs::remove(dir_ / "krk.FTB");
  lines = RunEngine(dir_, "uci\n" + position + "go depth 3\n");
  EXPECT_NE(LastMoveLine(lines), "bestmove b2a1");
}

}  // namespace
}  // namespace velmo
