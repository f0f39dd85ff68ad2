// Endgame tables for three and four men: the file names and the folder they live in, the
// position index the files are laid out by, the presence test, loading on demand and release,
// and the probes of the search, the evaluation and the root.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmo {

// ---- The folder of the table files ----

// Folder of the endgame tables as the settings file or the UCI option gave it; "\\" or
// empty: the working folder.
extern std::string EgtbPath;

// The folder of the tables installed with the engine (the platform's data folder, ending in
// the separator; empty for none). Where the configured folder holds no tables, the presence
// test finds them here, and the look-ups then turn here for as long as the configured path
// stays the one the test was made for.
extern std::string InstalledTablePath;

// A new table folder: the presence test is made again for it, and tables that failed to
// load are tried afresh there.
void SetEgtbPath(std::string_view path);

// The path of a table file in the folder in use (the configured one, or the installed one
// standing in for it). "\\" alone or an empty path gives the bare name; a trailing "\\" (the
// settings file appends one) counts as the folder separator.
std::string TablePath(std::string_view fileName);

// Finds a table file whatever the letter case of its name on disk: writes the path of the
// file that matches name (compared without regard to case) into path and returns true, or
// returns false when the folder holds no such regular file. The folder's listing is cached:
// while the folder is unchanged, a look-up allocates nothing and a missing file costs two
// stat calls. The listing is shared, so one thread at a time looks: while a search runs, only
// the probe's loader does, under its lock (the root's answers are read before the helpers
// start).
bool FindTableFile(const char* name, char* path, size_t pathSize);

// ---- Position index ----

// The index functions' answer for a position they cannot place (kings next to each other,
// a pawn on its first or last rank, material the layout does not hold).
constexpr int32_t NoIndex = -1;

// The men of one side in table order: the king first, then queens, rooks, bishops, knights
// and pawns, each kind in increasing square order. A three- or four-man ending has at most
// three men a side.
struct MaterialRecord {
  int Count = 0;
  int Type[3] = {};
  int Square[3] = {};
};

// The record of side's men on the board.
MaterialRecord SideRecord(int side);

// A table name: the letters of one record, then those of the other ("KRKN").
struct TableNameText {
  char Text[8] = {};
};
TableNameText TableName(const MaterialRecord& first, const MaterialRecord& other);

// The image of square s under board symmetry t (0 identity, 1 reflection in a1-h8, 2 quarter
// turn, 3 ranks reversed, 4 half turn, 5 reflection in a8-h1, 6 quarter turn back, 7 files
// reversed).
int TransformSquare(int s, int t);

// The symmetry that brings a king on s into the triangle a1-d1-d4.
extern const int8_t KingTransform[64];

// Slot of a pawn on files a-d and ranks 2-7 (6 * file + rank - 1); -2 for files e-h, -1 for
// ranks 1 and 8.
int PawnSlot(int s);

// Index of a position without pawns, first the record of the side named first in the table:
// 64 p + X for three men, 4096 p + 64 X + Y for four. NoIndex when it has none.
int32_t PieceTableIndex(MaterialRecord first, MaterialRecord other);

// Index of a position with one pawn on at least one side, unsplit (24 pawn slots); flip when
// the side named first is black, so that it plays up the board. NoIndex when it has none.
int32_t PawnTableIndex(MaterialRecord first, MaterialRecord other, bool flip);

// Positions of a pawn table whose pawn stands on the a- or b-file (after the symmetry step)
// come first; the "CD" half starts here.
constexpr int32_t PawnHalfSize = 12 * 231168;

// ---- Files, loading and probes ----

// The bytes of a distance file, for the position with the side named first (the first side)
// or the other side to move: 1..TableLongestMate the first side mates in that many of its own
// moves; TableNoWin it does not win (nor does TableDrawMark or TableOtherDrawMark, read as
// draws); TableMated, in a ".ftb" file, the side to move is checkmated; TableNoPosition no
// legal position, no answer.
constexpr uint8_t TableNoWin = 0;
constexpr uint8_t TableLongestMate = 99;
constexpr uint8_t TableDrawMark = 123;
constexpr uint8_t TableOtherDrawMark = 125;
constexpr uint8_t TableMated = 126;
constexpr uint8_t TableNoPosition = 127;

// Whether a byte reads as a draw.
constexpr bool IsTableDraw(int b) {
  return b == TableNoWin || b == TableDrawMark || b == TableOtherDrawMark;
}

// Whether the tables are present (the three-man KQK and KRK distance files); decided once at
// start-up. The presence test looks in the configured folder and, where that holds no tables,
// in the installed one, which the look-ups then use.
extern bool EgtbAvailable;
bool TablesPresent();

// The tables of the loader's list. A pawn table split by the pawn's file has its "AB" half
// first and its "CD" half right after it.
enum TableId : int {
  TableKQK,
  TableKRK,
  TableKPK,
  TableKQKQ,
  TableKRKR,
  TableKRKN,
  TableKRKB,
  TableKQKN,
  TableKQKB,
  TableKQKR,
  TableKBNK,
  TableKBBK,
  TableKPKNAB,
  TableKPKNCD,
  TableKPKBAB,
  TableKPKBCD,
  TableKPKRAB,
  TableKPKRCD,
  TableKPKQAB,
  TableKPKQCD,
  TableKPKP,
  TableCount
};

// The tables' names by TableId, as LoadTable takes them.
extern const char* const TableNames[TableCount];

// Whether each table is in memory, and its arrays, one per file, by slot: 0 the file of the
// table's own name with the side named first to move (".ftw" or ".bbw"), 1 the same name with
// the other side to move (".ftb" or ".bbb"); 2 and 3 the same for the name read the other way
// round, where the table holds it too (KRKQ for KQKR, KRKPAB for KPKRAB). Null when not held.
// Every search thread probes: a table is marked loaded only once its arrays are whole.
extern std::atomic<bool> TableLoaded[TableCount];
extern uint8_t* TableData[TableCount][4];

// Loads the named table (a name of the loader's list such as "KQK", "KQKR", "KPKRAB") with all
// its files; false when the name is unknown or a file is missing or short, and then nothing of
// the table stays in memory. A table already in memory is kept as it is.
bool LoadTable(std::string_view name);

// Frees every loaded table; the next probe loads what it needs afresh, failed tables too.
void ReleaseTables();

// Tables whose load by the probe failed. The probe does not try them again (a missing table
// would cost file look-ups at every node) until the folder is changed (SetEgtbPath), a
// position is set up (ReleaseTables), or the folder's listing has changed since the failure
// (RetryFailedTables).
extern bool TableLoadFailed[TableCount];

// The probe's load: the table in memory, loaded now, or false, at once for a failed table.
bool LoadTableForProbe(int table);

// Forgets the failed loads when files have been added to, removed from or renamed in the
// table folder since they failed. Called before a search; costs one stat call when a load
// has failed, nothing otherwise.
void RetryFailedTables();

// The probe's answer when no table knows the position.
constexpr int NoTableResult = 1000000000;

// The score of the board with the record of ply from white's point of view, side to move:
// exact mate scores from the distance tables, a win score or 0 from the bitbases, or
// NoTableResult.
int ProbeEndgameTables(int side, int ply);

// The root probe's answer when no table knows the position.
constexpr int NoRootResult = 127;

// For the game position after a root move, with side to move: 127 when no table knows it,
// 0 a draw, d > 0 side mates in d moves, -126 side is checkmated, -d side is mated in d.
int RootProbe(int side);

}  // namespace velmo
