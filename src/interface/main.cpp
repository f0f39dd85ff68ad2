// The velmo program: start-up, then commands from standard input until "quit".
#include <csignal>

#include "interface/x.h"

int main() {
  // Front ends send SIGINT to their engines; it must not end this one.
  std::signal(SIGINT, SIG_IGN);
  velmo::StartUp();
  velmo::MainLoop();
  return 0;
}
