// Fuzz target: input lines through the command dispatcher as the main loop feeds them, in
// console, UCI, xboard or edit mode (the first byte chooses), with the engine's own moves
// searched to a tiny depth and the board checked after every command and move.
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/bitboards.h"
#include "harness.h"
#include "interface/x.h"

namespace {

using namespace velmo;

// Commands whose cost has no bound of the input's making: perft deeper than 3 and the EPD
// runner (fuzzed on its own).
bool Skipped(std::string_view line) {
  const size_t space = line.find(' ');
  const std::string_view word = line.substr(0, space);
  if (word == "epdtest") return true;
  if (word != "perft" || space == std::string_view::npos) return false;
  std::string_view rest = line.substr(space + 1);
  if (rest.size() > 100) rest = rest.substr(0, 100);
  int depth = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), depth);
  return error == std::errc() && end == rest.data() + rest.size() && depth > 3;
}

// One line as the main loop carries it out, then the engine's move when it asks for one.
void Run(std::string_view line) {
  if (Skipped(line)) return;
  DispatchCommand(line);
  fuzz::ClampSearch(4);
  fuzz::CheckGamePosition();
  if (QuitFlag || !EngineToMove || ForceMode) return;
  ChooseAndReportMove();
  EngineToMove = false;
  fuzz::ClampSearch(4);
  fuzz::CheckGamePosition();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InputScope scope;
  if (size == 0) return 0;
  fuzz::ClampSearch(4);
  switch (data[0] % 4) {
    case 1:
      Run("uci");
      break;
    case 2:
      Run("xboard");
      break;
    case 3:
      Run("xboard");
      Run("edit");
      break;
  }
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  while (!text.empty() && !QuitFlag) {
    const size_t end = text.find('\n');
    std::string line(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Run(line);
  }
  return 0;
}
