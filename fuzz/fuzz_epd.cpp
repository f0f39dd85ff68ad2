// Fuzz target: the EPD runner on arbitrary file contents, each position searched for the
// smallest time the runner takes (0 seconds) and to a tiny depth.
#include <cstdint>
#include <string_view>

#include "harness.h"
#include "interface/epd.h"
#include "interface/x.h"
#include "search/search.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmo;
  const fuzz::InputScope scope;
  fuzz::ClampSearch(3);
  NodeInterval = 1000;
  fuzz::WriteFile("suite.epd", std::string_view(reinterpret_cast<const char*>(data), size));
  RunEpdTest("suite.epd", 0);
  fuzz::CheckGamePosition();
  return 0;
}
