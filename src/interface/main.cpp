// The velmo program: start-up, then commands from standard input until "quit".
#include "core/platform.h"
#include "interface/x.h"

int main() {
  // A front end's SIGINT, or its end leaving a closed pipe, only loses lines: commands are
  // still read and carried out until "quit" or the end of input.
  velmo::platform::IgnoreFrontEndSignals();
  velmo::StartUp();
  velmo::MainLoop();
  return 0;
}
