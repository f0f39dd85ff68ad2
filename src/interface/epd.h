// The EPD test runner: searches each position of a suite for a fixed time and counts the
// positions whose best move it finds.
#pragma once

#include <string>

namespace velmo {

void RunEpdTest(const std::string& fileName, int seconds);

}  // namespace velmo
