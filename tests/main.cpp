// Test entry point: builds the engine's tables and keys once, as start-up does, with a fixed
// random seed so that failures repeat.
#include <gtest/gtest.h>

#include "core/fen.h"
#include "core/hash.h"
#include "core/init.h"
#include "core/params.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  velmo::InitEngineTables(20261222);
  velmo::NewGame();
  return RUN_ALL_TESTS();
}
