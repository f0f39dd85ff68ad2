// Fuzz target: lines that reach the engine while it thinks. The input's lines come through
// the engine's line source as a front end's would: the main loop takes them one by one, and a
// search hears them at its clock polls (every few polls, as the first byte says) or after it
// ends (an infinite or ponder search waiting for its "stop"). UCI or xboard mode, and whether
// the input can be waited for (waiting searches run in slices where it cannot), as the second
// byte chooses; the engine's searches stay tiny, and the board is checked at every poll and
// after every search. Every piece of the engine's listening state starts afresh each input.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/bitboards.h"
#include "core/verify.h"
#include "harness.h"
#include "interface/x.h"
#include "search/search.h"

namespace {

using namespace velmo;

std::string_view Rest;  // the lines not read yet
int PollsPerLine = 1;   // a line is waiting at every this many polls of the search
int Polls = 0;

// Commands whose cost has no bound of the input's making (fuzzed elsewhere) are passed over.
bool Skipped(std::string_view line) {
  const std::string_view word = line.substr(0, line.find(' '));
  return word == "perft" || word == "epdtest";
}

bool ReadFuzzLine(std::string& line) {
  fuzz::Require(BoardInvariantsHold(), "board invariants when a line is read");
  if (!SearchListener) fuzz::CheckGamePosition();
  do {
    if (Rest.empty()) return false;
    const size_t end = Rest.find('\n');
    line.assign(Rest.substr(0, end));
    Rest = end == std::string_view::npos ? std::string_view() : Rest.substr(end + 1);
  } while (Skipped(line));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// At the end of the input a line is always "waiting": the end itself.
bool FuzzLineWaiting() { return Rest.empty() || ++Polls % PollsPerLine == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InputScope scope;
  if (size < 2) return 0;
  PollsPerLine = 1 + data[0] % 4;
  Polls = 0;
  Rest = std::string_view(reinterpret_cast<const char*>(data + 2), size - 2);
  const LineSource saved = Input;
  Input = {ReadFuzzLine, FuzzLineWaiting};
  SliceNodes = data[1] & 2 ? 3000 : 0;
  DispatchCommand(data[1] % 2 ? "xboard" : "uci");

  // The main loop's rounds, with the searches kept tiny.
  for (;;) {
    fuzz::ClampSearch(3);
    if (!MainLoopStep()) break;
    fuzz::CheckGamePosition();
  }
  Input = saved;
  SliceNodes = 0;
  return 0;
}
