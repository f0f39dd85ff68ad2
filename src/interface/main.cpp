// The velmo program: start-up, then commands from standard input until "quit".
#include <csignal>

#include "interface/x.h"

int main() {
  // Front ends send SIGINT to their engines; it must not end this one.
  std::signal(SIGINT, SIG_IGN);
#ifdef SIGPIPE
  // A reader of the output that has gone only loses the lines: commands are still read and
  // carried out until "quit" or the end of input.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  velmo::StartUp();
  velmo::MainLoop();
  return 0;
}
