// The settings file velmo.cfg: the default file, the reader, and the table sizes and path
// it gives.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/tt.h"
#include "eval/pawnev.h"
#include "interface/x.h"

namespace velmo {

namespace {

constexpr char ConfigName[] = "velmo.cfg";

// Seven lines, each ended by CR LF: 153 bytes.
constexpr char DefaultConfig[] =
    "HashSize=1048576\r\n"
    ";1 unit=32 bytes. Default=32M\r\n"
    "PSize=262144\r\n"
    ";1 unit=16 bytes. Default=4M\r\n"
    "Resign=750\r\n"
    "EGTB_path=\\\r\n"
    "; Default  (\\) - in engine folder\r\n";
static_assert(sizeof DefaultConfig - 1 == 153, "the default settings file is 153 bytes");

// A file of 110 bytes or less holds only some of the settings: it is read over the default
// ones.
constexpr std::uintmax_t ShortestConfig = 110;

void WriteDefaultConfig() {
  std::FILE* file = std::fopen(ConfigName, "wb");
  if (!file) return;
  std::fwrite(DefaultConfig, 1, sizeof DefaultConfig - 1, file);
  std::fclose(file);
}

// The settings of one text, line by line; later keys override earlier ones.
void ReadSettings(std::istream& in, int64_t& hashSize, int64_t& pawnSize) {
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t equals = line.find('=');
    if (equals != std::string::npos) {
      const std::string key = line.substr(0, equals);
      const std::string value = line.substr(equals + 1);
      if (key == "HashSize") {
        hashSize = Number(value);
      } else if (key == "PSize") {
        pawnSize = Number(value);
      } else if (key == "Resign") {
        // A number past the int range reads as the nearest end of it.
        ResignThreshold = ClampedInt(double(Number(value)));
        ResignEnabled = ResignThreshold != 0;
      } else if (key == "LimitStrength") {
        LimitStrength = value == "true" || value == "1";
      } else if (key == "Elo") {
        SetElo(Number(value));
      } else if (key == "Seed") {
        SetSeed(Number(value));
      } else if (key == "Threads") {
        SetThreads(Number(value));
      } else if (key == "EGTB_path") {
        EgtbPath = value;
        if (EgtbPath.empty() || EgtbPath.back() != '\\') EgtbPath += '\\';
      }
    }
    if (hashSize <= 0) hashSize = 1;
  }
  if (pawnSize <= 0) pawnSize = 1;
}

}  // namespace

namespace {

// A table given entries afresh through its own routine; when the memory cannot be had the
// previous table stays (at start-up, with none to keep, one of a single entry) and, in UCI
// mode, an info line says so.
void ResizeTable(int64_t entries, bool (*reallocate)(int64_t), const int64_t& kept,
                 const char* name) {
  if (entries < 1) entries = 1;
  if (reallocate(entries)) return;
  if (kept == 0) reallocate(1);
  if (UciMode)
    WriteLine("info string " + std::string(name) + " of " + std::to_string(entries) +
              " entries not allocated, keeping " + std::to_string(kept));
}

}  // namespace

void ResizeTranspositionTable(int64_t ttEntries) {
  ResizeTable(ttEntries, ReallocateTT, TTEntries, "Hash table");
}

void ResizePawnHash(int64_t pawnEntries) {
  ResizeTable(pawnEntries, ReallocatePawnHash, PawnHashEntries, "Pawn hash");
}

void ResizeHashTables(int64_t ttEntries, int64_t pawnEntries) {
  ResizeTranspositionTable(ttEntries);
  ResizePawnHash(pawnEntries);
}

void ReadConfig() {
  int64_t hashSize = 1, pawnSize = 1;
  ResignEnabled = false;
  ResignThreshold = 0;
  // Only a missing file is written; whatever the user keeps under that name (a short file,
  // a link, a folder) is left as it is.
  std::error_code error;
  const auto kind = std::filesystem::symlink_status(ConfigName, error).type();
  if (kind == std::filesystem::file_type::not_found) WriteDefaultConfig();
  const auto size = std::filesystem::file_size(ConfigName, error);
  const bool readable = !error;
  if (!readable || size <= ShortestConfig) {
    // No file to read (the folder takes none), or a short one whose keys win over these.
    std::string text(DefaultConfig);
    std::istringstream defaults(text);
    ReadSettings(defaults, hashSize, pawnSize);
  }
  if (readable) {
    std::ifstream file(ConfigName, std::ios::binary);
    ReadSettings(file, hashSize, pawnSize);
  }
  ResizeHashTables(hashSize, pawnSize);
}

}  // namespace velmo
