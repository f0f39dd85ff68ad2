// The engine in a web page's worker: start-up, then each line the page sends carried out by
// the dispatcher and the main loop's rounds, as standard input would have it; every line the
// engine writes goes back to the page. Nothing blocks: when the lines sent so far are done,
// the worker waits for the next message.
#ifdef __EMSCRIPTEN__

#include <emscripten/emscripten.h>

#include <deque>
#include <string>

#include "interface/x.h"

namespace {

using namespace velmo;

// The lines the page has sent and the engine has not read yet.
std::deque<std::string> Sent;

bool ReadSentLine(std::string& line) {
  if (Sent.empty()) return false;
  line = std::move(Sent.front());
  Sent.pop_front();
  return true;
}

// A search hears the lines sent before it began; later ones wait in the worker's queue.
bool SentLineWaiting() { return !Sent.empty(); }

// Whether the main loop has a round to run without reading past what was sent.
bool RoundReady() {
  if (QuitFlag) return false;
  if (EngineToMove && !ForceMode && !AnalyzeMode) return true;
  return !PendingLines.empty() || !Sent.empty();
}

}  // namespace

extern "C" {

// Builds the tables, reads the settings file and the book in the working folder.
EMSCRIPTEN_KEEPALIVE void velmo_start() {
  Input = {ReadSentLine, SentLineWaiting};
  StartUp();
}

// One line from the page, carried out with everything it sets off (a search and its move).
EMSCRIPTEN_KEEPALIVE void velmo_line(const char* line) {
  Sent.emplace_back(line);
  while (RoundReady()) MainLoopStep();
}
}

int main() { return 0; }

#endif  // __EMSCRIPTEN__
