// Table sizes past what memory can address: the checked byte count of an array (with the
// limit of a 32-bit size_t as well as this build's own), and a refused size that keeps both
// hash tables as they were and says so in UCI mode only.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/platform.h"
#include "core/tt.h"
#include "eval/pawnev.h"
#include "interface/x.h"

namespace velmo {
namespace {

TEST(ArrayBytes, RefusesCountsWhoseBytesPassTheLimit) {
  constexpr uint64_t Limit32 = UINT32_MAX;  // the largest size_t of a 32-bit build
  struct Case {
    int64_t count;
    size_t entrySize;
    uint64_t limit;
    bool fits;
    uint64_t bytes;
  };
  const Case cases[] = {
      {0, 16, Limit32, true, 0},
      {1, 16, Limit32, true, 16},
      {-1, 16, Limit32, false, 0},
      {INT64_MIN, 1, UINT64_MAX, false, 0},
      // The table option of 8192 MB, 2^28 entries and one past the mask: 2^32 + 16 bytes, which
      // a 32-bit size_t wrapped round to 16.
      {(int64_t(1) << 28) + 1, 16, Limit32, false, 0},
      {int64_t(1) << 28, 16, Limit32, false, 0},  // exactly 2^32 bytes, wrapped round to none
      {(int64_t(1) << 28) - 1, 16, Limit32, true, Limit32 - 15},
      {int64_t(Limit32), 1, Limit32, true, Limit32},
      {int64_t(Limit32) + 1, 1, Limit32, false, 0},
      {INT64_MAX, 0, Limit32, true, 0},
      // A 64-bit size_t, whose largest value the limit of UINT64_MAX is.
      {(int64_t(1) << 32) + 1, 16, UINT64_MAX, true, (uint64_t(1) << 36) + 16},
      {INT64_MAX, 1, UINT64_MAX, true, uint64_t(INT64_MAX)},
      {INT64_MAX, 2, UINT64_MAX, true, uint64_t(INT64_MAX) * 2},
      {INT64_MAX, 3, UINT64_MAX, false, 0},
      {INT64_MAX / 8 + 1, 16, UINT64_MAX, false, 0},
  };
  for (const Case& c : cases) {
    if (c.limit > SIZE_MAX) continue;  // a 64-bit case on a 32-bit build
    size_t bytes = 7;
    const bool fits = platform::ArrayBytes(c.count, c.entrySize, bytes, c.limit);
    EXPECT_EQ(fits, c.fits) << c.count << " x " << c.entrySize << " under " << c.limit;
    if (c.fits) {
      EXPECT_EQ(uint64_t(bytes), c.bytes) << c.count << " x " << c.entrySize;
    }
  }
  // Without a limit, the largest size_t of this build.
  size_t bytes = 0;
  EXPECT_FALSE(platform::ArrayBytes(INT64_MAX, 16, bytes));
  EXPECT_EQ(platform::ArrayBytes((int64_t(1) << 28) + 1, 16, bytes), sizeof(size_t) > 4);
}

// Both tables at the sizes of the UCI handshake with a few entries marked, and the mode and
// the tables as they were afterwards.
class RefusedTableSize : public testing::Test {
 protected:
  void SetUp() override {
    savedEntries_ = TTEntries;
    savedPawnEntries_ = PawnHashEntries;
    ASSERT_TRUE(AllocateTT(32768));
    ASSERT_TRUE(AllocatePawnHash(262144));
    TTables[White][5].Check = 0x1111;
    TTables[Black][TTEntries].Data = 0x2222;  // the entry past the mask
    PawnHash[9].Key = 0x3333;
  }
  void TearDown() override {
    UciMode = savedUci_;
    XboardMode = savedXboard_;
    if (savedEntries_) AllocateTT(savedEntries_);
    if (savedPawnEntries_) AllocatePawnHash(savedPawnEntries_);
  }

 private:
  int64_t savedEntries_ = 0, savedPawnEntries_ = 0;
  bool savedUci_ = UciMode, savedXboard_ = XboardMode;
};

TEST_F(RefusedTableSize, KeepsTheTablesAndSaysSoInUciMode) {
  const TTEntry* white = TTables[White];
  const PawnEntry* pawns = PawnHash;
  struct Case {
    bool pawnHash;
    int64_t entries;
    const char* line;
  };
  const Case cases[] = {
      {false, (int64_t(1) << 32) + 1,
       "info string Hash table of 4294967297 entries not allocated, keeping 32768"},
      {false, INT64_MAX,
       "info string Hash table of 9223372036854775807 entries not allocated, keeping 32768"},
      {true, (int64_t(1) << 32) + 1,
       "info string Pawn hash of 4294967297 entries not allocated, keeping 262144"},
      {true, INT64_MAX,
       "info string Pawn hash of 9223372036854775807 entries not allocated, keeping 262144"},
  };
  for (const bool uci : {true, false}) {
    UciMode = uci;
    XboardMode = !uci;
    for (const Case& c : cases) {
      testing::internal::CaptureStdout();
      if (c.pawnHash)
        ResizePawnHash(c.entries);
      else
        ResizeTranspositionTable(c.entries);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), uci ? std::string(c.line) + "\n" : "");
      EXPECT_EQ(TTables[White], white);
      EXPECT_EQ(TTEntries, 32768);
      EXPECT_EQ(TTables[White][5].Check, 0x1111u);
      EXPECT_EQ(TTables[Black][32768].Data, 0x2222u);
      EXPECT_EQ(PawnHash, pawns);
      EXPECT_EQ(PawnHashEntries, 262144);
      EXPECT_EQ(PawnHash[9].Key, 0x3333u);
    }
  }
}

}  // namespace
}  // namespace velmo
