// Fills the key tables and computes keys from scratch.
#include "core/hash.h"

#include <cstdlib>

#include "core/bitboards.h"

namespace velmo {

// Fills tables of random numbers and combines them by XOR into a position key and a pawn key, one
// man at a time. MakeMoveT toggles the same entries move by move, so what enters a key here must
// match what it toggles there; castling rights enter neither. InitKeys has to run before a key is
// computed.
uint64_t ZobristKeys[13][64];
uint32_t WhitePawnKeys[64];
uint32_t BlackPawnKeys[64];
uint64_t SideKey;

namespace {
uint64_t Random16() { return RandomBelow(65536); }

uint64_t Random64() {
  // Drawn into names first, since the operands of | have no fixed evaluation order and a seed must
  // repeat its keys.
  const uint64_t r1 = Random16(), r2 = Random16(), r3 = Random16(), r4 = Random16();
  return r1 << 48 | r4 << 32 | r3 << 16 | r2;
}

uint32_t Random32() {
  const uint64_t r1 = Random16(), r2 = Random16();
  return static_cast<uint32_t>(r1 << 16 | r2);
}
}  // namespace

void InitKeys() {
  for (int s = 0; s < 64; s++) {
    for (int kind = 0; kind < 13; kind++) ZobristKeys[kind][s] = Random64();
    WhitePawnKeys[s] = Random32();
    BlackPawnKeys[s] = Random32();
  }
  SideKey = Random64();
}

uint64_t FullKey(int side, int epSquare) {
  uint64_t key = 0;
  for (Bitboard b = AllPieces(); b; b = PopLowest(b)) {
    const int s = LowestSquare(b);
    const int piece = PieceOn(s);
    if (piece == 0) {
      WriteLine("Error in BitBoards!");
      continue;
    }
    key ^= PieceKey(piece > 0 ? White : Black, std::abs(piece), s);
  }
  // Square 0 is a1, which no pawn skips over, so it can mean none.
  if (epSquare != 0) key ^= EpKey[epSquare];
  if (side == Black) key ^= SideKey;
  return key;
}

uint32_t FullPawnKey() {
  uint32_t key = 0;
  for (Bitboard b = WhitePawns() | BlackPawns(); b; b = PopLowest(b)) {
    const int s = LowestSquare(b);
    const int piece = PieceOn(s);
    if (piece == Pawn)
      key ^= WhitePawnKeys[s];
    else if (piece == -Pawn)
      key ^= BlackPawnKeys[s];
    else
      WriteLine("Error in BitBoards!");
  }
  return key;
}

}  // namespace velmo
