// The engine in a web page's worker: start-up, then each line the page sends carried out by
// the dispatcher and the main loop's rounds, as standard input would have it; every line the
// engine writes goes back to the page (standard output, which the worker's module hands on
// line by line). Nothing blocks between lines: when the lines sent so far are done, the worker
// waits for the next message.
//
// The lines come one of two ways. A page that can share memory with its worker writes them
// into a ring of shared bytes, which the engine reads between rounds and a search at its clock
// polls: "stop", "?", "isready" are then heard while it thinks, and a search that waits for the
// front end (UCI "go infinite" and "go ponder", xboard analysis) waits on the ring. Otherwise
// each line comes in a message of its own (velmo_line) and is heard once the lines before it
// and the search they set off are done; a search that waits for the front end then runs in
// slices, and the engine returns to the worker between them (velmo_line and velmo_run say so),
// so that the worker hears its messages and the next slice hears their lines.
#ifdef __EMSCRIPTEN__

#include <emscripten/emscripten.h>

#include <deque>
#include <string>
#include <string_view>

#include "interface/x.h"

namespace {

using namespace velmo;

// Up to size bytes the page has written into the ring, copied to buffer (when wait is set and
// the ring is empty, after waiting for some); the count taken. The worker gives the module
// the reader when the page has a ring.
EM_JS(int, TakeSharedBytes, (char* buffer, int size, int wait),
      { return Module["takeSharedBytes"](HEAPU8, buffer, size, wait); });

// Whether the page writes its lines into the ring.
bool Shared = false;

// The lines the page has sent and the engine has not read yet, and the start of one whose
// line feed has not come yet.
std::deque<std::string> Sent;
std::string Partial;

// The lines of a text, each without its line feed or CR LF, as the console reader gives them.
void AddSentBytes(std::string_view bytes) {
  for (const char c : bytes) {
    if (c != '\n') {
      Partial += c;
      continue;
    }
    if (!Partial.empty() && Partial.back() == '\r') Partial.pop_back();
    Sent.push_back(std::move(Partial));
    Partial.clear();
  }
}

// Moves what the ring holds into the sent lines; with wait, waits first until a whole line
// has come.
void TakeShared(bool wait) {
  if (!Shared) return;
  char chunk[4096];
  for (;;) {
    const bool waitNow = wait && Sent.empty();
    const int count = TakeSharedBytes(chunk, int(sizeof chunk), waitNow);
    if (count > 0) AddSentBytes(std::string_view(chunk, size_t(count)));
    if (count <= 0 && !waitNow) return;
  }
}

// The next line, waiting for it on the ring. Without a ring nothing more can come while the
// engine runs; the engine asks only when one is waiting.
bool ReadSentLine(std::string& line) {
  if (Sent.empty()) TakeShared(true);
  if (Sent.empty()) return false;
  line = std::move(Sent.front());
  Sent.pop_front();
  return true;
}

bool SentLineWaiting() {
  if (Sent.empty()) TakeShared(false);
  return !Sent.empty();
}

// Nodes per slice without a ring: about a third of a second of the browser's search, the
// longest a line then waits to be heard.
constexpr int64_t WebSliceNodes = 1000000;

// Whether the main loop has a round to run now: the engine's turn that goes on (a slice is
// due, or a line has come for the move that waits), the engine's move, a line, or an analysis
// (with a ring it runs and reads the ring; without one it runs in slices and rests once every
// depth is done, until a line comes).
bool RoundReady() {
  if (QuitFlag) return false;
  if (Turn.Open) return SliceGoesOn || SentLineWaiting();
  if (EngineToMove && !ForceMode && !AnalyzeMode) return true;
  if (!PendingLines.empty() || SentLineWaiting()) return true;
  return AnalyzeMode && (Shared || !AnalysisIdle);
}

// The rounds the lines sent so far call for, up to the end of a slice: 0 once the engine has
// quit, 2 when a slice is due (the worker calls velmo_run once it has heard its messages),
// else 1.
int RunRounds() {
  while (RoundReady()) {
    MainLoopStep();
    if (SliceGoesOn && !QuitFlag) return 2;
  }
  return QuitFlag ? 0 : 1;
}

}  // namespace

extern "C" {

// Builds the tables, reads the settings file and the book in the working folder; shared: the
// page writes its lines into the ring; threads: the threads to search with, never more than
// the threaded module's pool holds beside the engine's own (1 in the module without threads).
EMSCRIPTEN_KEEPALIVE void velmo_start(int shared, int threads) {
  Shared = shared != 0;
  Input = {ReadSentLine, SentLineWaiting};
  LimitSearchThreads(threads);
  StartUp();
  SetThreads(threads);
  SliceNodes = Shared ? 0 : WebSliceNodes;
}

// The threads the engine searches with now.
EMSCRIPTEN_KEEPALIVE int velmo_threads() { return SearchThreadCount(); }

// Lines from the page in a message (ended by line feeds, the last one perhaps not), carried
// out with everything they set off (up to the end of a slice); as RunRounds.
EMSCRIPTEN_KEEPALIVE int velmo_line(const char* text) {
  AddSentBytes(text);
  if (!Partial.empty()) AddSentBytes("\n");
  return RunRounds();
}

// The lines the ring holds (or the next slice), carried out likewise.
EMSCRIPTEN_KEEPALIVE int velmo_run() { return RunRounds(); }
}

int main() { return 0; }

#endif  // __EMSCRIPTEN__
