// Test entry point: builds the engine's tables and keys once, as start-up does, with a fixed
// random seed so that failures repeat.
#include <gtest/gtest.h>

#include "core/fen.h"
#include "core/hash.h"
#include "core/init.h"
#include "core/params.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  velmo::InitMasks();
  velmo::InitTables();
  velmo::InitPawnMasks();
  velmo::SeedRandom(20261222);
  velmo::InitKeys();
  velmo::NewGame();
  return RUN_ALL_TESTS();
}
