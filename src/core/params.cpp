// Square names and the console output routine.
#include "core/params.h"

#include <chrono>

#include "core/platform.h"

namespace velmo {

const char SquareName[64][3] = {
    "a1", "b1", "c1", "d1", "e1", "f1", "g1", "h1", "a2", "b2", "c2", "d2", "e2", "f2", "g2", "h2",
    "a3", "b3", "c3", "d3", "e3", "f3", "g3", "h3", "a4", "b4", "c4", "d4", "e4", "f4", "g4", "h4",
    "a5", "b5", "c5", "d5", "e5", "f5", "g5", "h5", "a6", "b6", "c6", "d6", "e6", "f6", "g6", "h6",
    "a7", "b7", "c7", "d7", "e7", "f7", "g7", "h7", "a8", "b8", "c8", "d8", "e8", "f8", "g8", "h8"};

int SquareFromName(std::string_view text) {
  for (int s = 0; s < 64; s++)
    if (text == SquareName[s]) return s;
  return NoSquare;
}

namespace {
uint64_t RandomState = 0x9E3779B97F4A7C15ull;

// xorshift64*: fast, and more than random enough for hash keys and the book's choice.
uint64_t NextRandom() {
  RandomState ^= RandomState >> 12;
  RandomState ^= RandomState << 25;
  RandomState ^= RandomState >> 27;
  return RandomState * 0x2545F4914F6CDD1Dull;
}
}  // namespace

void SeedRandom(uint64_t seed) {
  // Spread the seed so that close seeds give unrelated streams; the state must not be zero.
  seed += 0x9E3779B97F4A7C15ull;
  seed = (seed ^ (seed >> 30)) * 0xBF58476D1CE4E5B9ull;
  seed = (seed ^ (seed >> 27)) * 0x94D049BB133111EBull;
  RandomState = (seed ^ (seed >> 31)) | 1;
}

uint64_t ClockSeed() {
  return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

uint32_t RandomBelow(uint32_t n) {
  if (n == 0) return 0;
  return static_cast<uint32_t>((NextRandom() >> 32) % n);
}

double ClockDays() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration<double>(now).count() / SecondsPerDay;
}

void WriteLine(std::string_view text) { platform::WriteOutputLine(text.data(), text.size()); }

}  // namespace velmo
