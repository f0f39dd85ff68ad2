// The generated three-man tables against an independent source: Debian's Gaviota tables,
// probed through their own library, for every legal position of KQK, KRK and KPK, with the
// stronger side white and black and either side to move.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/attacks.h"
#include "core/bitboards.h"
#include "egtb/egtb.h"
#include "tbgen.h"

extern "C" {
#include <gtb-probe.h>
}

namespace velmo {
namespace {

std::vector<uint8_t> ReadTableFile(const std::string& name) {
  std::ifstream in(std::string(VELMO_TEST_TABLES) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class GeneratedTablesOracle : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char** paths = tbpaths_init();
    paths = tbpaths_add(paths, VELMO_GAVIOTA_TABLES);
    tb_init(0, tb_CP4, paths);
    tbcache_init(1 << 22, 50);
    Paths = paths;
  }
  static void TearDownTestSuite() {
    tbcache_done();
    tb_done();
    tbpaths_done(Paths);
  }
  static const char** Paths;
};
const char** GeneratedTablesOracle::Paths = nullptr;

// The Gaviota library gives the distance to mate in plies from the position: a mate by the
// side to move in n moves is 2n - 1 plies, being mated in n moves 2n plies (0: checkmated).
// The engine's bytes count the strong side's own moves.
TEST_F(GeneratedTablesOracle, ThreeManTablesAgreeEverywhere) {
  for (const char* name : {"KQK", "KRK", "KPK"}) {
    const std::vector<uint8_t> ftw = ReadTableFile(std::string(name) + ".ftw");
    const std::vector<uint8_t> ftb = ReadTableFile(std::string(name) + ".ftb");
    const size_t size = name[1] == 'P' ? 86688 : 29568;
    ASSERT_EQ(ftw.size(), size) << name;
    ASSERT_EQ(ftb.size(), size) << name;
    tbgen::Ending* ending = tbgen::EndingByName(name);  // white: king and piece
    const int type = ending->Men[2].Type;
    int64_t compared = 0, wrong = 0;
    for (int strong = White; strong <= Black; strong++)
      for (int placement = 0; placement < 64 * 64 * 64; placement++) {
        const int strongKing = placement >> 12, weakKing = (placement >> 6) & 63,
                  piece = placement & 63;
        if (strongKing == weakKing || piece == strongKing || piece == weakKing) continue;
        if (type == Pawn && (piece < 8 || piece >= 56)) continue;
        // The solver's layout has white strong; a black strong side is the same board read
        // with colours exchanged and ranks reversed.
        const int flip = strong == White ? 0 : 56;
        const int squares[3] = {strongKing ^ flip, weakKing ^ flip, piece ^ flip};
        for (int toMove = White; toMove <= Black; toMove++) {
          const int solverSide = strong == White ? toMove : 1 - toMove;
          tbgen::PlaceOnBoard(*ending, squares, solverSide);
          if (IsAttackedBy(solverSide, solverSide == White ? squares[1] : squares[0])) continue;

          unsigned strongSquares[3] = {unsigned(strongKing), unsigned(piece), tb_NOSQUARE};
          unsigned weakSquares[2] = {unsigned(weakKing), tb_NOSQUARE};
          unsigned char strongPieces[3] = {tb_KING, static_cast<unsigned char>(type), tb_NOPIECE};
          unsigned char weakPieces[2] = {tb_KING, tb_NOPIECE};
          unsigned info = 0, plies = 0;
          const bool white = strong == White;
          ASSERT_TRUE(tb_probe_hard(
              toMove == White ? tb_WHITE_TO_MOVE : tb_BLACK_TO_MOVE, tb_NOSQUARE, tb_NOCASTLE,
              white ? strongSquares : weakSquares, white ? weakSquares : strongSquares,
              white ? strongPieces : weakPieces, white ? weakPieces : strongPieces, &info, &plies));
          const bool strongMates = info == (white ? tb_WMATE : tb_BMATE);
          ASSERT_NE(info, unsigned(white ? tb_BMATE : tb_WMATE)) << "the bare king cannot win";

          MaterialRecord strongRecord, weakRecord;
          strongRecord.Count = 2;
          strongRecord.Type[0] = King, strongRecord.Square[0] = strongKing;
          strongRecord.Type[1] = type, strongRecord.Square[1] = piece;
          weakRecord.Count = 1;
          weakRecord.Type[0] = King, weakRecord.Square[0] = weakKing;
          const int32_t index = type == Pawn ? PawnTableIndex(strongRecord, weakRecord, !white)
                                             : PieceTableIndex(strongRecord, weakRecord);
          ASSERT_NE(index, NoIndex);
          uint8_t expected, stored;
          if (toMove == strong) {
            expected = strongMates ? uint8_t((plies + 1) / 2) : 0;
            stored = ftw[size_t(index)];
          } else {
            expected = !strongMates ? 0 : plies == 0 ? 126 : uint8_t(plies / 2);
            stored = ftb[size_t(index)];
          }
          compared++;
          if (stored != expected && ++wrong <= 5)
            ADD_FAILURE() << name << (white ? " white" : " black") << " strong, king "
                          << SquareName[strongKing] << " man " << SquareName[piece]
                          << ", other king " << SquareName[weakKing] << ", "
                          << (toMove == White ? "white" : "black") << " to move: stored "
                          << int(stored) << ", Gaviota " << int(expected);
        }
      }
    EXPECT_EQ(wrong, 0) << name;
    EXPECT_GT(compared, 300000) << name;
  }
}

}  // namespace
}  // namespace velmo
