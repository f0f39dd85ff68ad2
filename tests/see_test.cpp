// Static exchange: balances of captures, pushes and promotions, with X-ray attackers of both
// colours joining from behind, the king as the last recapturer, and black as the mover.
#include <gtest/gtest.h>

#include "helpers.h"
#include "search/see.h"

namespace velmo {
namespace {

using test::Place;
using test::Sq;

// One row sets up a position, names a single move in it by its squares and gives the balance the
// exchange on the target square must come to.
struct ExchangeCase {
  const char* name;
  const char* fen;
  const char* from;
  const char* to;
  // 0 for a move that does not promote. With Queen, the step onto a free square counts 1200, and
  // taking a rook on the way adds its 600, hence 1800.
  int promotion;
  // Counted for the side that moves, so a gain is positive for black too. The rows fit 100 for a
  // pawn, 400 for a knight or bishop, 600 for a rook and 1200 for a queen: a queen that takes a
  // defended pawn ends at 100 - 1200 = -1100.
  int expected;
};

// The first move is always charged, even when it loses. For example, c6xe4 wins a knight (+400),
// the f3 pawn takes the bishop (-400) and the queen on b7 takes that pawn (+100), which leaves
// 100.
TEST(StaticExchange, Balances) {
  const ExchangeCase cases[] = {
      {"pawn takes an undefended knight", "4k3/8/8/3n4/4P3/8/8/4K3 w - -", "e4", "d5", 0, 400},
      {"queen takes a pawn a pawn defends", "4k3/8/2p5/3p4/8/8/8/3QK3 w - -", "d1", "d5", 0, -1100},
      {"the second rook joins through the first", "3rk3/8/8/3r4/8/8/3R4/3RK3 w - -", "d2", "d5", 0,
       600},
      {"the king takes the bishop back", "8/8/4k3/3r4/8/1B6/8/4K3 w - -", "b3", "d5", 0, 200},
      {"the king may not take back: a queen stands behind", "8/8/4k3/3r4/8/1B6/Q7/4K3 w - -", "b3",
       "d5", 0, 600},
      {"the defender's second rook joins through the first", "3rk3/3r4/8/3n4/8/8/3R4/3RK3 w - -",
       "d2", "d5", 0, -200},
      {"nothing recaptures: the rook behind stays out", "4k3/8/8/3n4/8/8/3R4/3RK3 w - -", "d2",
       "d5", 0, 400},
      {"en passant wins nothing", "4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5", "d6", 0, 0},
      {"a push onto a pawn-attacked square", "4k3/8/8/3p4/8/4P3/8/4K3 w - -", "e3", "e4", 0, -100},
      {"the rook behind the pushed pawn takes back", "4k3/8/8/3p4/8/4P3/8/4RK2 w - -", "e3", "e4",
       0, 0},
      {"quiet promotion on a free square", "8/P7/8/8/8/8/8/k3K3 w - -", "a7", "a8", Queen, 1200},
      {"quiet promotion a rook can take", "7r/P7/8/8/8/8/8/k3K3 w - -", "a7", "a8", Queen, 100},
      {"capturing promotion", "r3k3/1P6/8/8/8/8/8/4K3 w - -", "b7", "a8", Queen, 1800},
      {"a pawn capture uncovers the bishop behind it", "4k3/8/2p5/3n4/4P3/5B2/8/4K3 w - -", "e4",
       "d5", 0, 400},
      // Bishop, then the queen behind it, then the bishop behind the queen: only the last
      // keeps the king from taking the queen.
      {"X-rays through a queen behind a bishop", "8/8/2n2k2/4n3/3B4/2Q5/1B6/7K w - -", "d4", "e5",
       0, 400},
      {"an enemy rook behind the capturer on a file", "k7/8/8/3n4/8/7K/3R4/3r4 w - -", "d2", "d5",
       0, -200},
      {"an enemy rook behind the capturer on a rank", "k7/8/8/r1Rn4/8/7K/8/8 w - -", "c5", "d5", 0,
       -200},
      {"the king may not take a defended pawn", "8/8/8/7k/3p4/4p3/3K4/8 w - -", "d2", "e3", 0,
       -32600},
      {"the king takes an undefended pawn", "8/8/8/7k/8/4p3/3K4/8 w - -", "d2", "e3", 0, 100},
      {"black: the second rook joins through the first", "3rk3/3r4/8/8/3R4/8/8/3RK3 b - -", "d7",
       "d4", 0, 600},
      {"black: queen takes a pawn a pawn defends", "3qk3/8/8/8/3P4/4P3/8/4K3 b - -", "d8", "d4", 0,
       -1100},
      {"black: push onto a square a white pawn attacks", "4k3/8/4p3/8/3P4/8/8/4K3 b - -", "e6",
       "e5", 0, -100},
      {"black: a pawn capture uncovers the bishop behind it", "4k3/8/5b2/4p3/3N4/2P5/8/4K3 b - -",
       "e5", "d4", 0, 400},
      {"black: the queen behind the bishop takes back", "6k1/1q6/2b5/8/4N3/5P2/7K/8 b - -", "c6",
       "e4", 0, 100},
      {"black: an enemy rook behind the capturer on a rank", "k7/8/8/8/3Nr1R1/8/8/7K b - -", "e4",
       "d4", 0, -200},
  };
  for (const ExchangeCase& c : cases) {
    // Must come before the call below, which reads SideToMove: the side in the FEN decides whose
    // exchange is counted.
    Place(c.fen);
    // Built from the squares and not picked from generated moves, so a row may hold an illegal
    // move: the king's capture of a defended pawn is expected to give 100 - 32700 = -32600.
    const Move move = MoveFromSquares(Sq(c.from), Sq(c.to), c.promotion);
    // A mismatch does not end the loop; the name tells which row failed.
    EXPECT_EQ(StaticExchange(SideToMove, move), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace velmo
