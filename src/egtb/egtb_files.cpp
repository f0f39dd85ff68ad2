// The endgame-table files: the folder they live in (the configured one, or the installed one
// where that holds none), finding a file whatever the letter case of its name on disk, the
// start-up presence test, and loading tables into memory on demand.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "core/platform.h"
#include "egtb/egtb.h"

namespace velmo {

std::string EgtbPath;
std::string InstalledTablePath = platform::DataFolder();
bool EgtbAvailable = false;
const char* const TableNames[TableCount] = {
    "KQK",    "KRK",    "KPK",    "KQKQ",   "KRKR",   "KRKN",   "KRKB",
    "KQKN",   "KQKB",   "KQKR",   "KBNK",   "KBBK",   "KPKNAB", "KPKNCD",
    "KPKBAB", "KPKBCD", "KPKRAB", "KPKRCD", "KPKQAB", "KPKQCD", "KPKP",
};
std::atomic<bool> TableLoaded[TableCount] = {};
bool TableLoadFailed[TableCount] = {};
uint8_t* TableData[TableCount][4] = {};

namespace {

// ---- The folder ----

// The folder part of every table path: the configured path without a trailing "\\" (the
// settings file's separator, which stands for the system's own), and whether the system's
// separator must follow it. Nothing at all for the working folder.
struct FolderPart {
  std::string_view Body;
  bool AddSeparator = false;
};

// Set by the presence test when it found the tables in the installed folder in place of the
// configured one: the configured path it was made for. A path set afresh without the test
// (the settings file's) goes back to the configured folder.
bool InstalledInUse = false;
std::string InstalledInUseFor;

FolderPart TableFolder() {
  const std::string_view path =
      InstalledInUse && InstalledInUseFor == EgtbPath ? InstalledTablePath : EgtbPath;
  if (path.empty() || path == "\\") return {};
  if (path.back() == '\\') return {path.substr(0, path.size() - 1), true};
  return {path, path.back() != '/' && path.back() != platform::PathSeparator};
}

// Writes the folder part and then name into out; false when that does not fit. Allocates
// nothing, so that the search can build paths.
bool WritePath(const FolderPart& folder, const char* name, char* out, size_t size) {
  const size_t nameLength = std::strlen(name);
  const size_t folderLength = folder.Body.size() + (folder.AddSeparator ? 1 : 0);
  if (folderLength + nameLength + 1 > size) return false;
  if (!folder.Body.empty()) std::memcpy(out, folder.Body.data(), folder.Body.size());
  if (folder.AddSeparator) out[folder.Body.size()] = platform::PathSeparator;
  std::memcpy(out + folderLength, name, nameLength + 1);
  return true;
}

bool SameNameAnyCase(const char* a, const char* b) {
  for (;; a++, b++) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
    if (x == 0) return true;
  }
}

// ---- The cached listing of the folder ----

// Seconds after the folder's last change during which its listing is read afresh.
constexpr int64_t UnsettledSeconds = 2;

// A folder changed within the same tick of the file system's clock can keep its time stamp,
// so a stamp taken within a moment of the folder's last change is not trusted.
bool Settled(const platform::FolderStamp& stamp) {
  return platform::WallClockSeconds() - stamp.Seconds >= UnsettledSeconds;
}

// The regular files of the table folder as last read, and the folder's stamp then. An
// unsettled listing is read again at the next look-up; after that it stands until the
// folder's stamp differs.
struct FolderListing {
  bool Read = false;
  bool Settled = false;
  std::string Folder;  // the folder part the listing was read for
  platform::FolderStamp Stamp;
  std::vector<std::string> Names;
};

FolderListing Listing;

// The table folder's stamp when the first of the current failed loads happened (empty when
// the folder could not be read then).
platform::FolderStamp FailedLoadsStamp;
bool FailedLoadsStampSettled = false;
bool AnyLoadFailed = false;

// The path of the table folder itself ("." for the working folder); false when it is too
// long.
bool FolderPath(const FolderPart& folder, char* out, size_t size) {
  if (!WritePath(folder, "", out, size)) return false;
  if (out[0] == 0) std::strcpy(out, ".");
  return true;
}

// The stamp of the table folder as it is now; empty when it is no folder.
platform::FolderStamp CurrentFolderStamp() {
  platform::FolderStamp stamp;
  char folderPath[4096];
  if (FolderPath(TableFolder(), folderPath, sizeof folderPath))
    platform::StampFolder(folderPath, stamp);
  return stamp;
}

void ForgetFailedLoads() {
  for (bool& failed : TableLoadFailed) failed = false;
  AnyLoadFailed = false;
}

void ReadListing(std::string_view folder, const char* folderPath,
                 const platform::FolderStamp& stamp) {
  Listing.Read = true;
  Listing.Folder.assign(folder.data(), folder.size());
  Listing.Stamp = stamp;
  Listing.Settled = Settled(stamp);
  platform::ListRegularFiles(folderPath, Listing.Names);
}

// ---- The loader's list ----

struct TableFile {
  const char* Name;
  int Slot;  // where TableData keeps it
};

struct LoaderRow {
  const char* Tested[2];  // both must exist before anything is read
  TableFile Files[4];     // read in this order
  int FileCount;
  size_t Bytes;  // read from each file
};

constexpr size_t ThreeManBytes = 29568;       // one byte per position
constexpr size_t KingPawnBytes = 86688;       // one byte per position
constexpr size_t PieceBitbaseBytes = 236544;  // 1892352 positions, one bit each
constexpr size_t PawnHalfBytes = 346752;      // 2774016 positions, one bit each
constexpr size_t PawnPawnBytes = 693504;      // 5548032 positions, one bit each

// The files of each table, in TableId order. The piece bitbases are tested through their distance
// files and read from their bitbase files; the pawn bitbases are tested through their own files.
constexpr LoaderRow LoaderList[TableCount] = {
    {{"KQK.ftw", "KQK.ftb"}, {{"KQK.ftw", 0}, {"KQK.ftb", 1}}, 2, ThreeManBytes},
    {{"KRK.ftw", "KRK.ftb"}, {{"KRK.ftw", 0}, {"KRK.ftb", 1}}, 2, ThreeManBytes},
    {{"KPK.ftw", "KPK.ftb"}, {{"KPK.ftw", 0}, {"KPK.ftb", 1}}, 2, KingPawnBytes},
    {{"KQKQ.ftw", "KQKQ.ftb"}, {{"KQKQ.bbw", 0}, {"KQKQ.bbb", 1}}, 2, PieceBitbaseBytes},
    {{"KRKR.ftw", "KRKR.ftb"}, {{"KRKR.bbw", 0}, {"KRKR.bbb", 1}}, 2, PieceBitbaseBytes},
    {{"KRKN.ftw", "KRKN.ftb"}, {{"KRKN.bbw", 0}, {"KRKN.bbb", 1}}, 2, PieceBitbaseBytes},
    {{"KRKB.ftw", "KRKB.ftb"}, {{"KRKB.bbw", 0}, {"KRKB.bbb", 1}}, 2, PieceBitbaseBytes},
    {{"KQKN.ftw", "KQKN.ftb"}, {{"KQKN.bbw", 0}, {"KQKN.bbb", 1}}, 2, PieceBitbaseBytes},
    {{"KQKB.ftw", "KQKB.ftb"}, {{"KQKB.bbw", 0}, {"KQKB.bbb", 1}}, 2, PieceBitbaseBytes},
    {{"KQKR.ftw", "KQKR.ftb"},
     {{"KQKR.bbw", 0}, {"KRKQ.bbw", 2}, {"KQKR.bbb", 1}, {"KRKQ.bbb", 3}},
     4,
     PieceBitbaseBytes},
    {{"KBNK.ftw", "KBNK.ftb"}, {{"KBNK.bbw", 0}, {"KBNK.bbb", 1}}, 2, PieceBitbaseBytes},
    {{"KBBK.ftw", "KBBK.ftb"}, {{"KBBK.bbw", 0}, {"KBBK.bbb", 1}}, 2, PieceBitbaseBytes},
    {{"KPKNAB.bbw", "KPKNAB.bbb"}, {{"KPKNAB.bbw", 0}, {"KPKNAB.bbb", 1}}, 2, PawnHalfBytes},
    {{"KPKNCD.bbw", "KPKNCD.bbb"}, {{"KPKNCD.bbw", 0}, {"KPKNCD.bbb", 1}}, 2, PawnHalfBytes},
    {{"KPKBAB.bbw", "KPKBAB.bbb"}, {{"KPKBAB.bbw", 0}, {"KPKBAB.bbb", 1}}, 2, PawnHalfBytes},
    {{"KPKBCD.bbw", "KPKBCD.bbb"}, {{"KPKBCD.bbw", 0}, {"KPKBCD.bbb", 1}}, 2, PawnHalfBytes},
    {{"KPKRAB.bbw", "KPKRAB.bbb"},
     {{"KPKRAB.bbw", 0}, {"KPKRAB.bbb", 1}, {"KRKPAB.bbw", 2}, {"KRKPAB.bbb", 3}},
     4,
     PawnHalfBytes},
    {{"KPKRCD.bbw", "KPKRCD.bbb"},
     {{"KPKRCD.bbw", 0}, {"KPKRCD.bbb", 1}, {"KRKPCD.bbw", 2}, {"KRKPCD.bbb", 3}},
     4,
     PawnHalfBytes},
    {{"KPKQAB.bbw", "KPKQAB.bbb"},
     {{"KPKQAB.bbw", 0}, {"KPKQAB.bbb", 1}, {"KQKPAB.bbw", 2}, {"KQKPAB.bbb", 3}},
     4,
     PawnHalfBytes},
    {{"KPKQCD.bbw", "KPKQCD.bbb"},
     {{"KPKQCD.bbw", 0}, {"KPKQCD.bbb", 1}, {"KQKPCD.bbw", 2}, {"KQKPCD.bbb", 3}},
     4,
     PawnHalfBytes},
    {{"KPKP.bbw", "KPKP.bbb"}, {{"KPKP.bbw", 0}, {"KPKP.bbb", 1}}, 2, PawnPawnBytes},
};

void FreeTable(int table) {
  for (uint8_t*& data : TableData[table]) {
    std::free(data);
    data = nullptr;
  }
  TableLoaded[table] = false;
}

// Reads the first bytes of a table file into data; false when the file cannot be found or
// opened or holds fewer bytes. Bytes past that many are not read.
bool ReadTableFile(const char* name, uint8_t* data, size_t bytes) {
  char path[4096];
  if (!FindTableFile(name, path, sizeof path)) return false;
  return platform::ReadFileStart(path, data, bytes) == int64_t(bytes);
}

}  // namespace

std::string TablePath(std::string_view fileName) {
  const FolderPart folder = TableFolder();
  std::string path(folder.Body);
  if (folder.AddSeparator) path += platform::PathSeparator;
  path += fileName;
  return path;
}

bool FindTableFile(const char* name, char* path, size_t pathSize) {
  // 1. The name as spelt: one stat call.
  const FolderPart folder = TableFolder();
  if (!WritePath(folder, name, path, pathSize)) return false;
  if (platform::IsRegularFile(path)) return true;

  // 2. Another spelling: the folder's listing, read again only when the folder has changed.
  char folderPath[4096];
  platform::FolderStamp stamp;
  if (!FolderPath(folder, folderPath, sizeof folderPath) ||
      !platform::StampFolder(folderPath, stamp))
    return false;
  const std::string_view folderPart(path, folder.Body.size() + (folder.AddSeparator ? 1 : 0));
  if (!Listing.Read || !Listing.Settled || Listing.Folder != folderPart ||
      !(Listing.Stamp == stamp))
    ReadListing(folderPart, folderPath, stamp);
  for (const std::string& entry : Listing.Names)
    if (SameNameAnyCase(entry.c_str(), name))
      return WritePath(folder, entry.c_str(), path, pathSize);
  return false;
}

namespace {

bool PresentInFolderInUse() {
  char path[4096];
  for (const char* name : {"kqk.ftw", "kqk.ftb", "krk.ftw", "krk.ftb"})
    if (!FindTableFile(name, path, sizeof path)) return false;
  return true;
}

}  // namespace

bool TablesPresent() {
  // The configured folder's own tables win; the installed ones stand in only for none.
  InstalledInUse = false;
  if (PresentInFolderInUse()) return true;
  if (InstalledTablePath.empty()) return false;
  InstalledInUse = true;
  InstalledInUseFor = EgtbPath;
  if (PresentInFolderInUse()) return true;
  InstalledInUse = false;
  return false;
}

bool LoadTable(std::string_view name) {
  // 1. The table of that name.
  int table = 0;
  while (table < TableCount && name != TableNames[table]) table++;
  if (table == TableCount) return false;
  if (TableLoaded[table]) return true;
  const LoaderRow& row = LoaderList[table];

  // 2. Both tested files exist.
  char path[4096];
  for (const char* tested : row.Tested)
    if (!FindTableFile(tested, path, sizeof path)) return false;

  // 3. Every file read whole, or nothing of the table is kept.
  for (int i = 0; i < row.FileCount; i++) {
    const TableFile& file = row.Files[i];
    uint8_t* data = static_cast<uint8_t*>(std::malloc(row.Bytes));
    TableData[table][file.Slot] = data;
    if (!data || !ReadTableFile(file.Name, data, row.Bytes)) {
      FreeTable(table);
      return false;
    }
  }
  TableLoaded[table] = true;
  return true;
}

bool LoadTableForProbe(int table) {
  // Search threads that meet a table not yet in memory load it one at a time: the first one
  // loads, the others find it loaded (or failed) once they hold the lock.
  static std::mutex loading;
  const std::lock_guard<std::mutex> hold(loading);
  if (TableLoaded[table]) return true;
  if (TableLoadFailed[table]) return false;
  if (LoadTable(TableNames[table])) return true;
  if (!AnyLoadFailed) {
    FailedLoadsStamp = CurrentFolderStamp();
    FailedLoadsStampSettled = Settled(FailedLoadsStamp);
  }
  AnyLoadFailed = true;
  TableLoadFailed[table] = true;
  return false;
}

void RetryFailedTables() {
  if (!AnyLoadFailed) return;
  // A folder changed within the tick of its time stamp may change again unseen: a stamp
  // taken that soon after a change is not trusted.
  if (!FailedLoadsStampSettled || !(CurrentFolderStamp() == FailedLoadsStamp)) ForgetFailedLoads();
}

void SetEgtbPath(std::string_view path) {
  EgtbPath = std::string(path);
  ForgetFailedLoads();
  EgtbAvailable = TablesPresent();
}

void ReleaseTables() {
  for (int table = 0; table < TableCount; table++) FreeTable(table);
  ForgetFailedLoads();
}

}  // namespace velmo
