// The settings file, the UCI table options, the time allocation and the move text: the parts
// of the protocols whose effects the program does not print.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/tt.h"
#include "eval/pawnev.h"
#include "helpers.h"
#include "interface/x.h"
#include "search/search.h"
#include "search/think.h"
#include "search/threads.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;

// Runs each test in a fresh working folder, where the settings file lives, and puts the
// shared settings back afterwards.
class Settings : public testing::Test {
 protected:
  void TearDown() override {
    AllocateTT(1 << 16);
    AllocatePawnHash(1 << 12);
    UciMode = XboardMode = false;
    EgtbPath.clear();
  }
  static void Write(const std::string& text) {
    std::ofstream("velmo.cfg", std::ios::binary) << text;
  }
  static std::string Read() {
    std::ifstream in("velmo.cfg", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  test::ScratchFolder folder_{"settings", test::ScratchFolder::Enter};
};

const char DefaultText[] =
    "HashSize=1048576\r\n;1 unit=32 bytes. Default=32M\r\nPSize=262144\r\n"
    ";1 unit=16 bytes. Default=4M\r\nResign=750\r\nEGTB_path=\\\r\n"
    "; Default  (\\) - in engine folder\r\n";

TEST_F(Settings, MissingFileIsWrittenAndRead) {
  ReadConfig();
  EXPECT_EQ(Read(), DefaultText);
  EXPECT_EQ(Read().size(), 153u);
  EXPECT_EQ(TTEntries, 1048576);
  EXPECT_EQ(PawnHashEntries, 262144);
  EXPECT_TRUE(ResignEnabled);
  EXPECT_EQ(ResignThreshold, 750);
  EXPECT_EQ(EgtbPath, "\\");
}

// An existing file is never written over. A short one (110 bytes or less) holds only some of
// the settings: its keys win over the default ones. A longer one is read on its own.
TEST_F(Settings, ShortFilesAreReadOverTheDefaults) {
  std::string text = "HashSize=64\r\nPSize=32\r\nResign=0\r\n";
  text += ";" + std::string(110 - text.size() - 1, 'x');
  ASSERT_EQ(text.size(), 110u);
  Write(text);
  ReadConfig();
  EXPECT_EQ(Read(), text);
  EXPECT_EQ(TTEntries, 64);
  EXPECT_EQ(PawnHashEntries, 32);
  EXPECT_FALSE(ResignEnabled);
  EXPECT_EQ(EgtbPath, "\\");

  Write("Resign=300\n");
  EgtbPath.clear();
  ReadConfig();
  EXPECT_EQ(Read(), "Resign=300\n");
  EXPECT_EQ(TTEntries, 1048576);
  EXPECT_EQ(PawnHashEntries, 262144);
  EXPECT_TRUE(ResignEnabled);
  EXPECT_EQ(ResignThreshold, 300);
  EXPECT_EQ(EgtbPath, "\\");

  Write("");
  ReadConfig();
  EXPECT_EQ(Read(), "");
  EXPECT_EQ(TTEntries, 1048576);
  EXPECT_EQ(ResignThreshold, 750);

  text = "HashSize=64\r\n;" + std::string(120, 'x');
  Write(text);
  ReadConfig();
  EXPECT_EQ(Read(), text);
  EXPECT_EQ(TTEntries, 64);
  EXPECT_EQ(PawnHashEntries, 1);  // a whole settings file: keys it lacks keep the start values
  EXPECT_FALSE(ResignEnabled);
}

// A name that is not a readable file (a folder, a link to nothing) is left alone, and the
// engine runs on the default settings.
TEST_F(Settings, NoFileIsWrittenOverAnythingElse) {
  fs::create_symlink("elsewhere.cfg", "velmo.cfg");
  ReadConfig();
  EXPECT_FALSE(fs::exists("elsewhere.cfg"));
  EXPECT_TRUE(fs::is_symlink("velmo.cfg"));
  EXPECT_EQ(TTEntries, 1048576);
  fs::remove("velmo.cfg");
  fs::create_directory("velmo.cfg");
  ReadConfig();
  EXPECT_TRUE(fs::is_directory("velmo.cfg"));
  EXPECT_EQ(PawnHashEntries, 262144);
}

// The Threads key sets the threads that search (within 1 to 256), and "uci", which resets the
// tables' sizes, keeps it.
TEST_F(Settings, ThreadsKeyAndUciKeepsIt) {
  Write("Threads=3\n;" + std::string(120, '-') + "\n");
  ReadConfig();
  EXPECT_EQ(SearchThreadCount(), 3);
  testing::internal::CaptureStdout();
  UciHandshake("uci", "");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(SearchThreadCount(), 3);
  Write("Threads=-4\n;" + std::string(120, '-') + "\n");
  ReadConfig();
  EXPECT_EQ(SearchThreadCount(), 1);
  UciMode = false;
}

TEST_F(Settings, KeysAndFallbacks) {
  struct Case {
    const char* lines;
    int64_t hash, pawns;
    bool resign;
    const char* path;
  };
  const Case cases[] = {
      {"HashSize=0\nPSize=0\n", 1, 1, false, ""},
      {"HashSize=-5\nPSize=-7\nResign=300\n", 1, 1, true, ""},
      {"hashsize=4096\npsize=64\nresign=300\n", 1, 1, false, ""},  // keys are case-sensitive
      {"HashSize=4096\nHashSize=8192\nEGTB_path=C:\\tables\n", 8192, 1, false, "C:\\tables\\"},
      {"EGTB_path=C:\\tables\\\n", 1, 1, false, "C:\\tables\\"},
      {"EGTB_path=\n;HashSize=99\nno equals sign\n", 1, 1, false, "\\"},
  };
  for (const Case& c : cases) {
    EgtbPath.clear();
    Write(std::string(c.lines) + ";" + std::string(120, '-') + "\n");
    ReadConfig();
    EXPECT_EQ(TTEntries, c.hash) << c.lines;
    EXPECT_EQ(PawnHashEntries, c.pawns) << c.lines;
    EXPECT_EQ(ResignEnabled, c.resign) << c.lines;
    EXPECT_EQ(EgtbPath, c.path) << c.lines;
  }
}

TEST_F(Settings, TablePaths) {
  struct Case {
    const char* folder;
    const char* path;
  };
  const Case cases[] = {
      {"", "kqk.ftw"},
      {"\\", "kqk.ftw"},
      {"tables", "tables/kqk.ftw"},
      {"tables/", "tables/kqk.ftw"},
      {"/data/tables\\", "/data/tables/kqk.ftw"},  // the separator the settings file adds
  };
  for (const Case& c : cases) {
    EgtbPath = c.folder;
    EXPECT_EQ(TablePath("kqk.ftw"), c.path) << c.folder;
  }
}

// Each table option reallocates (and so empties) its own table only.
TEST_F(Settings, EachTableOptionKeepsTheOtherTable) {
  testing::internal::CaptureStdout();
  DispatchCommand("uci");
  testing::internal::GetCapturedStdout();
  PawnHash[7].Key = 0x1234;
  TTables[White][7].Check = 0x5678;
  DispatchCommand("setoption name Hash value 2");
  EXPECT_EQ(TTEntries, 65536);
  EXPECT_EQ(TTables[White][7].Check, 0u);
  EXPECT_EQ(PawnHash[7].Key, 0x1234u);
  TTables[White][7].Check = 0x5678;
  DispatchCommand("setoption name Phash value 2");
  EXPECT_EQ(PawnHashEntries, 131072);
  EXPECT_EQ(PawnHash[7].Key, 0u);
  EXPECT_EQ(TTables[White][7].Check, 0x5678u);
}

TEST_F(Settings, UciOptionsSizeTheTables) {
  testing::internal::CaptureStdout();
  DispatchCommand("uci");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(TTEntries, 32768);
  EXPECT_EQ(PawnHashEntries, 262144);
  EXPECT_EQ(EgtbPath, "\\");
  DispatchCommand("setoption name Hash value 64");
  EXPECT_EQ(TTEntries, 2097152);
  DispatchCommand("setoption name Phash value 8");
  EXPECT_EQ(PawnHashEntries, 524288);
  // Each keeps to the range it announces: the minimum below it, the maximum above.
  DispatchCommand("setoption name hash value 0");
  EXPECT_EQ(TTEntries, 32768);
  DispatchCommand("setoption name PHash value -2");
  EXPECT_EQ(PawnHashEntries, 65536);
  DispatchCommand("setoption name Phash value 99999999999999999999");
  EXPECT_EQ(PawnHashEntries, 524288);
  DispatchCommand("setoption name velmoegtbpath value /data/tables");
  EXPECT_EQ(EgtbPath, "/data/tables");
  DispatchCommand("setoption name Hash 4");  // no "value": nothing
  EXPECT_EQ(TTEntries, 32768);
  // "Clear Hash" empties the tables, keys and moves too, without a value.
  TTables[White][7].Check = 0x5678;
  PawnHash[7].Key = 0x1234;
  DispatchCommand("setoption name Clear Hash");
  EXPECT_EQ(TTables[White][7].Check, 0u);
  EXPECT_EQ(PawnHash[7].Key, 0u);
  EXPECT_EQ(TTEntries, 32768);
}

// xboard's memory bounds every table of every thread: the pawn hashes of all the threads take
// a sixteenth of it (1 to 8 MB), each thread's the same power of two of entries (the helpers
// take the main thread's size), and the transposition table the rest. "memory" and "cores"
// give the same sizes in either order, and a change of cores keeps a table whose size stays,
// contents and all.
TEST_F(Settings, XboardMemoryBoundsTheTablesOfEveryThread) {
  struct Case {
    long long memory;
    int cores;
    int64_t hash, pawns;  // entries
  };
  const Case cases[] = {
      {64, 1, 1966080, 262144},        // 60 MB and 4 MB, as ever
      {64, 32, 1966080, 8192},         // 4 MB over 32 threads: 128 KB each
      {64, 3, 1998848, 65536},         // a third of 4 MB rounded down: 1 MB each, 61 MB left
      {40, 1, 1245184, 131072},        // 38 MB and 2 MB
      {48, 1, 1507328, 131072},        // a sixteenth of 3 MB rounded down to 2 MB, 46 MB left
      {256, 256, 8126464, 2048},       // 8 MB over 256 threads, 248 MB left
      {16, 256, 491520, 256},          // 1 MB over 256 threads: 4 KB each
      {1024, 8, 1016 * 32768, 65536},  // at most 8 MB for the pawn hashes: 1 MB each
  };
  testing::internal::CaptureStdout();
  DispatchCommand("xboard");
  testing::internal::GetCapturedStdout();
  for (const Case& c : cases) {
    for (const bool coresFirst : {false, true}) {
      const std::string memory = "memory " + std::to_string(c.memory);
      const std::string cores = "cores " + std::to_string(c.cores);
      DispatchCommand(coresFirst ? cores : memory);
      DispatchCommand(coresFirst ? memory : cores);
      EXPECT_EQ(SearchThreadCount(), c.cores);
      EXPECT_EQ(TTEntries, c.hash) << memory << ", " << cores << (coresFirst ? " first" : "");
      EXPECT_EQ(PawnHashEntries, c.pawns) << memory << ", " << cores;
      if (c.memory >= 16) {
        const int64_t bytes = 2 * TTEntries * 16 + c.cores * PawnHashEntries * 16;
        EXPECT_LE(bytes, c.memory << 20) << memory << ", " << cores;
      }
    }
  }
  // From 1 to 32 cores under 64 MB only the pawn hash changes: the table keeps its entries.
  DispatchCommand("memory 64");
  DispatchCommand("cores 1");
  TTables[White][7].Check = 0x5678;
  DispatchCommand("cores 32");
  EXPECT_EQ(TTables[White][7].Check, 0x5678u);
  EXPECT_EQ(PawnHashEntries, 8192);
  DispatchCommand("cores 3");  // a table of another size, empty
  EXPECT_EQ(TTables[White][7].Check, 0u);
  // A size set otherwise (the UCI option) takes the tables out of memory's hands.
  SetHashMegabytes(2);
  DispatchCommand("cores 4");
  EXPECT_EQ(TTEntries, 65536);
  SetSearchThreads(1);
}

// The time-control and protocol tests change the interface's state; each gets it back as it
// was.
class InterfaceStateKept : public testing::Test {
 protected:
  void TearDown() override { Interface = saved_; }
  InterfaceState saved_ = Interface;
};
using TimeAllocation = InterfaceStateKept;
using Protocol = InterfaceStateKept;

TEST_F(TimeAllocation, Modes) {
  struct Case {
    int mode, perControl, left, remaining, increment;
    bool xboard;
    int timeForMove, nodeInterval, leftAfter;
  };
  const Case cases[] = {
      {0, 40, 40, 300000, 0, true, 9750, 250000, 39},
      {0, 40, 40, 300000, 0, false, 7500, 250000, 39},
      {0, 40, 1, 1000, 0, false, 700, 250000, 0},
      {0, 40, 1, 250, 0, false, 175, 1000, 0},
      {0, 40, 0, 4000, 0, false, 100, 1000, 39},  // a new control starts
      {1, 0, 0, 5000, 0, false, 166, 100000, 0},
      {1, 0, 0, 5000, 5, false, 250, 250000, 0},
      {3, 0, 0, 0, 0, false, 700, 50000, 0},
  };
  for (const Case& c : cases) {
    TimeMode = c.mode;
    MovesPerControl = c.perControl;
    MovesLeft = c.left;
    RemainingTime = c.remaining;
    Increment = c.increment;
    TimePerMove = 700;
    XboardMode = c.xboard;
    AllocateTime();
    EXPECT_EQ(TimeForMove, c.timeForMove) << c.mode << " " << c.left << " " << c.remaining;
    EXPECT_EQ(NodeInterval, c.nodeInterval) << c.mode << " " << c.remaining;
    EXPECT_EQ(MovesLeft, c.leftAfter);
  }
}

// Whatever the control and the protocol, a move of a control never gets more than the clock
// holds: one move per control keeps 30 % of it, and a count below 1 counts as one move.
TEST_F(TimeAllocation, NeverMoreThanTheClock) {
  for (const bool xboard : {true, false}) {
    XboardMode = xboard;
    for (int perControl = 1; perControl <= 6; perControl++) {
      for (int left = 0; left <= perControl; left++) {
        TimeMode = 0;
        MovesPerControl = perControl;
        MovesLeft = left;
        RemainingTime = 1000;
        AllocateTime();
        EXPECT_LE(TimeForMove, 700) << perControl << " " << left << " " << xboard;
        EXPECT_GT(TimeForMove, 0) << perControl << " " << left << " " << xboard;
      }
    }
    TimeMode = 1;
    for (const int increment : {0, 1}) {
      Increment = increment;
      AllocateTime();
      EXPECT_LE(TimeForMove, 1000);
    }
  }
  XboardMode = true;
  for (const char* level : {"level 1 0:10 0", "level -1 0:05 0", "level -99999999999 0:05 0"}) {
    DispatchCommand(level);
    EXPECT_EQ(TimeMode, 0) << level;
    EXPECT_EQ(MovesPerControl, 1) << level;
    const int clock = RemainingTime;
    AllocateTime();
    EXPECT_EQ(TimeForMove, clock * 7 / 10) << level;
  }
}

// Out-of-range numbers on every way into the time allocation read as the nearest value an
// int holds, and the allotments computed from them do not overflow (the sanitizer build
// watches the arithmetic).
TEST_F(TimeAllocation, LargestValuesSaturate) {
  test::Place(StartFen);
  UciMode = false;
  XboardMode = true;
  DispatchCommand("time 4294967396");
  EXPECT_EQ(RemainingTime, INT_MAX);
  DispatchCommand("time -4294967396");
  EXPECT_EQ(RemainingTime, INT_MIN);
  DispatchCommand("st 99999999999999999999");
  EXPECT_EQ(TimePerMove, INT_MAX);
  AllocateTime();
  EXPECT_EQ(TimeForMove, INT_MAX);
  DispatchCommand("st 21474837");  // just past the point where seconds x 100 leaves an int
  AllocateTime();
  EXPECT_EQ(TimeForMove, INT_MAX);
  DispatchCommand("st -99999999999");
  AllocateTime();
  EXPECT_EQ(TimeForMove, INT_MIN);
  DispatchCommand("sd 4294967300");
  EXPECT_EQ(MaxDepth, INT_MAX);
  DispatchCommand("level 4294967297 99999999999 0");
  EXPECT_EQ(MovesPerControl, INT_MAX);
  EXPECT_EQ(RemainingTime, INT_MAX);
  AllocateTime();
  EXPECT_GT(TimeForMove, 0);
  EXPECT_LE(TimeForMove, INT_MAX);

  UciMode = true;
  XboardMode = false;
  DispatchCommand("go wtime 99999999999999999999 btime 1 winc 42949672960 movestogo 4294967297");
  EXPECT_EQ(RemainingTime, INT_MAX);
  EXPECT_EQ(Increment, INT_MAX);
  EXPECT_EQ(MovesPerControl, INT_MAX);
  EXPECT_EQ(MovesLeft, INT_MAX);
  AllocateTime();
  EXPECT_EQ(TimeForMove, 1);  // INT_MAX centiseconds shared by INT_MAX moves
  DispatchCommand("go wtime 99999999999999999999 winc 10");
  AllocateTime();
  EXPECT_EQ(TimeForMove, INT_MAX / 20);
  DispatchCommand("go movetime 99999999999999999999");
  EXPECT_EQ(TimePerMove, INT_MAX);
  AllocateTime();
  EXPECT_EQ(TimeForMove, INT_MAX);
  DispatchCommand("go depth 4294967299");
  EXPECT_EQ(MaxDepth, INT_MAX);
  // No moves or fewer to the control: the last move of it, again and again.
  for (const char* go : {"go wtime 10000 btime 10000 movestogo -2147483648",
                         "go wtime 10000 btime 10000 movestogo -99999999999999999999",
                         "go wtime 10000 btime 10000 movestogo 0"}) {
    DispatchCommand(go);
    for (int move = 0; move < 3; move++) {
      AllocateTime();
      EXPECT_EQ(TimeForMove, 700) << go;
    }
  }
}

// UCI Move Overhead is kept back from every allotment made from the clock, never from a
// fixed time per move.
TEST_F(TimeAllocation, MoveOverheadIsKeptBack) {
  XboardMode = false;
  TimeMode = WholeGameMode, RemainingTime = 30000, Increment = 0;
  MoveOverhead = 0;
  AllocateTime();
  EXPECT_EQ(TimeForMove, 1000);
  MoveOverhead = 300;
  AllocateTime();
  EXPECT_EQ(TimeForMove, 970);
  RemainingTime = 300;  // ten centiseconds a move: the overhead leaves one
  MoveOverhead = 5000;
  AllocateTime();
  EXPECT_EQ(TimeForMove, 1);
  TimeMode = FixedTimeMode, TimePerMove = 200;
  AllocateTime();
  EXPECT_EQ(TimeForMove, 200);
  MoveOverhead = 0;
}

// A fail low raises the allotment by a third, but never past the 70 % of the clock that the
// last move of a control may take; a fixed time per move has no clock to keep.
TEST_F(TimeAllocation, FailLowRaisesTheAllotmentWithinTheClock) {
  struct Case {
    int mode, movesPerControl, movesLeft, remaining, raised;
  } cases[] = {
      {MovesPerControlMode, 40, 1, 10000, 7000},  // the last move: 7000 stays 7000
      {MovesPerControlMode, 40, 2, 10000, 6666},  // 5000 + 1666, below 7000
      {MovesPerControlMode, 40, 20, 10000, 666},  // 500 + 166
      {WholeGameMode, 0, 0, 30000, 1333},         // 1000 + 333
      {WholeGameMode, 0, 0, INT_MAX, INT_MAX / 30 + INT_MAX / 90},
  };
  for (const Case& c : cases) {
    TimeMode = c.mode, MovesPerControl = c.movesPerControl, MovesLeft = c.movesLeft;
    RemainingTime = c.remaining, Increment = 0;
    XboardMode = false;
    AllocateTime();
    EXPECT_EQ(RaisedAllotment(), c.raised) << c.mode << " " << c.movesLeft << " " << c.remaining;
  }
  TimeMode = FixedTimeMode, TimePerMove = 3000, RemainingTime = 3100;
  AllocateTime();
  EXPECT_EQ(RaisedAllotment(), 4000);
}

TEST_F(Protocol, GoAndLevelSetTheClock) {
  test::Place(StartFen);
  UciMode = true;
  XboardMode = false;
  DispatchCommand("go movetime 2500");
  EXPECT_EQ(TimeMode, 3);
  EXPECT_EQ(TimePerMove, 250);
  DispatchCommand("go movetime 500");
  EXPECT_EQ(TimePerMove, 50);
  test::Place("4k3/8/8/8/8/8/8/4K3 b - -");
  DispatchCommand("go wtime 60000 btime 1000 winc 500 binc 20");
  EXPECT_EQ(TimeMode, 1);
  EXPECT_EQ(RemainingTime, 100);
  EXPECT_EQ(Increment, 2);
  DispatchCommand("go depth 6");  // no clock given: to depth 6, without a time limit
  EXPECT_TRUE(FixedDepth);
  EXPECT_EQ(MaxDepth, 6);
  EXPECT_EQ(TimeMode, 3);
  EXPECT_GE(TimePerMove, 8640000);
  DispatchCommand("go wtime 60000 btime 60000 movestogo 20");
  EXPECT_FALSE(FixedDepth);
  EXPECT_EQ(TimeMode, 0);
  EXPECT_EQ(MovesLeft, 20);
  EXPECT_EQ(RemainingTime, 6000);
  EngineToMove = false;

  UciMode = false;
  XboardMode = true;
  DispatchCommand("level 40 5 0");
  EXPECT_EQ(TimeMode, 0);
  EXPECT_EQ(MovesPerControl, 40);
  EXPECT_EQ(RemainingTime, 30000);
  EXPECT_EQ(MovesLeft, 40);
  DispatchCommand("level 0 2:30 12");
  EXPECT_EQ(TimeMode, 1);
  EXPECT_EQ(RemainingTime, 15000);
  EXPECT_NE(Increment, 0);
  DispatchCommand("level 0 0:10 0.1");  // a fractional increment is still an increment
  EXPECT_NE(Increment, 0);
  DispatchCommand("level 0 1 0");
  EXPECT_EQ(Increment, 0);
  DispatchCommand("sd 4");
  EXPECT_TRUE(FixedDepth);
  DispatchCommand("st 5");
  EXPECT_FALSE(FixedDepth);
  EXPECT_EQ(TimeMode, 3);
  EXPECT_EQ(TimePerMove, 500);
  DispatchCommand("level 3");  // fields missing: zeros
  EXPECT_EQ(RemainingTime, 0);
  DispatchCommand("time 1234");
  EXPECT_EQ(RemainingTime, 1234);
}

// Taking moves back gives the game exactly as it was: the board, the record, the clock, the
// key history (which a search after a capture or pawn move writes into above the game
// position) and the game list.
TEST_F(Protocol, TakeBackRestoresTheGame) {
  NewGame();
  const char* opening[] = {"e2e4", "d7d5", "g1f3", "g8f6", "f3g1", "f6g8"};
  for (const char* text : opening) RecordGameMove(ParseGameMove(text));
  const Position board = Board();
  const PlyState record = PlyStates()[1];
  const int clock = HalfMoveClock()[1], moves = GameMoveCount, side = SideToMove, ply = GamePly;
  const std::vector<uint64_t> keys(KeyHistory(), KeyHistory() + ply + 1);
  const char* more[] = {"e4d5", "d8d5", "b1c3", "d5a5", "e1e2", "e7e5", "d2d4", "e5d4"};
  for (const char* text : more) {
    RecordGameMove(ParseGameMove(text));
    // A search after each move writes its lines' keys into the history above the game.
    FixedDepth = 1, MaxDepth = 3, TimeMode = FixedTimeMode, TimePerMove = 100000, PostFlag = false;
    AllocateTime();
    Think();
  }
  for (size_t i = 0; i < std::size(more); i++) ASSERT_TRUE(TakeBackGameMove()) << i;
  EXPECT_EQ(std::memcmp(&board, &Board(), sizeof board), 0);
  EXPECT_EQ(PlyStates()[1].Key, record.Key);
  EXPECT_EQ(PlyStates()[1].PawnKey, record.PawnKey);
  EXPECT_EQ(PlyStates()[1].Material, record.Material);
  EXPECT_EQ(PlyStates()[1].Castling, record.Castling);
  EXPECT_EQ(PlyStates()[1].EpSquare, record.EpSquare);
  EXPECT_EQ(HalfMoveClock()[1], clock);
  EXPECT_EQ(GameMoveCount, moves);
  EXPECT_EQ(SideToMove, side);
  EXPECT_EQ(GamePly, ply);
  EXPECT_EQ(std::vector<uint64_t>(KeyHistory(), KeyHistory() + ply + 1), keys);
  // The knights' shuffle twice more: the position after the first shuffle comes a second and
  // then a third time, a repetition.
  const char* shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  for (const char* text : shuffle) RecordGameMove(ParseGameMove(text));
  EXPECT_FALSE(IsGameRepetition());
  for (const char* text : shuffle) RecordGameMove(ParseGameMove(text));
  EXPECT_TRUE(IsGameRepetition());
  for (int i = 0; i < 8; i++) ASSERT_TRUE(TakeBackGameMove()) << i;
  // The opening is still there to take back, and then nothing more.
  for (size_t i = 0; i < std::size(opening); i++) ASSERT_TRUE(TakeBackGameMove()) << i;
  EXPECT_FALSE(TakeBackGameMove());

  // A game longer than the list: its last GameMovesSize moves can be taken back.
  NewGame();
  for (int i = 0; i < GameMovesSize + 4; i++) RecordGameMove(ParseGameMove(shuffle[i % 4]));
  for (int i = 0; i < GameMovesSize; i++) ASSERT_TRUE(TakeBackGameMove()) << i;
  EXPECT_FALSE(TakeBackGameMove());
  // A position set up has no moves to take back.
  RecordGameMove(ParseGameMove("g1f3"));
  test::Place(StartFen);
  EXPECT_FALSE(TakeBackGameMove());
  NewGame();
}

// The transposition table lives for the game in UCI mode as in xboard mode: a "position" from
// the same start keeps it, whatever its moves; another start clears it.
TEST_F(Protocol, PositionFromTheSameStartKeepsTheTable) {
  ASSERT_TRUE(AllocateTT(1 << 12));
  UciMode = true;
  XboardMode = false;
  const auto stored = [] {
    bool mateThreat = false, nullAllowed = true;
    return ProbeTT(SideToMove, 5, 1, 100, mateThreat, nullAllowed) == 17;
  };
  const char* fen = "position fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";
  DispatchCommand("position startpos moves e2e4");
  StoreTT(SideToMove, 5, 1, false, 0, 17, ExactBound);
  DispatchCommand("position startpos moves e2e4 e7e5 g1f3");
  DispatchCommand("position startpos");
  DispatchCommand("position startpos moves e2e4");
  EXPECT_TRUE(stored());
  DispatchCommand(fen);
  DispatchCommand("position startpos moves e2e4");
  EXPECT_FALSE(stored());
  // The same FEN again is the same start too.
  DispatchCommand(std::string(fen) + " moves e2e3");
  StoreTT(SideToMove, 5, 1, false, 0, 17, ExactBound);
  DispatchCommand(fen);
  DispatchCommand(std::string(fen) + " moves e2e3");
  EXPECT_TRUE(stored());
  // "ucinewgame" clears it, whatever start follows.
  DispatchCommand("ucinewgame");
  DispatchCommand(std::string(fen) + " moves e2e3");
  EXPECT_FALSE(stored());
  NewGame();
}

// The engine's own move counts down the moves to the time control, may turn the book off and
// counts towards resigning; taken back, it gives all three back.
TEST_F(Protocol, TakeBackRestoresTheGameCounters) {
  test::Place("4k3/8/8/8/8/8/8/q3K3 w - -");  // lost for white: every search scores it low
  ResignEnabled = true, ResignThreshold = 300;
  TimeMode = MovesPerControlMode, MovesPerControl = 40, MovesLeft = 12, RemainingTime = 100000;
  UseBook = true, ResignCount = 2, PostFlag = false;
  FixedDepth = 1, MaxDepth = 4;
  testing::internal::CaptureStdout();
  ChooseAndReportMove();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("resign"), std::string::npos) << out;
  EXPECT_EQ(MovesLeft, 11);
  EXPECT_FALSE(UseBook);  // no book here: the switch goes off
  EXPECT_EQ(ResignCount, 3);
  ASSERT_TRUE(TakeBackGameMove());
  EXPECT_EQ(MovesLeft, 12);
  EXPECT_TRUE(UseBook);
  EXPECT_EQ(ResignCount, 2);
  EXPECT_EQ(SideToMove, White);
  ResignEnabled = false;
}

TEST_F(Protocol, MoveTextAndGameList) {
  test::Place("4k2r/1P6/8/8/8/8/8/4K3 w k -");
  EXPECT_EQ(MoveText(ParseGameMove("b7b8n")), "b7b8n");
  EXPECT_EQ(MoveText(ParseGameMove("b7b8")), "b7b8q");
  EXPECT_EQ(ParseGameMove("b7b8x"), 0u);
  EXPECT_EQ(ParseGameMove("e1e3"), 0u);
  EXPECT_EQ(ParseGameMove("e9e8"), 0u);
  test::Place("4k2r/8/8/8/8/8/8/4K3 b k -");
  EXPECT_EQ(MoveText(ParseGameMove("e8g8")), "e8g8");
  // The game list stops at its end; the game goes on.
  NewGame();
  const char* shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  for (int i = 0; i < 900; i++) RecordGameMove(ParseGameMove(shuffle[i % 4]));
  EXPECT_EQ(GameMoveCount, GameMovesSize);
  EXPECT_EQ(HalfMoveClock()[1], 900);
  EXPECT_TRUE(IsGameRepetition());
  EXPECT_EQ(SideToMove, White);
  NewGame();
}

}  // namespace
}  // namespace velmo
