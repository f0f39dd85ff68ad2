// The velmo program: start-up, then commands from standard input until "quit".
#include "interface/x.h"

int main() {
  velmo::StartUp();
  velmo::MainLoop();
  return 0;
}
